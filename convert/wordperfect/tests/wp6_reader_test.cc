// The WordPerfect 6 reader on the test kit's documents: the header test,
// the opening codes and the functions, with the intermediate document
// read back as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"
#include "convert/wordperfect/tests/wp6_builder.h"
#include "convert/wordperfect/tests/wp6_fixtures.h"
#include "convert/wordperfect/wp6_reader.h"

namespace vxr::wp::test {
namespace {

using conv::test::TempDir;

// Runs the WordPerfect 6 reader in-process on documents built in memory and checks the exit code,
// the text dump of the intermediate document and what stays in the work folder. A test fills a
// Wp6File or passes body bytes to withBody, runWp6 writes the document to disk and calls the
// converter, and the returned Wp6Run holds what was seen. Expected strings are dump text, so a
// change to the dump format breaks them as surely as a change to the reader. The last two tests
// take damaged input and accept a set of exit codes instead.
struct Wp6Run {
  int exitCode = -1;
  bool targetExists = false;
  std::string dump;
  std::string console;  // what the diagnostic build printed
  std::vector<std::string> leftOver;
};

Wp6Run runWp6(const TempDir& dir, const Bytes& document) {
  const std::string doc = dir.file("doc.wpd"), target = dir.file("x.tmp");
  conv::test::writeAll(doc, std::string(document.begin(), document.end()));
  // The strings stay in an array because argv needs writable char pointers that outlive the call.
  // The count handed over is 5; the closing nullptr is not counted.
  std::string args[] = {"vxr_vwp6.vxp", doc, "/B", "/V0", "/T=" + target};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  conv::StringConsole console;
  conv::RunEnvironment env;
  env.console = &console;
  Wp6Run run;
  run.exitCode = conv::runConverter(5, argv, conv::withConverterVersion(conv::profile::CC57_DIAG, "0"),
                                    &convertWordPerfect6, env);
  run.console = console.text;
  run.targetExists = std::filesystem::exists(target);
  // A refused document has no target and leaves dump empty, which bodyOf then returns unchanged.
  if (run.targetExists) run.dump = conv::dumpIntermediate(conv::test::bytesOf(conv::test::readAll(target))).text;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "doc.wpd" && name != "x.tmp") run.leftOver.push_back(name);
  }
  // CutAndMutatedDocumentsEndCleanly runs many documents in one folder, so the target has to go,
  // or the next run would report targetExists for a file it did not write.
  std::filesystem::remove(target);
  return run;
}

// The dump after the opening codes (from the line after TAB_STOPS).
std::string bodyOf(const std::string& dump) {
  const size_t tabs = dump.find("TAB_STOPS");
  if (tabs == std::string::npos) return dump;
  // When no line end follows TAB_STOPS, find gives npos, and npos + 1 wraps to 0, so the whole
  // dump comes back.
  return dump.substr(dump.find('\n', tabs) + 1);
}

Bytes withBody(const Bytes& body) {
  Wp6File f;
  f.body = body;
  return f.build();
}

// Each row changes a valid document, so the code it gets comes from that change. The row with a
// key and a wrong file type breaks two rules at once: a wrong file type on its own gives 9, but 15
// is expected, so the key's code has to replace the earlier one.
TEST(Wp6Reader, HeaderTestLastFailureWins) {
  struct Case {
    const char* name;
    void (*change)(Wp6File&);
    int code;
  };
  const Case cases[] = {
      {"6.0", [](Wp6File&) {}, 0},
      {"6.1 is read alike", [](Wp6File& f) { f.minor = 1; }, 0},
      {"other product", [](Wp6File& f) { f.product = 2; }, 9},
      {"not a document", [](Wp6File& f) { f.fileType = 0x0B; }, 9},
      {"WordPerfect 5", [](Wp6File& f) { f.major = 0; }, 9},
      {"encrypted with a wrong file type", [](Wp6File& f) { f.key = 0x1234; f.fileType = 1; }, 15},
      {"document area past the end", [](Wp6File& f) { f.documentAreaOverride = 100000; }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Wp6File f;
    f.body = text6("x");
    c.change(f);
    const Wp6Run run = runWp6(dir, f.build());
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.targetExists, c.code == 0);
    EXPECT_TRUE(run.leftOver.empty());
  }
  TempDir dir;
  EXPECT_EQ(runWp6(dir, Bytes{0xFF, 'W', 'P', 'C', 0}).exitCode, 9);
}

TEST(Wp6Reader, OpeningWithoutFontsUsesCourierAndTheInitialTabs) {
  TempDir dir;
  const Wp6Run run = runWp6(dir, withBody(text6("x")));
  ASSERT_EQ(run.exitCode, 0);
  const std::string& d = run.dump;
  EXPECT_EQ(d.find("DOCUMENT_HEADER 48\nFONT_TABLE 0 3 00\nJUSTIFY_LEFT\nFONT_CHANGE 10 1 10 0 240 Courier 0 1\n"), 0u)
      << d;
  std::string stops;
  // Builds 0, 720, 1440 and so on up to 27 * 720 = 19440, a stop each half inch in twips.
  for (int k = 0; k < 28; ++k) stops += " " + std::to_string(720 * k);
  EXPECT_NE(d.find("TABLE_DEFINITION 01 28" + stops + "\nTAB_STOPS "), std::string::npos) << d;
  EXPECT_NE(d.find(" 30 0 720 1440 2160 "), std::string::npos) << d;  // all 30, moved by the margin
}

TEST(Wp6Reader, FontsComeFromTheDescriptorsWithCleanNames) {
  TempDir dir;
  Wp6File f;
  f.font("Times Roman 10pt", 0x18);
  f.font("Courier");
  // Fonts are numbered from 1 in the order they were added, so 2 picks Courier and the change
  // below must name font 2.
  f.initialFont(2, 600);
  f.body = text6("x");
  const Wp6Run run = runWp6(dir, f.build());
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_NE(run.dump.find("FONT_TABLE 2 3 00 1 \"Times Roman\" 00 2 Courier 00\n"), std::string::npos) << run.dump;
  EXPECT_NE(run.dump.find("FONT_CHANGE 10 1 10 2 240 Courier 0 0\n"), std::string::npos) << run.dump;
}

// A function of the body and what it writes (or, with absent, what it must not).
TEST(Wp6Reader, FunctionsOfTheBody) {
  struct Case {
    const char* name;
    Bytes body;
    const char* written;
    const char* absent = nullptr;
  };
  // Positions go in at 1200 to the inch and come out as twips and as columns of a tenth of an
  // inch: the left margin 1800 becomes 1800 * 1440 / 1200 = 2160 twips and column 15, the carried
  // position 2400 becomes 2880 and column 20. Rows that expect "ab" as one string show that
  // nothing was written between the letters, since a code would split it. 1045 and 1046 are the
  // Windows language numbers for Polish and Brazilian Portuguese.
  const Case cases[] = {
      {"a mapped byte with what 437 shows", {0x01}, "CODE_PAGE_CHAR 850 86\nEXTENDED_CHAR 86\n"},
      {"set 0", character6(0, 0x41), "EXTENDED_CHAR 41\n"},
      {"a set without a table", character6(2, 0x41), "\"_\""},
      {"a number past its set's table", character6(3, 100), "\"_\""},
      {"flags bit 40h: no effect", text6("a") + variable6(0xD0, 0x04, {0, 0}, 0x40) + text6("b"), "\"ab\""},
      {"output switched off",
       text6("shown") + outputSwitch6(0) + text6("hidden") + hardReturn6() + outputSwitch6(1) + text6("again"),
       "\"shownagain\"", "hidden"},
      {"a byte of neither table", text6("a") + Bytes{0x98, 6, 0, 'q', 'q'} + text6("b"), "\"ab\""},
      {"indent without a position", tabGroup6(0x30), "INDENT 5 10 720 1440\n"},
      {"indent to a carried position", tabGroup6(0x30, 2400), "INDENT 15 20 2160 2880\n"},
      {"centring", tabGroup6(0x40, 2400) + text6("c") + fixed6(0x88, {}), "CENTER 0 37 37\n\"c\"\nEND_CENTER\n"},
      {"flush right", tabGroup6(0x80, 2400) + text6("r") + fixed6(0x88, {}),
       "FLUSH_RIGHT 10 75 75\n\"r\"\nEND_FLUSH_RIGHT\n"},
      {"language PL", language6("PL"), "LANGUAGE 1045\n"},
      {"language BR", language6("BR"), "LANGUAGE 1046\n"},
      {"language unknown", language6("XY"), "LANGUAGE\n"},
      {"outline on and off", attributeOn6(7) + text6("o") + attributeOff6(7),
       "OUTLINE_CHANGE\n\"o\"\nOUTLINE_CHANGE\n"},
      {"bold", attributeOn6(ATTR_BOLD) + text6("b") + attributeOff6(ATTR_BOLD), "BOLD_ON\n\"b\"\nBOLD_OFF\n"},
      {"very large", attributeOn6(ATTR_VERY_LARGE) + attributeOff6(ATTR_VERY_LARGE),
       "FONT_CHANGE 10 0 6 0 360 Courier 0 1\nFONT_CHANGE 10 0 10 0 240 Courier 0 1\n"},
      {"hard space and hyphens", text6("a") + Bytes{0x81, 0x84, 0x82} + text6("b"),
       "\"a\"\nHARD_SPACE\nHARD_HYPHEN\nSOFT_HYPHEN\n\"b\""},
      {"left margin", leftMargin6(1800), "MARGINS 10 75 15 75 2160 10800\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Wp6Run run = runWp6(dir, withBody(c.body));
    ASSERT_EQ(run.exitCode, 0);
    const std::string body = bodyOf(run.dump);
    EXPECT_NE(body.find(c.written), std::string::npos) << body;
    if (c.absent != nullptr) {
      EXPECT_EQ(body.find(c.absent), std::string::npos) << body;
    }
  }
}

TEST(Wp6Reader, TabSetsKeepAtMost256Stops) {
  TempDir dir;
  // Relative stops: base 0, one stop at 0, then 127 + 127 + 127 repeats of 120 units.
  Bytes set = {0, 0, 1, 0, 0, 4, 0x00, 0, 0};
  // The set asks for 1 + 3 * 127 = 382 stops. FFh carries the count 127 in its low seven bits, and
  // 120, 0 is the distance, low byte first.
  for (int i = 0; i < 3; ++i) set.insert(set.end(), {0xFF, 120, 0});
  const Wp6Run run = runWp6(dir, withBody(variable6(0xD3, 0x04, set)));
  ASSERT_EQ(run.exitCode, 0);
  const std::string body = bodyOf(run.dump);
  // 120 units become 144 twips, so the list opens with 0 144 288. The count is 256, with the other
  // 126 stops dropped.
  EXPECT_NE(body.find("TABLE_DEFINITION 01 256 0 144 288 "), std::string::npos) << body.substr(0, 200);
}

TEST(Wp6Reader, FailuresEndWithTheirCodeAndLeaveNoFile) {
  struct Case {
    const char* name;
    Bytes body;
    int code;
  };
  const Case cases[] = {
      {"a read function of length 4", Bytes{0xD0, 0x04, 4, 0} + text6("more"), 16},
      {"a skipped function of length 3", Bytes{0x98, 3, 0} + text6("more"), 16},
      {"a handler past its function's end", Bytes{0xD2, 0x00, 6, 0, 0, 0} + text6("more"), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Wp6Run run = runWp6(dir, withBody(text6("x") + c.body));
    EXPECT_EQ(run.exitCode, c.code);
    // Code 12 goes with a target that is still there; after 16 there is none.
    EXPECT_EQ(run.targetExists, c.code == 12);
    EXPECT_TRUE(run.leftOver.empty());
    EXPECT_NE(run.console.find(conv::exitCodeText(c.code)), std::string::npos) << run.console;
  }
}

// Every fixture cut at every length, and with bytes changed: the reader's
// own exit code, no file left behind.
TEST(Wp6Reader, CutAndMutatedDocumentsEndCleanly) {
  TempDir dir;
  // A fixed start value makes each run change the same bytes. The sequence runs on from fixture to
  // fixture, so one added in the middle alters the changes made to those after it.
  uint32_t seed = 26;
  for (const Wp6Fixture& f : wp6Fixtures()) {
    SCOPED_TRACE(f.name);
    const Bytes whole = f.make();
    for (size_t n = 0; n < whole.size(); ++n) {
      const Wp6Run run = runWp6(dir, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      // A cut alters no byte of what remains, and 8 and 15, which the changed documents below may
      // give, are not accepted here.
      ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 2 || run.exitCode == 9 || run.exitCode == 12 ||
                  run.exitCode == 16)
          << n << ": " << run.exitCode;
      ASSERT_TRUE(run.leftOver.empty());
    }
    for (int m = 0; m < 40; ++m) {
      Bytes doc = whole;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The place leaves out the lowest eight bits, which in such a generator repeat after short
        // periods, and the new value is the top eight. Two of the three changes may hit the same
        // byte.
        doc[(seed >> 8) % doc.size()] = static_cast<uint8_t>(seed >> 24);
      }
      const Wp6Run run = runWp6(dir, doc);
      ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 2 || run.exitCode == 9 || run.exitCode == 12 ||
                  run.exitCode == 15 || run.exitCode == 16 || run.exitCode == 8)
          << m << ": " << run.exitCode;
      ASSERT_TRUE(run.leftOver.empty());
    }
  }
}

// The sample folder of damaged WordPerfect files: refused by the header
// test (its bytes give 15 when the key word is not 0, the last test), or
// ended with one of the reader's codes; nothing is left behind.
TEST(Wp6Reader, MalformedSamplesEndWithTheReadersCode) {
  const std::filesystem::path corpus = std::filesystem::path(VXR_CORPUS_DIR) / "wp-malformed";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no sample documents in " << corpus;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    if (e.path().filename() == "MANIFEST.tsv") continue;
    SCOPED_TRACE(e.path().string());
    TempDir dir;
    const std::string bytes = conv::test::readAll(e.path().string());
    const Wp6Run run = runWp6(dir, Bytes(bytes.begin(), bytes.end()));
    // 0 is not accepted: no sample may convert without an error.
    EXPECT_TRUE(run.exitCode == 2 || run.exitCode == 9 || run.exitCode == 12 || run.exitCode == 15 ||
                run.exitCode == 16)
        << run.exitCode;
    EXPECT_EQ(run.targetExists, run.exitCode == 12);
    EXPECT_TRUE(run.leftOver.empty());
  }
}

}  // namespace
}  // namespace vxr::wp::test
