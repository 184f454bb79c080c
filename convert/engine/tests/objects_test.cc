// Embedded objects under every build line's rules: sibling converters and
// the recognition program (stand-in scripts in the converter's directory),
// objects named by file, the object log; and the build-specific routines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/build_routines.h"
#include "convert/engine/embedded_objects.h"
#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

using test::TempDir;

// An engine of a build line with the converter and the document in a
// temporary directory, writing into memory.
class ObjectRun {
 public:
  explicit ObjectRun(const EngineProfile& profile) : eng(profile) {
    eng.options.modulePath = dir.file("vxr_conv.vxp");
    eng.options.document = dir.file("doc.wri");
    eng.options.targetName = dir.file("t.int");
    EXPECT_EQ(eng.io.openBuffers(-1, -1, 256), 0);
    eng.io.writeTo(&sink);
  }
  // The buffers are closed first so that pending bytes reach sink before it is dumped. A test
  // therefore calls this once, after its last write.
  std::string written() {
    eng.io.closeBuffers();
    return dumpIntermediate(sink).text;
  }
  // The lambda owns a copy of the string and its position, so the source stays valid after the
  // call. It gives -1 at the end and on later calls.
  static ByteSource bytes(std::string s) {
    return [s, at = size_t{0}]() mutable { return at < s.size() ? static_cast<uint8_t>(s[at++]) : -1; };
  }
  // A stand-in program: a shell script that records its arguments in
  // NAME.args beside it, then runs the commands given.
  void install(const std::string& name, const std::string& commands) {
    const std::string path = dir.file(name);
    test::writeAll(path, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n" + commands + "\n");
    // The script was written as an ordinary file and needs the execute bit before it can be
    // started.
    chmod(path.c_str(), 0700);
  }
  // LXVnnnF.EXE that writes "XY" into its /T= file.
  void installSibling(int number) { install("LXV" + std::to_string(number) + "F.EXE", "printf XY > \"${2#/T=}\""); }
  // The .args file is written by the script's first command, so its presence shows that the
  // program was started, whatever happened afterwards.
  bool ran(const std::string& name) const { return std::filesystem::exists(dir.file(name + ".args")); }
  std::string arguments(const std::string& name) const { return test::readAll(dir.file(name + ".args")); }
  // Matches the upper-case extension only, which is that of the temporary object files such as
  // QJ000000.TMP.
  std::vector<std::string> spillFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().extension() == ".TMP") names.push_back(e.path().filename().string());
    return names;
  }

  // Declared before eng and therefore destroyed after it, so the directory outlasts the engine
  // that works in it.
  TempDir dir;
  Engine eng;
  std::vector<uint8_t> sink;
};

struct LineCase {
  const char* name;
  const EngineProfile* profile;
  // Converter numbers of the types -1, 0, 1, 2, 3, 4, 606 and 611.
  std::vector<int> numbers;
  // Compared only when otherTypesRaw is set; the 0 in the rows for 57 and 58 is not used.
  int headerOfType5;      // the first field of OBJECT_HEADER for an object of type 5
  bool otherTypesRaw;     // an object of type 5 is written raw
  bool fileObjects;       // objects named by file, the recognition program, the log
};

// A 0 among the numbers means that the line has no converter for that type. In the 58 row, for
// example, type 1 gives 610 and type 4 gives 614, while type -1 gives none.
const LineCase LINES[] = {
    {"39", &profile::CC39, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"40", &profile::CC40, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"42", &profile::CC42, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"43", &profile::CC43, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"53", &profile::CC53, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"54", &profile::CC54, {0, 0, 0, 0, 0, 0, 0, 0}, 5, true, false},
    {"57", &profile::CC57, {0, 606, 610, 602, 611, 0, 0, 0}, 0, false, false},
    {"57 diagnostic", &profile::CC57_DIAG, {0, 606, 610, 602, 611, 0, 0, 0}, 0, false, false},
    {"58", &profile::CC58, {0, 606, 610, 602, 611, 614, 0, 0}, 0, false, true},
    // Types are their own numbers, but only the set's siblings are ever
    // started: type 4 asks for a program LXV4F.EXE that is not one of them.
    {"59", &profile::CC59, {0, 0, 610, 602, 0, 0, 606, 611}, 5, true, true},
};

TEST(ObjectRules, EveryBuildLine) {
  for (const LineCase& c : LINES) {
    SCOPED_TRACE(c.name);
    // Must keep the order of LineCase::numbers, since both are read with the same index.
    const int types[] = {-1, 0, 1, 2, 3, 4, 606, 611};
    for (size_t i = 0; i < std::size(types); ++i)
      EXPECT_EQ(getObjectConverter(c.profile->objects, types[i]), c.numbers[i]) << "type " << types[i];

    ObjectRun run(*c.profile);
    run.eng.options.objectLog = run.dir.file("objects.log");
    run.eng.options.objectSettings = 0;  // /G1
    EmbeddedObject other{.type = 5, .values = {1, 0, 0}, .width = 10, .height = 20, .extra = {30, 40}};
    EmbeddedObject object = other;
    object.type = 1;
    // The size is divided by 20 and written height first: 720 gives 36 and 1440 gives 72 in the
    // PICTURE line expected below. The bytes "ef" follow as 65 66.
    EmbeddedObject picture{.type = 2, .width = 1440, .height = 720};
    // No sibling is installed in this directory, so none of the three can be converted. The -1
    // reports that and does not mean that nothing was written: the raw forms still appear in the
    // expected text.
    EXPECT_EQ(writeEmbeddedObject(run.eng, other, ObjectRun::bytes("ab"), 1), -1);
    EXPECT_EQ(writeEmbeddedObject(run.eng, object, ObjectRun::bytes("cd"), 1), -1);
    EXPECT_EQ(writeEmbeddedObject(run.eng, picture, ObjectRun::bytes("ef"), 1), -1);
    test::writeAll(run.dir.file("pic.bmp"), "BM");
    run.eng.options.objectSettings = OBJECT_BY_REFERENCE;
    EmbeddedObject named{.type = 2, .width = 100, .height = 50};
    EXPECT_EQ(writeFileObject(run.eng, named, "pic.bmp", 1), c.fileObjects ? 0 : -1);

    // Built in the order of the calls above, because everything goes into one stream. The data are
    // in hex, so "ab" is 6162 and "cd" is 6364.
    std::string expected;
    if (c.otherTypesRaw) expected += "OBJECT_HEADER " + std::to_string(c.headerOfType5) + " 1 0 0 10 20 30 40\nOBJECT_DATA 6162\n";
    expected += "OBJECT_HEADER 1 1 0 0 10 20 30 40\nOBJECT_DATA 0 6364\nPICTURE 0 0 0 36 72 0 65 66\n";
    if (c.fileObjects) expected += "FILE_REFERENCE pic.bmp 100 50\n";
    EXPECT_EQ(run.written(), expected);
    EXPECT_EQ(test::readAll(run.dir.file("objects.log")), c.fileObjects ? "pic.bmp\r\n" : "");
  }
}

TEST(ObjectRules, SiblingsAreStartedThroughDosWithTheirArguments) {
  for (const EngineProfile* p : {&profile::CC57, &profile::CC58, &profile::CC59}) {
    ObjectRun run(*p);
    run.installSibling(610);
    // type 1 leads to converter 610 on these three lines, and variant 3 becomes the /V3 argument.
    EmbeddedObject object{.type = 1, .variant = 3, .values = {1, 0, 0}, .width = 10, .height = 20};
    EXPECT_EQ(writeEmbeddedObject(run.eng, object, ObjectRun::bytes("abc"), 1), 0);
    // The caller's object is changed by a conversion: its type is now 0, as in the header written
    // for it.
    EXPECT_EQ(object.type, 0);
    EXPECT_EQ(run.written(), "OBJECT_HEADER 0 1 0 0 10 20 0 0\nOBJECT_DATA 5859\n");
    EXPECT_EQ(run.arguments("LXV610F.EXE"),
              run.dir.file("QJ000000.TMP") + " /T=" + run.dir.file("QJ000001.TMP") + " /V3 /TWIRL\n");
    EXPECT_TRUE(run.spillFiles().empty());
  }
  // A line without object routines starts nothing.
  ObjectRun old(profile::CC53);
  // The program is in place here too, so its not being started is due to the line's rules and not
  // to a missing file.
  old.installSibling(610);
  EmbeddedObject object{.type = 1};
  EXPECT_EQ(writeEmbeddedObject(old.eng, object, ObjectRun::bytes("abc"), 1), -1);
  EXPECT_FALSE(old.ran("LXV610F.EXE"));
}

TEST(ObjectRules, ObjectFilesGoOnAFatalError) {
  ObjectRun run(profile::CC59);
  run.installSibling(610);
  EmbeddedObject object{.type = 1};
  int left = 3;
  // Delivers three bytes and then raises a fatal code, so the error strikes while the object's
  // bytes are still being collected, before a sibling could be started. raiseError throws here, so
  // the return after it only satisfies the compiler.
  const ByteSource failing = [&]() -> int {
    if (left-- > 0) return 'a';
    run.eng.raiseError(ERR_READ);
    return -1;
  };
  EXPECT_THROW(writeEmbeddedObject(run.eng, object, failing, 1), ConversionExit);
  EXPECT_TRUE(run.spillFiles().empty());
  EXPECT_FALSE(run.ran("LXV610F.EXE"));
}

TEST(ObjectRules, ObjectsNamedByFile) {
  struct Case {
    const char* name;
    uint16_t settings;
    std::string file;
    int type;
    std::string expected;
    // Defaults to success, because falling back to a reference also counts as handled. Only the
    // last case expects -1, and there nothing is written.
    int result = 0;
  };
  const Case cases[] = {
      {"reference", OBJECT_BY_REFERENCE, "pic.bmp", 2, "FILE_REFERENCE pic.bmp 100 50\n"},
      {"raw data", OBJECT_BY_RAW_DATA, "pic.bmp", 2, "FILE_OBJECT pic.bmp 100 50 424D\n"},
      {"converted", OBJECT_CONVERSION, "pic.bmp", 2, "OBJECT_HEADER 0 0 0 0 100 50 0 0\nOBJECT_DATA 5859\n"},
      // Names from the document that leave its directory stay references.
      {"parent", OBJECT_BY_RAW_DATA, "../secret", 2, "FILE_REFERENCE ../secret 100 50\n"},
      {"absolute", OBJECT_CONVERSION, "/etc/passwd", 2, "FILE_REFERENCE /etc/passwd 100 50\n"},
      {"drive", OBJECT_BY_RAW_DATA, "C:\\AUTOEXEC.BAT", 2, "FILE_REFERENCE \"C:\\\\AUTOEXEC.BAT\" 100 50\n"},
      {"missing", OBJECT_BY_RAW_DATA, "none.bmp", 2, "FILE_REFERENCE none.bmp 100 50\n"},
      {"no sibling", OBJECT_CONVERSION, "pic.bmp", 1, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRun run(profile::CC59);
    // Only 602, the converter for type 2, is installed. The "no sibling" case uses type 1, which
    // needs 610 and so fails.
    run.installSibling(602);
    test::writeAll(run.dir.file("pic.bmp"), "BM");
    run.eng.options.objectSettings = c.settings;
    EmbeddedObject object{.type = static_cast<int16_t>(c.type), .width = 100, .height = 50};
    EXPECT_EQ(writeFileObject(run.eng, object, c.file, 1), c.result);
    EXPECT_EQ(run.written(), c.expected);
    EXPECT_TRUE(run.spillFiles().empty());
    // For the names that must not be opened, or do not exist, the sibling must not have been
    // started either, even where conversion was asked for.
    if (c.file != "pic.bmp") {
      EXPECT_FALSE(run.ran("LXV602F.EXE"));
    }
  }
}

TEST(ObjectRules, TheRecognitionProgramChoosesTheSibling) {
  struct Case {
    const char* answer;
    bool converted;
  };
  // 499 and 700 are no converters; 650 is one, but not of the set.
  const Case cases[] = {{"602", true}, {"499", false}, {"700", false}, {"650", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ObjectRun run(profile::CC58);
    run.installSibling(602);
    run.install("qorvant.exe", std::string("printf '") + c.answer + "' > \"${2#-F}\"");
    // Installed so that the answer "650" is turned down although the program could be started.
    run.install("LXV650F.EXE", "");
    test::writeAll(run.dir.file("pic.bmp"), "BM");
    // Type -1 has no converter of its own in the 58 line, so the number can come only from the
    // recognition program.
    EmbeddedObject object{.type = -1, .width = 100, .height = 50};
    EXPECT_EQ(writeFileObject(run.eng, object, "pic.bmp", 1), c.converted ? 0 : -1);
    const std::string args = run.arguments("qorvant.exe");
    // The answer file's name stands between the two parts and is left open, so only the start and
    // the end are compared.
    EXPECT_TRUE(args.starts_with(run.dir.file("pic.bmp") + " -F")) << args;
    EXPECT_TRUE(args.ends_with(" -V00000000\n")) << args;
    EXPECT_EQ(run.ran("LXV602F.EXE"), c.converted);
    EXPECT_FALSE(run.ran("LXV650F.EXE"));
    EXPECT_EQ(run.written(), c.converted ? "OBJECT_HEADER 0 0 0 0 100 50 0 0\nOBJECT_DATA 5859\n" : "");
    EXPECT_TRUE(run.spillFiles().empty());
  }
}

TEST(ObjectRules, KeptTypeAndKeptFiles) {
  ObjectRun run(profile::CC59);
  run.installSibling(602);
  test::writeAll(run.dir.file("pic.bmp"), "BM");
  // /GTF2: a file object for that type's converter keeps its own bytes.
  run.eng.options.objectKeepType = 2;
  EmbeddedObject named{.type = 2, .width = 100, .height = 50};
  EXPECT_EQ(writeFileObject(run.eng, named, "pic.bmp", 1), 0);
  EXPECT_FALSE(run.ran("LXV602F.EXE"));
  // /GD keeps both temporary files of a converted object.
  run.eng.options.objectKeepType = -1;
  run.eng.options.objectSettings = OBJECT_CONVERSION | OBJECT_KEEP_FILES;
  EmbeddedObject picture{.type = 2, .width = 100, .height = 50};
  EXPECT_EQ(writeEmbeddedObject(run.eng, picture, ObjectRun::bytes("pq"), 1), 0);
  EXPECT_EQ(run.written(), "OBJECT_HEADER 2 0 0 0 100 50 0 0\nOBJECT_DATA 424D\n"
                           "OBJECT_HEADER 0 0 0 0 100 50 0 0\nOBJECT_DATA 5859\n");
  // One file held the object's bytes and the other the sibling's result.
  EXPECT_EQ(run.spillFiles().size(), 2u);
}

TEST(BuildRoutines, TextAndNumbers) {
  int32_t d = -1;
  // The result is the number of characters used, so parsing stops at the 'x' with 4, and text
  // without a leading digit gives 0.
  EXPECT_EQ(parseDecimalText("1234x", d), 4);
  EXPECT_EQ(d, 1234);
  EXPECT_EQ(parseDecimalText("x", d), 0);
  uint32_t h = 0;
  EXPECT_EQ(parseHexText("1aFg", h), 3);
  EXPECT_EQ(h, 0x1AFu);
  // Written as a subtraction because 2147483648 does not fit in an int, so the smallest value
  // cannot be spelled directly as an int literal.
  EXPECT_EQ(formatLongDecimal(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(formatLongDecimal(0), "0");
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(formatDecimalString(65535, buf), 5);
  EXPECT_STREQ(buf, "65535");
  // Only the first character of the "65535" left by the call before is replaced, which is how the
  // missing terminator becomes visible.
  EXPECT_EQ(formatDecimalDigits(7, buf), 1);
  EXPECT_EQ(std::string(buf, 5), "75535");  // no NUL after the digit
  formatHexPair(0xAB, buf);
  EXPECT_EQ(std::string(buf, 2), "AB");
  // The limit of 4 includes the terminating NUL, so three characters are copied and 3 is returned.
  EXPECT_EQ(copyStringLimited(buf, 4, "abcdef"), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(findChar("abc", 'c'), 2);
  EXPECT_EQ(findChar("abc", 'x'), -1);
  const uint8_t first[4] = {9, 9, 'A', 'B'}, second[2] = {'x', 'y'};
  // With 1 as the third argument the answer comes from the first table, with 0 from the second. A
  // byte that the table does not cover, here 200, comes back unchanged.
  EXPECT_EQ(translateByte(first, second, 1, 1), 'B');
  EXPECT_EQ(translateByte(first, second, 0, 1), 'y');
  EXPECT_EQ(translateByte(first, second, 0, 200), 200);
  int left = 3;
  EXPECT_EQ(drainByteSource([&] { return left-- > 0 ? 1 : -1; }), 0);
  // Three calls deliver a byte and the fourth gives -1, taking left from 0 to -1. The value shows
  // that the source is drained to its end and not called again after it.
  EXPECT_EQ(left, -1);
}

}  // namespace
}  // namespace vxr::conv
