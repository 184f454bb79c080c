// Options and the option word across the build lines: one table of cases.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

// Its one use is to make env.link non-null in parse. The answer to a block is a default LinkReply,
// so a sink that keeps data is not needed here.
struct NullSink final : LinkSink {
  LinkReply takeBlock(const uint8_t*, size_t) override { return {}; }
};

// What parsing a command line leaves behind.
struct Parsed {
  int exitCode = -1;  // -1: the run goes on
  ConverterOptions options;
  std::string console;
};

// Runs one command line through a new engine and hands back copies of what it left, so no case
// sees the state of another. args is taken by value because argv points into these strings, which
// gives the parser writable text of its own.
Parsed parse(const EngineProfile& profile, std::vector<std::string> args, bool linkedCaller = false) {
  // The console and the sink are declared before the engine and so are destroyed after it. The
  // pointers in env therefore stay valid for the engine's whole life.
  StringConsole console;
  NullSink sink;
  RunEnvironment env;
  env.console = &console;
  // Without a linked caller the link pointer keeps its default. The two LinkFromCommandLine rows
  // expect ERR_BAD_OPTION in that state.
  if (linkedCaller) env.link = &sink;
  Engine eng(profile, env);
  std::vector<char*> argv;
  // The pointers stay good because args is not changed after this loop. No closing null pointer is
  // added, so the parser has to go by the count, which is 0 for the NothingAtAll row.
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  try {
    eng.parseCommandLine(static_cast<int>(argv.size()), argv.data());
  } catch (const ConversionExit& e) {
    // Only ConversionExit is caught. Another exception leaves this helper and fails the test that
    // called it.
    p.exitCode = e.code;
  }
  // Options and console text are copied after the catch, so a run that ended early still shows
  // what it had set up to that point.
  p.options = eng.options;
  p.console = console.text;
  return p;
}

// The command line of a case: program and document, then the options.
std::vector<std::string> line(std::vector<std::string> options) {
  // The program and the document take the first two places, so the options of a case start at
  // argv[2]. Rows that test a missing document, or an option in its place, spell out args
  // themselves instead.
  std::vector<std::string> args{"conv", "doc.txt"};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// One row of the table. A field left without a value is not compared, so a row names just what it
// is about. The exception is exitCode: without a value it stands for -1, which means that a row
// expects the run to go on unless it says otherwise.
struct Case {
  const char* name;
  const EngineProfile* profile;
  std::vector<std::string> args;
  // Designated initialisers must follow the order of declaration, so the rows below have to name
  // these fields in this order. Moving a field can stop the table from compiling.
  std::optional<uint16_t> word = {};
  std::optional<std::string> target = {};
  std::optional<int> exitCode = {};
  std::optional<std::string> extra = {};
  std::optional<std::string> search = {};
  std::optional<std::string> report = {};
  std::optional<std::string> objectLog = {};
  // An expected -1 is a real value here and not the same as no value: GtfUnknownIn39 demands that
  // the setting is still -1 after the option was passed over.
  std::optional<int> keepType = {};
  std::optional<uint16_t> objects = {};
  std::optional<std::string> variant = {};
  std::optional<int> quantity = {};
  std::optional<std::string> modulePath = {};
  std::optional<std::string> document = {};
  std::optional<std::string> exceptionList = {};
};

// The fixture holds nothing. It ties TEST_P to the rows that INSTANTIATE_TEST_SUITE_P supplies,
// and each row becomes a test of its own.
class OptionTable : public ::testing::TestWithParam<Case> {};

TEST_P(OptionTable, Parses) {
  const Case& c = GetParam();
  const Parsed p = parse(*c.profile, c.args);
  // Checked for every row, so an option that ends the run by surprise fails even where the row
  // names no exit code.
  EXPECT_EQ(p.exitCode, c.exitCode.value_or(-1));
  if (c.word) {
    EXPECT_EQ(p.options.word, *c.word);
  }
  if (c.target) {
    // A present but empty string is compared too. Target39TwEmpties relies on this: it expects /TW
    // to leave the target empty, which differs from a row that says nothing about the target.
    EXPECT_EQ(p.options.targetName, *c.target);
  }
  if (c.extra) {
    EXPECT_EQ(p.options.extraText, *c.extra);
  }
  if (c.search) {
    EXPECT_EQ(p.options.searchText, *c.search);
  }
  if (c.report) {
    EXPECT_EQ(p.options.reportFile, *c.report);
  }
  if (c.objectLog) {
    EXPECT_EQ(p.options.objectLog, *c.objectLog);
  }
  if (c.keepType) {
    EXPECT_EQ(p.options.objectKeepType, *c.keepType);
  }
  if (c.objects) {
    EXPECT_EQ(p.options.objectSettings, *c.objects);
  }
  if (c.variant) {
    EXPECT_EQ(p.options.variant, *c.variant);
  }
  if (c.quantity) {
    EXPECT_EQ(p.options.quantity, *c.quantity);
  }
  if (c.modulePath) {
    EXPECT_EQ(p.options.modulePath, *c.modulePath);
  }
  if (c.document) {
    EXPECT_EQ(p.options.document, *c.document);
  }
  if (c.exceptionList) {
    EXPECT_EQ(p.options.exceptionList, *c.exceptionList);
  }
}

using namespace profile;
// One character more than MAX_OPTION_NAME, for the row that expects a refusal. It must stay above
// CASES, because objects of one source file are initialised in the order of their definition and a
// row copies this text.
const std::string LONG_NAME(MAX_OPTION_NAME + 1, 'a');

// The word starts at 1 and most letters add bits to it: /P gives 1 | 0x40 = 0x41, and OptionsJoin
// gives 1 | 0x40 | 0x80 | 0x1000 | 0x08 = 0x10C9. /I is different, as it replaces the 1 by 2, and
// a later /B brings the 1 back for 3. Rows that repeat the same words with another profile pin
// down where the lines differ: /GRR with /GD leaves 0x12 on CC59 but 2 on CC57. In
// DocumentIsOption the second word counts twice, as the document and as an option, hence 0xC1.
const Case CASES[] = {
    // The option word.
    {.name = "NoOptions", .profile = &CC59, .args = line({}), .word = 1},
    {.name = "I", .profile = &CC59, .args = line({"/I"}), .word = 2},
    {.name = "IThenB", .profile = &CC59, .args = line({"/I", "/B"}), .word = 3},
    {.name = "P", .profile = &CC59, .args = line({"/P"}), .word = 0x41},
    {.name = "PX", .profile = &CC59, .args = line({"/PX"}), .word = 1},
    {.name = "PC", .profile = &CC59, .args = line({"/PC"}), .word = 0x29},
    {.name = "PE", .profile = &CC59, .args = line({"/PE=list.txt"}), .word = 0x09, .exceptionList = "list.txt"},
    {.name = "TwLower", .profile = &CC59, .args = line({"/tw"}), .word = 0x1001},
    {.name = "NandNR", .profile = &CC59, .args = line({"-n", "/NRrep.txt"}), .word = 0x281, .report = "rep.txt"},
    {.name = "R", .profile = &CC59, .args = line({"/Rrep"}), .word = 0x101, .report = "rep"},
    {.name = "A", .profile = &CC59, .args = line({"/A"}), .word = 0x4001},
    {.name = "AUnknownIn53", .profile = &CC53, .args = line({"/A"}), .word = 1},
    {.name = "UnknownLetter", .profile = &CC59, .args = line({"/K", "/", "-"}), .word = 1},
    {.name = "IFNewest", .profile = &CC59, .args = line({"/IF"}), .word = 0x2001},
    {.name = "IFIsIIn53", .profile = &CC53, .args = line({"/IF"}), .word = 2},
    {.name = "IFIsIIn39", .profile = &CC39, .args = line({"/iF"}), .word = 2},
    {.name = "OptionsJoin", .profile = &CC59, .args = line({"/P", "/N", "/TW", "/PE"}), .word = 0x10C9},
    // Targets.
    {.name = "TargetSlash", .profile = &CC59, .args = line({"/T=out.tmp"}), .target = "out.tmp"},
    {.name = "TargetDash", .profile = &CC59, .args = line({"-t=out.tmp"}), .target = "out.tmp"},
    {.name = "TargetDefault", .profile = &CC59, .args = line({}), .target = "lxv99int.tmp", .exceptionList = "except.lst"},
    {.name = "TargetDefault39", .profile = &CC42, .args = line({}), .target = "LXV99INT.TMP",
     .exceptionList = "EXCEPT.LST"},
    {.name = "TargetOther", .profile = &CC59, .args = line({"/Txout.tmp"}), .target = "lxv99int.tmp"},
    {.name = "Target39SkipsSecond", .profile = &CC39, .args = line({"/Txout.tmp"}), .target = "out.tmp"},
    {.name = "Target39Equals", .profile = &CC40, .args = line({"/T=out.tmp"}), .target = "out.tmp"},
    {.name = "Target39TwEmpties", .profile = &CC43, .args = line({"/T=a", "/TW"}), .word = 1, .target = ""},
    {.name = "TargetThenTw", .profile = &CC59, .args = line({"/T=a", "/TW"}), .word = 0x1001, .target = "a"},
    {.name = "TargetTooLong", .profile = &CC59, .args = line({"/T=" + LONG_NAME}), .exitCode = ERR_BAD_OPTION},
    // Texts that continue over several words.
    {.name = "ExtraTooShort", .profile = &CC59, .args = line({"/Xab"}), .extra = ""},
    {.name = "ExtraJoined", .profile = &CC59, .args = line({"/Xabc", "def", "ghi"}), .extra = "abc def ghi"},
    {.name = "SearchJoined", .profile = &CC59, .args = line({"/Sxy", "z", "/P", "w"}), .search = "xy z"},
    {.name = "PlainWordIsAnOption", .profile = &CC59, .args = line({"vtext"}), .variant = "text"},
    {.name = "Variant", .profile = &CC59, .args = line({"/V123456789AB"}), .variant = "123456789"},
    // Objects.
    {.name = "GtfNoDigits", .profile = &CC59, .args = line({"/GTF"}), .keepType = 0},
    {.name = "GtfDigits", .profile = &CC59, .args = line({"/gtf12"}), .keepType = 12},
    {.name = "GtfUnknownIn39", .profile = &CC39, .args = line({"/GTF12"}), .keepType = -1},
    {.name = "GdAdds", .profile = &CC59, .args = line({"/GRR", "/GD"}), .objects = 0x12},
    {.name = "GdSets57", .profile = &CC57, .args = line({"/GRR", "/GD"}), .objects = 2},
    {.name = "GdSets53", .profile = &CC53, .args = line({"/GD"}), .objects = 2},
    {.name = "G1", .profile = &CC59, .args = line({"/GD", "/G1"}), .objects = 0},
    {.name = "Grer", .profile = &CC59, .args = line({"/GRER"}), .objects = 0x40},
    {.name = "Gre", .profile = &CC58, .args = line({"/GRE"}), .objects = 0x20},
    // Unknown in the 57 line: the settings keep their start, conversion on.
    {.name = "GrUnknownIn57", .profile = &CC57, .args = line({"/GRER"}), .objects = 1},
    {.name = "ObjectLog", .profile = &CC59, .args = line({"/RL=objects.log"}), .word = 1, .objectLog = "objects.log"},
    {.name = "ObjectLogIsRIn57", .profile = &CC57, .args = line({"/RL=objects.log"}), .word = 0x101,
     .report = "L=objects.log", .objectLog = ""},
    {.name = "ObjectLogIsRIn39", .profile = &CC39, .args = line({"/RL=x"}), .word = 0x101, .report = "L=x"},
    // Numbers.
    {.name = "Quantity", .profile = &CC59, .args = line({"/Q12"}), .quantity = 12},
    {.name = "QuantityUnknownIn53", .profile = &CC54, .args = line({"/Q12"}), .quantity = 0},
    // Module path and document.
    {.name = "PathKept", .profile = &CC59, .args = line({}), .modulePath = "conv", .document = "doc.txt"},
    {.name = "PathNotKept39", .profile = &CC39, .args = line({}), .modulePath = "", .document = "doc.txt"},
    {.name = "NoDocument", .profile = &CC59, .args = {"conv"}, .word = 1, .modulePath = "conv", .document = ""},
    {.name = "NoDocument53", .profile = &CC53, .args = {"conv"}, .word = 1, .modulePath = "conv", .document = ""},
    {.name = "NothingAtAll", .profile = &CC57, .args = {}, .word = 1, .modulePath = "", .document = ""},
    {.name = "DocumentIsOption", .profile = &CC59, .args = {"conv", "/P", "/N"}, .word = 0xC1, .document = "/P"},
    // Options that end the run.
    {.name = "Z", .profile = &CC59, .args = line({"/Z"}), .exitCode = 0},
    {.name = "DocumentZ", .profile = &CC53, .args = {"conv", "/Z"}, .exitCode = 0},
    {.name = "LinkFromCommandLine", .profile = &CC59, .args = line({"/L"}), .exitCode = ERR_BAD_OPTION},
    {.name = "LinkFromCommandLine39", .profile = &CC39, .args = line({"/L:0000:0000:1234:5678:9abc:def0:"}),
     .exitCode = ERR_BAD_OPTION},
};

// The row's name becomes the last part of the test's name, as in Lines/OptionTable.Parses/PX.
// GoogleTest wants these names unique and made of letters, digits and underscores, so a new row
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Lines, OptionTable, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Looks at the value parseOption returns, before it is joined to the option word. /I returns 0
// here although the table shows it changing the word from 1 to 2, so its effect does not travel in
// the returned bits. Case does not matter for /tw, and blanks before the slash are skipped.
TEST(Options, ParseOptionReturnsTheBitsOfOneWord) {
  Engine eng(profile::CC59);
  const struct {
    const char* word;
    uint16_t bits;
  } cases[] = {{"/P", 0x0040}, {"/PX", 0}, {"/PC", 0x0028}, {"/tw", 0x1000}, {"/TW", 0x1000}, {"/B", 1},
               {"/N", 0x0080}, {"/NRx", 0x0200}, {"/Rx", 0x0100}, {"/PE", 0x0008}, {"/A", 0x4000}, {"/W", 0},
               {"  /P", 0x0040}, {"/I", 0}};
  // One engine parses all the words in turn, so the result for a word must not depend on those
  // before it.
  for (const auto& c : cases) EXPECT_EQ(eng.parseOption(c.word), c.bits) << c.word;
}

// Link mode keeps the folder part of the target and puts viewer.on in place of the file name. The
// folder ends at the last backslash, slash or colon, so A:out.tmp becomes A:viewer.on. Both orders
// of /T and /L are tried, because the renaming may not depend on which comes first.
TEST(Options, LinkModeRenamesTheTargetWhereverTIs) {
  const struct {
    std::vector<std::string> options;
    const char* target;
  } cases[] = {
      {{"/T=C:\\WORK\\out.tmp", "/L"}, "C:\\WORK\\viewer.on"},
      {{"/L", "/T=dir/sub/out.tmp"}, "dir/sub/viewer.on"},
      {{"/T=A:out.tmp", "/L"}, "A:viewer.on"},
      {{"/L", "/T=out.tmp"}, "viewer.on"},
      {{"/L"}, "viewer.on"},
  };
  for (const auto& c : cases) {
    // The last argument supplies the sink that makes /L acceptable.
    const Parsed p = parse(profile::CC59, line(c.options), true);
    EXPECT_EQ(p.exitCode, -1);
    EXPECT_EQ(p.options.targetName, c.target);
    // Masked because the word carries other bits as well. Link mode has to switch the progress
    // display off without an /N.
    EXPECT_EQ(p.options.word & OPTW_NO_PROGRESS, OPTW_NO_PROGRESS);
  }
}

TEST(Options, OptionFile) {
  test::TempDir dir;
  // The same path is written anew for each part below, while each parse starts from a fresh
  // engine.
  const std::string file = dir.file("opts.txt");
  // Leading blanks, runs of line ends, a Ctrl-Z that ends the text.
  test::writeAll(file, "   /P\r\n\r\n\n/T=from file.tmp\n/Xabc\ndef\x1a/N\n");
  // In a file a line is one option, so the blank in "from file.tmp" belongs to the name. The line
  // "def" has no slash and continues the /X text after a blank. An /N read past the Ctrl-Z would
  // add 0x80 and make the word 0xC1.
  Parsed p = parse(profile::CC59, line({"/C" + file}));
  EXPECT_EQ(p.options.word, 0x41);
  EXPECT_EQ(p.options.targetName, "from file.tmp");
  EXPECT_EQ(p.options.extraText, "abc def");

  // The equals sign after /C is optional.
  p = parse(profile::CC59, line({"/C=" + file}));
  EXPECT_EQ(p.options.word, 0x41);

  // A line is cut at 1023 characters; its rest is no option.
  test::writeAll(file, "/V" + std::string(1021, 'x') + "/N\n/P");
  // The two characters of /V and 1021 letters fill the 1023 exactly, so the cut falls right before
  // /N. Taking the rest as a new line would give 0xC1, and losing the next line would give 1.
  p = parse(profile::CC59, line({"/C" + file}));
  EXPECT_EQ(p.options.word, 0x41);

  // A file that names itself ends.
  test::writeAll(file, "/P\n/C" + file + "\n");
  // Reading /P again sets the same bit, so the word cannot show how often the file was read. The
  // check is that parsing returns at all and without an exit code.
  p = parse(profile::CC59, line({"/C" + file}));
  EXPECT_EQ(p.options.word, 0x41);
  EXPECT_EQ(p.exitCode, -1);

  // Nor does one that names itself on every line (read lines^depth times
  // without a bound on the files a run reads).
  std::string many = "/P\n";
  // With 200 such lines a limit on depth alone would still allow 200 * 200 reads at the second
  // level.
  for (int i = 0; i < 200; ++i) many += "/C" + file + "\n";
  test::writeAll(file, many);
  p = parse(profile::CC59, line({"/C" + file}));
  EXPECT_EQ(p.options.word, 0x41);

  // A file that cannot be found adds nothing: the word keeps its start value of 1.
  p = parse(profile::CC59, line({"/C" + dir.file("missing.txt")}));
  EXPECT_EQ(p.options.word, 1);
}

}  // namespace
}  // namespace vxr::conv
