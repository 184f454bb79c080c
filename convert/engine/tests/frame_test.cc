// The converter frame: results and warnings, the ways a run ends, the module
// query and the banners, and the stub converter built with vxr_add_converter.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/tests/test_support.h"

// Runs converter entries through the engine and compares exit codes, console text and the files
// left on disk. Most tests go through InProcess::run, which gives runConverter an environment with
// a captured console. Others build an Engine directly, because its result, memory counts or open
// files have to be looked at from outside. convertStub is the entry where arguments or a document
// matter, while small lambdas serve where only the way of ending matters. The last test starts
// built programs and so compares exit status and standard output instead of the console object.
int convertStub(vxr::conv::Engine&, int, char**);

namespace vxr::conv {
namespace {

// Runs an entry in this process with a captured console.
struct InProcess {
  // args is taken by value because argv points into its strings, which must be writable and
  // outlive the call. The console belongs to the struct, so a test that compares its text uses a
  // fresh InProcess for each run.
  int run(const EngineProfile& p, std::vector<std::string> args, ConverterEntry entry) {
    RunEnvironment env;
    env.console = &console;
    env.memoryLimit = memoryLimit;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return runConverter(static_cast<int>(argv.size()), argv.data(), p, entry, env);
  }
  StringConsole console;
  // Handed to the environment unchanged. The diagnostic test sets 4096 so that a request for 10000
  // bytes fails while those for 100 and 10 succeed.
  size_t memoryLimit = 0;
};

// raiseError returns 0 for a warning and throws for a fatal code, so one engine can be led through
// the whole sequence: two warnings, a fatal code, a late warning, and a second fatal code.
TEST(Results, WarningsAreRecordedAndFatalCodesWin) {
  Engine eng(profile::CC59);
  EXPECT_EQ(eng.raiseError(WARN_INTERNAL), 0);
  EXPECT_EQ(eng.result.code, WARN_INTERNAL);
  EXPECT_EQ(eng.result.warning, 1);
  EXPECT_EQ(eng.isError(), 0);
  EXPECT_EQ(eng.raiseError(WARN_POSSIBLE_ERROR), 0);
  EXPECT_EQ(eng.result.code, WARN_POSSIBLE_ERROR);  // a warning replaces a warning
  try {
    eng.raiseError(ERR_INVALID_DOCUMENT);
    // Reached only if raiseError returns. Without it a fatal code that failed to throw would pass
    // the try block unnoticed.
    FAIL() << "a fatal code returned";
  } catch (const ConversionExit& e) {
    EXPECT_EQ(e.code, ERR_INVALID_DOCUMENT);  // 5 then 9 gives 9
  }
  EXPECT_EQ(eng.isError(), 1);
  EXPECT_EQ(eng.raiseError(WARN_POSSIBLE_ERROR), 0);
  EXPECT_EQ(eng.result.code, ERR_INVALID_DOCUMENT);  // 9 then 12 keeps 9
  // The second fatal code still throws although it is not stored, so a caller can rely on not
  // getting control back.
  EXPECT_THROW(eng.raiseError(ERR_READ), ConversionExit);
  EXPECT_EQ(eng.result.code, ERR_INVALID_DOCUMENT);  // a fatal code stays
}

TEST(Results, AWarnedRunEndsWithTheReadersCode) {
  InProcess p;
  // Both codes are warnings, so neither throws and the lambda gets to its return. The exit code is
  // then the entry's own 0, not the last warning recorded.
  const int code = p.run(profile::CC59, {"c", "d"}, [](Engine& e, int, char**) {
    e.raiseError(WARN_INTERNAL);
    e.raiseError(WARN_POSSIBLE_ERROR);
    return 0;
  });
  EXPECT_EQ(code, 0);
}

TEST(Results, TheEntrysResultIsTheFallbackExitCode) {
  InProcess p;
  // Nothing is raised here, so the 7 has to come through unchanged, on the oldest line used in
  // these tests as well as on CC59.
  auto returnsSeven = [](Engine&, int, char**) { return 7; };
  EXPECT_EQ(p.run(profile::CC59, {"c"}, returnsSeven), 7);
  EXPECT_EQ(p.run(profile::CC39, {"c"}, returnsSeven), 7);
}

TEST(Results, RunningOutOfMemoryEndsWithEight) {
  InProcess p;
  // The exception leaves the entry itself, so it must be turned into a code by the run around it.
  // The lambda spells out its int result because a body that only throws would be deduced as void.
  EXPECT_EQ(p.run(profile::CC59, {"c"}, [](Engine&, int, char**) -> int { throw std::bad_alloc(); }), ERR_NO_MEMORY);
}

TEST(Frame, EveryRecordedBlockIsFreedAtTheEnd) {
  // The engine is built here, not through InProcess, so that its memory counts can still be read
  // after run has returned.
  Engine eng(profile::CC59);
  char* argv[] = {const_cast<char*>("c")};
  const int code = eng.run(1, argv, [](Engine& e, int, char**) {
    // The returned pointers are dropped, so only the engine's own record of the blocks can free
    // them. raiseError then leaves by exception, and the return below it is not reached.
    for (int i = 0; i < 3; ++i) e.memory.allocMemory(100);
    e.raiseError(ERR_READ);
    return 0;
  });
  EXPECT_EQ(code, ERR_READ);
  EXPECT_EQ(eng.memory.recordedBlocks(), 0u);
  EXPECT_EQ(eng.memory.liveBlocks(), 0u);
}

TEST(Frame, ModuleQuery) {
  InProcess p;
  // A "?" in place of a document name makes the run print the module's name, without a line end,
  // and finish with 0.
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", "?"}, &convertStub), 0);
  EXPECT_EQ(p.console.text, "LEXAVON Module = Stub Text Converter");
}

// The option is tried as /Z and -z, with and without a document name. The "16" given to
// withConverterVersion shows up as the last part of 5.2.16, while the common code number and the
// layout follow the profile: CC59 and CC57_DIAG print a kernel line, CC53 and CC42 do not.
TEST(Frame, Banners) {
  const struct {
    const EngineProfile* profile;
    std::vector<std::string> args;
    const char* banner;
  } cases[] = {
      {&profile::CC59, {"c", "doc", "/Z"},
       "\n\r\n\rSource Control Version: Converter Code = 5.2.16\n\rCommon Code = 59\n\rKernel Code = 58.\n\r\n\r"},
      {&profile::CC53, {"c", "/Z"}, "\n\r\n\rSource Control Version: Converter Code = 5.2.16, Common Code = 53.\n\r\n\r"},
      {&profile::CC42, {"c", "doc", "-z"},
       "\n\r\n\rSource Control Version: Converter Code = 5.2.16, Common Code = 42.\n\r\n\r"},
      {&profile::CC57_DIAG, {"c", "doc", "/Z"},
       "\n\rSource Control Version:\n\r\n\rConverter Code = 5.2.16\n\rCommon Code = 57\n\rKernel Code = 58.\n\r\n\r"},
  };
  for (const auto& c : cases) {
    InProcess p;
    EXPECT_EQ(p.run(withConverterVersion(*c.profile, "16"), c.args, &convertStub), 0);
    EXPECT_EQ(p.console.text, c.banner);
  }
}

// The steps share one target path, and each relies on the file state the step before it left
// behind, so they cannot be reordered freely.
TEST(Frame, StubConvertsAndAFatalErrorLeavesNoTarget) {
  test::TempDir dir;
  const std::string doc = dir.file("doc.txt"), target = dir.file("out.tmp");
  // One document covers the character cases: a tab gives TAB, the CR LF pair gives a single HNL,
  // each byte E9 gives EXTENDED_CHAR E9, the form feed gives HNP, and the plain runs between them
  // stay text.
  test::writeAll(doc, "Hello\tworld\r\n\xe9t\xe9\f");
  InProcess p;
  ASSERT_EQ(p.run(profile::CC59, {"stubconv", doc, "/B", "/V0", "/T=" + target}, &convertStub), 0);
  const std::string bytes = test::readAll(target);
  const IdfDump dump = dumpIntermediate(test::bytesOf(bytes));
  EXPECT_TRUE(dump.ok());
  EXPECT_EQ(dump.text,
            "DOCUMENT_HEADER 0\n\"Hello\"\nTAB\n\"world\"\nHNL\nEXTENDED_CHAR E9\n\"t\"\nEXTENDED_CHAR E9\nHNP\n");

  // A NUL is no text: 9; the half-written new target is gone, and the old
  // one is as it was.
  test::writeAll(doc, std::string("text\0more", 9));
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", doc, "/T=" + target}, &convertStub), ERR_INVALID_DOCUMENT);
  EXPECT_EQ(test::readAll(target), bytes);
  // The two entries are the document and the old target, so no temporary file was left beside
  // them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  // With the old target gone, the same failure now has nothing to preserve and must leave no file
  // under that name.
  std::filesystem::remove(target);
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", doc, "/T=" + target}, &convertStub), ERR_INVALID_DOCUMENT);
  EXPECT_FALSE(std::filesystem::exists(target));

  // Missing document: 1, and an existing file of the target's name is not touched.
  test::writeAll(target, "keep");
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", dir.file("none.txt"), "/T=" + target}, &convertStub), ERR_OPEN_SOURCE);
  // This environment carries no link sink, so /L is refused. The document still holds its NUL, so
  // the code also shows that the options are judged before the text is read.
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", doc, "/T=" + target, "/L"}, &convertStub), ERR_BAD_OPTION);
  EXPECT_EQ(test::readAll(target), "keep");

  // Target cannot be created: 3.
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", doc, "/T=" + dir.file("no/such/dir/x.tmp")}, &convertStub),
            ERR_OPEN_TARGET);
  // A 39-line converter given /T= and then /TW has an empty target name: 3.
  EXPECT_EQ(p.run(profile::CC39, {"stubconv", doc, "/T=" + target, "/TW"}, &convertStub), ERR_OPEN_TARGET);
}

TEST(Frame, ProgressModeTwoDeletesTheDocumentToo) {
  // The output pass writes its document and reads its target.
  test::TempDir dir;
  const std::string intermediate = dir.file("int.tmp"), text = dir.file("out.asc");
  test::writeAll(intermediate, "codes");
  Engine eng(profile::CC53);
  eng.progressMode = 2;
  // The two names are crossed on purpose: document is the file being created and targetName the
  // one being read, matching the handles opened below.
  eng.options.document = text;
  eng.options.targetName = intermediate;
  const int in = eng.files.openFile(intermediate.c_str(), OPEN_READ);
  const int out = eng.files.openFile(text.c_str(), OPEN_CREATE);
  // Both files are open and attached to the buffers when the error is raised, so the clean-up has
  // to deal with handles still in use.
  ASSERT_EQ(eng.io.openBuffers(in, out, 4000), 0);
  // No run surrounds this call, so the deletions checked next must have happened inside raiseError
  // before the exception arrived.
  EXPECT_THROW(eng.raiseError(ERR_NO_MEMORY), ConversionExit);
  EXPECT_FALSE(std::filesystem::exists(intermediate));
  EXPECT_FALSE(std::filesystem::exists(text));
}

TEST(Frame, TheViewersDosNamesWork) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "work");
  test::writeAll(dir.file("work/doc.txt"), "text\n");
  // Turns a path such as /tmp/a/work/doc.txt into C:\TMP\A\WORK\DOC.TXT, so that even the
  // temporary directory has to be found regardless of case. The unsigned char cast keeps toupper
  // defined for bytes above 7F.
  auto dos = [&](const std::string& name) {
    std::string d = "C:" + dir.file(name);
    for (char& c : d) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return d;
  };
  InProcess p;
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", dos("work/doc.txt"), "/B", "/V0", "/T=" + dos("work/vxr_view.tmp")},
                  &convertStub),
            0);
  // The document and the directories exist in lower case and are matched to it. The target is new,
  // so it keeps the upper-case name it was given.
  EXPECT_EQ(dumpIntermediate(test::bytesOf(test::readAll(dir.file("work/VXR_VIEW.TMP")))).text,
            "DOCUMENT_HEADER 0\n\"text\"\nHNL\n");
}

TEST(Frame, DiskFullIsTen) {
  test::TempDir dir;
  const std::string doc = dir.file("doc.txt");
  test::writeAll(doc, std::string(20000, 'x'));
  InProcess p;
  // On Linux /dev/full can be opened but refuses writes for lack of space, so the failure comes
  // from writing and not from creating the target.
  EXPECT_EQ(p.run(profile::CC59, {"stubconv", doc, "/T=/dev/full"}, &convertStub), ERR_DISK_FULL);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));  // a device is never deleted
}

TEST(Diagnostic, ReportsWhatReleaseBuildsKeepSilent) {
  InProcess p;
  p.memoryLimit = 4096;
  // The result type is written out because the body ends in exitConversion and has no return
  // statement to deduce it from.
  const int code = p.run(profile::CC57_DIAG, {"c"}, [](Engine& e, int, char**) -> int {
    void* block = e.memory.allocMemory(100);
    EXPECT_EQ(e.memory.allocMemory(10000), nullptr);  // "Error Out of Memory", and the run goes on
    int local = 0;
    EXPECT_EQ(e.memory.freeMemory(&local), -1);         // never handed out: 20, nothing freed
    // Index 100 is the first byte past the 100 asked for. The write itself goes unnoticed; the
    // damage is reported when the block is handed to freeMemory.
    static_cast<uint8_t*>(block)[100] = 0;             // run over the end
    EXPECT_EQ(e.memory.freeMemory(block), -1);          // damaged: 20
    e.memory.allocMemory(10);                           // left behind: 21 at the end
    e.exitConversion(ERR_INVALID_DOCUMENT);
  });
  EXPECT_EQ(code, ERR_INVALID_DOCUMENT);
  // The messages come in the order of events: the refused request, the two refused frees, the
  // leftover memory found at the end, and last the text of the exit code.
  EXPECT_EQ(p.console.text,
            "\r\nError Out of Memory\r\n"
            "\r\nFreeing unitialized Memory, or over/under ran memory\r\n"
            "\r\nFreeing unitialized Memory, or over/under ran memory\r\n"
            "\r\nAllocated memory left behind\r\n"
            "\r\nError Invalid Document\r\n");
}

TEST(Diagnostic, ReleaseBuildsPrintNothing) {
  InProcess p;
  // CC57 is the release counterpart of CC57_DIAG above: the fatal code reaches the caller only as
  // the exit code.
  EXPECT_EQ(p.run(profile::CC57, {"c"}, [](Engine& e, int, char**) -> int { e.exitConversion(ERR_READ); }), ERR_READ);
  EXPECT_EQ(p.console.text, "");
}

// The stub converter built with vxr_add_converter, run as a program.
TEST(StubProgram, BannerQueryAndConversion) {
  test::TempDir dir;
  const std::string out = dir.file("stdout");
  // The same stub is run from two builds: stubconv.vxp reports common code 59 and stubconv53.vxp
  // reports 53, each in its own line's layout.
  test::ProgramRun r = test::runProgram({test::binPath("stubconv.vxp"), "/Z"}, out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n\r\n\rSource Control Version: Converter Code = 5.2.16\n\rCommon Code = 59\n\rKernel Code = 58.\n\r\n\r");
  r = test::runProgram({test::binPath("stubconv53.vxp"), "doc", "/B", "-Z"}, out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n\r\n\rSource Control Version: Converter Code = 5.2.16, Common Code = 53.\n\r\n\r");
  r = test::runProgram({test::binPath("stubconv.vxp"), "?"}, out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "LEXAVON Module = Stub Text Converter");

  const std::string doc = dir.file("doc.txt"), target = dir.file("int.tmp");
  test::writeAll(doc, "one\ntwo\n");
  r = test::runProgram({test::binPath("stubconv.vxp"), doc, "/B", "/V0", "/T=" + target}, out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dumpIntermediate(test::bytesOf(test::readAll(target))).text,
            "DOCUMENT_HEADER 0\n\"one\"\nHNL\n\"two\"\nHNL\n");
  // Link mode cannot be asked for from a command line.
  r = test::runProgram({test::binPath("stubconv.vxp"), doc, "/L:1000:0000:1000:0010:1000:0020:", "/T=" + target}, out);
  // The engine's code is the process exit status, so a calling program can tell the failures
  // apart.
  EXPECT_EQ(r.status, ERR_BAD_OPTION);
}

}  // namespace
}  // namespace vxr::conv
