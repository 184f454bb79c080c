// The object writer: raw data, and a sibling converter from the converter's
// own directory (a stand-in script here) whose output is embedded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/engine/embedded_objects.h"

namespace vxr::conv {
namespace {

// Gives each test its own folder, which holds the converter's supposed program path, its target
// and the sibling, so sibling lookup and spill files stay inside it.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    eng.options.modulePath = dir.file("vxr_vwwr.vxp");
    eng.options.targetName = dir.file("t.int");
    ASSERT_EQ(eng.io.openBuffers(-1, -1, 256), 0);
    eng.io.writeTo(&sink);
  }
  // Closes the buffers first so that the sink holds all output. Call it once, after the last
  // write.
  std::string written() {
    eng.io.closeBuffers();
    return dumpIntermediate(sink).text;
  }
  ByteSource bytes(std::string s) {
    // The lambda owns its copy of the text and its position. The unsigned cast keeps a byte of FFh
    // apart from the -1 that marks the end.
    return [s, at = size_t{0}]() mutable { return at < s.size() ? static_cast<uint8_t>(s[at++]) : -1; };
  }
  // LXV610F.EXE: writes "XY" into its /T= file and its arguments beside it.
  void installSibling() {
    const std::string path = dir.file("LXV610F.EXE");
    // The script takes its second argument as the target and strips the /T= prefix. It records all
    // its arguments so that a test can check the call, or see that none was made.
    conv::test::writeAll(path, "#!/bin/sh\nprintf XY > \"${2#/T=}\"\necho \"$@\" > \"$(dirname \"$0\")/args\"\n");
    chmod(path.c_str(), 0700);
  }
  std::vector<std::string> spillFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().extension() == ".TMP") names.push_back(e.path().filename().string());
    return names;
  }

  conv::test::TempDir dir;
  Engine eng{profile::CC59};
  std::vector<uint8_t> sink;
};

// The sibling is installed on purpose: with conversion off it must stay unused, which the missing
// args file proves. The return value -1 stands for the raw way, and 61 62 are the bytes of "ab" in
// hex.
TEST_F(Objects, RawWhenConversionIsOff) {
  installSibling();
  EmbeddedObject picture{.type = 2, .width = 1440, .height = 720};
  EmbeddedObject object{.type = 1, .variant = 1, .values = {1, 0, 0}, .width = 10, .height = 20, .extra = {30, 40}};
  EmbeddedObject other = object;
  other.type = 513;
  eng.options.objectSettings = 0;  // /G1
  EXPECT_EQ(writeEmbeddedObject(eng, picture, bytes("ab"), 1), -1);
  EXPECT_EQ(writeEmbeddedObject(eng, object, bytes("ab"), 1), -1);
  EXPECT_EQ(writeEmbeddedObject(eng, other, bytes("ab"), 1), -1);
  EXPECT_EQ(written(),
            "PICTURE 0 0 0 36 72 0 61 62\n"
            "OBJECT_HEADER 1 1 0 0 10 20 30 40\nOBJECT_DATA 0 6162\n"
            "OBJECT_HEADER 513 1 0 0 10 20 30 40\nOBJECT_DATA 6162\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("args")));
}

TEST_F(Objects, SiblingOutputIsEmbeddedAndItsFilesGo) {
  installSibling();
  eng.options.objectSettings = OBJECT_CONVERSION;
  EmbeddedObject object{.type = 1, .variant = 1, .values = {1, 0, 0}, .width = 10, .height = 20, .extra = {30, 40}};
  EXPECT_EQ(writeEmbeddedObject(eng, object, bytes("abc"), 1), 0);
  // The writer changes the caller's object: after a successful conversion its type is 0, and the
  // header shows that too.
  EXPECT_EQ(object.type, 0);
  // 5859 is "XY" in hex, the script's output, so the source bytes "abc" are not what was embedded.
  EXPECT_EQ(written(), "OBJECT_HEADER 0 1 0 0 10 20 30 40\nOBJECT_DATA 5859\n");
  const std::string args = conv::test::readAll(dir.file("args"));
  EXPECT_NE(args.find("/T=" + dir.file("QJ000001.TMP") + " /V1 /TWIRL"), std::string::npos) << args;
  // Both the sibling's input and its output must be gone once the data is embedded.
  EXPECT_TRUE(spillFiles().empty());
}

TEST_F(Objects, KeptFilesAndMissingSiblings) {
  installSibling();
  eng.options.objectSettings = OBJECT_CONVERSION | OBJECT_KEEP_FILES;  // /GD
  EmbeddedObject object{.type = 1};
  writeEmbeddedObject(eng, object, bytes("abc"), 1);
  // The two files are the input, QJ000000.TMP, and the sibling's output, QJ000001.TMP.
  EXPECT_EQ(spillFiles().size(), 2u);
  EXPECT_EQ(conv::test::readAll(dir.file("QJ000000.TMP")), "abc");
  // No LXV513F.EXE: the raw way.
  EmbeddedObject bitmap{.type = 513};
  EXPECT_EQ(writeEmbeddedObject(eng, bitmap, bytes("BM"), 1), -1);
  // The same number names two programs: the path for SIBLING_WRITER ends in T, while the sibling
  // installed above for reading ends in F.
  EXPECT_EQ(makeConverterPath(eng, 513, SIBLING_WRITER), dir.file("LXV513T.EXE"));
  // Under these rules -1 gives 0, 2 is mapped to 602, and 606 comes back unchanged.
  EXPECT_EQ(getObjectConverter(ObjectRules::NEWEST, -1), 0);
  EXPECT_EQ(getObjectConverter(ObjectRules::NEWEST, 2), 602);
  EXPECT_EQ(getObjectConverter(ObjectRules::NEWEST, 606), 606);
}

}  // namespace
}  // namespace vxr::conv
