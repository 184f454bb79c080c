// Pictures and objects of Write documents, written raw (/G1).
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/microsoft/tests/write_builder.h"
#include "convert/microsoft/tests/write_support.h"

namespace vxr::conv::ms::test {
namespace {

uint32_t size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// "Before", the picture paragraph, "After".
std::string pictureDocument(const std::string& picture, const std::string& after = "After\r\n") {
  WriteFixture f;
  const std::string before = "Before\r\n";
  f.text = before + picture + after;
  f.characters = {{size(f.text), chp({})}};
  f.paragraphs = {{size(before), pap({})},
                  {size(before + picture), pap({.runningHead = 0x10})},
                  {size(f.text), pap({})}};
  return buildWrite(f);
}

std::string objectsOf(const Conversion& c) {
  std::string out;
  for (size_t at = 0; at < c.dump.size();) {
    const size_t end = c.dump.find('\n', at);
    const std::string line = c.dump.substr(at, end - at);
    if (line.rfind("OBJECT_", 0) == 0 || line.rfind("PICTURE", 0) == 0) out += line + "\n";
    at = end + 1;
  }
  return out;
}

TEST(WritePicture, ObjectsByKind) {
  const Bytes bitmap = {'B', 'M', 1, 2};
  const Bytes other = {1, 2, 3, 4};
  struct Case {
    const char* what;
    PictureObject object;
    const char* objects;
  } cases[] = {
      {"a bitmap file", {.data = bitmap}, "OBJECT_HEADER 513 1 0 0 1440 720 1440 720\nOBJECT_DATA 424D0102\n"},
      {"other data", {.data = other}, "OBJECT_HEADER 1 1 0 0 1440 720 1440 720\nOBJECT_DATA 0 01020304\n"},
      {"scaled to half and double",
       {.data = other, .scaleX = 500, .scaleY = 2000},
       "OBJECT_HEADER 1 1 0 0 720 1440 1440 720\nOBJECT_DATA 0 01020304\n"},
      {"a static picture without its first 8 bytes",
       {.format = 3, .data = {1, 2, 3, 4, 5, 6, 7, 8, 'B', 'M', 9}},
       "OBJECT_HEADER 513 1 0 0 1440 720 1440 720\nOBJECT_DATA 424D09\n"},
      {"a header longer than its fixed part", {.data = bitmap, .headerSize = 56},
       "OBJECT_HEADER 513 1 0 0 1440 720 1440 720\nOBJECT_DATA 424D0102\n"},
      {"not an object stream", {.format = 7, .data = bitmap}, "OBJECT_HEADER 1 1 0 0 1440 720 1440 720\nOBJECT_DATA 0 \"\"\n"},
  };
  for (const Case& k : cases) {
    const Conversion c = convertWrite(pictureDocument(objectPicture(k.object)), {"/B", "/V0", "/G1"});
    EXPECT_EQ(c.code, 0) << k.what;
    EXPECT_TRUE(c.wellFormed) << k.what << "\n" << c.dump;
    EXPECT_EQ(objectsOf(c), k.objects) << k.what;
    // The picture's bytes never show as text; the next paragraph follows.
    EXPECT_NE(c.dump.find("HNL\nOBJECT_HEADER"), std::string::npos) << k.what << "\n" << c.dump;
    EXPECT_NE(c.dump.find("\n\"After\"\nHNL\n"), std::string::npos) << k.what << "\n" << c.dump;
  }
}

TEST(WritePicture, CutOffObjectsStopAtTheEnd) {
  // The data claims 2 GB and the picture header more still; the document ends
  // right after the bytes there are. The reader stops there, says so with
  // warning 12 and leaves no spill file behind.
  PictureObject object{.data = {'B', 'M', 'x'}, .declaredLength = 0x7FFFFFFF, .declaredSize = 0xFFFFFF00};
  const std::string picture = objectPicture(object);
  conv::test::TempDir dir;
  Conversion c = convertWrite(pictureDocument(picture, ""), {"/B", "/V0", "/G1"}, &dir);
  EXPECT_EQ(c.code, 12);
  EXPECT_TRUE(c.wellFormed) << c.dump;
  EXPECT_EQ(objectsOf(c), "OBJECT_HEADER 513 1 0 0 1440 720 1440 720\nOBJECT_DATA 424D780000000000000000\n");
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".TMP") << e.path();

  // Cut inside the picture header: no object at all.
  c = convertWrite(pictureDocument(picture.substr(0, 20), ""), {"/B", "/V0", "/G1"});
  EXPECT_EQ(c.code, 12);
  EXPECT_EQ(objectsOf(c), "");
  // Names longer than the text are read up to its end only.
  PictureObject longName{.className = std::string(3000, 'c'), .data = {'B', 'M'}};
  std::string cut = objectPicture(longName);
  c = convertWrite(pictureDocument(cut.substr(0, 400), ""), {"/B", "/V0", "/G1"});
  EXPECT_EQ(c.code, 12);
  EXPECT_TRUE(c.wellFormed);
}

TEST(WritePicture, LinkedObjectNamesNoFile) {
  // A linked object names a file; the reader takes nothing from any file
  // the document names, here or elsewhere.
  conv::test::TempDir dir;
  conv::test::writeAll(dir.file("secret.bmp"), "BMsecret");
  for (const std::string& name : {dir.file("secret.bmp"), std::string("../secret.bmp"), std::string("secret.bmp")}) {
    const Conversion c =
        convertWrite(pictureDocument(objectPicture({.format = 1, .topic = name})), {"/B", "/V0", "/G1"});
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(objectsOf(c), "OBJECT_HEADER 1 1 0 0 1440 720 1440 720\nOBJECT_DATA 0 \"\"\n") << name;
    EXPECT_EQ(c.raw.find("736563726574"), std::string::npos);  // "secret" in hex
  }
}

}  // namespace
}  // namespace vxr::conv::ms::test
