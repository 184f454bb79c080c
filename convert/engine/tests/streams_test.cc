// Buffered input with give-back, output halves with take-back, the hooks.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

// The exit code a call ends the conversion with, or -1 when it returns.
int exitCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ConversionExit& e) {
    return e.code;
  }
  return -1;
}

// The bytes depend only on n and seed, since std::mt19937 is fully specified. A test can therefore
// call it again for the expected bytes instead of keeping a copy, as the pattern(5000, 5)
// comparison does. Different seeds keep the data of one step from passing for that of another.
std::string pattern(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

class Streams : public ::testing::Test {
 protected:
  // The path is the same on every call, so a second call in one test replaces the bytes of the
  // first.
  int openInput(const std::string& bytes) {
    const std::string f = dir.file("in.bin");
    test::writeAll(f, bytes);
    return eng.files.openFile(f.c_str(), OPEN_READ);
  }
  // The name also goes into the engine's options, because the engine places its own temporary
  // files beside the target.
  int openOutput() {
    eng.options.targetName = dir.file("out.tmp");
    return eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  }
  // This reads the file by its path, not through the engine, so it shows only what has really been
  // written. Bytes still waiting in an output half are absent, and the take-back tests rely on
  // that.
  std::string output() { return test::readAll(dir.file("out.tmp")); }
  // Stops at the first negative value and so always makes one read past the end, which counts
  // toward the past-end warning. c stays an int until it is appended, so the byte FFh is not
  // mistaken for the end.
  std::string readAll() {
    std::string s;
    for (int c; (c = eng.io.getByte()) >= 0;) s += static_cast<char>(c);
    return s;
  }

  // Members are destroyed in reverse order: declared first, the directory outlives the engine that
  // works in it.
  test::TempDir dir;
  Engine eng{profile::CC59};
};

TEST_F(Streams, InputEdges) {
  // No bytes at all: the first read is already the end.
  ASSERT_EQ(eng.io.openBuffers(openInput(""), -1, 64), 0);
  EXPECT_EQ(eng.io.getByte(), -1);
  eng.io.closeBuffers();

  // Exactly one buffer: the last byte comes normally, then the end.
  const std::string one = pattern(64);
  ASSERT_EQ(eng.io.openBuffers(openInput(one), -1, 64), 0);
  EXPECT_EQ(readAll(), one);
  EXPECT_EQ(eng.io.getFilePosition(), 128u);  // two whole loads asked for
  // 64 bytes plus the read that returned the end: the count follows the calls, not the bytes
  // delivered.
  EXPECT_EQ(eng.io.getInputCount(), 65u);
  eng.io.closeBuffers();

  // Many buffers and a short last one.
  const std::string many = pattern(1000, 2);
  // 1000 is 15 loads of 64 and a last one of 40.
  ASSERT_EQ(eng.io.openBuffers(openInput(many), -1, 64), 0);
  EXPECT_EQ(readAll(), many);
}

TEST_F(Streams, ReadingPastTheEndWarnsFromTheTwentyFifthRead) {
  ASSERT_EQ(eng.io.openBuffers(openInput("ab"), -1, 64), 0);
  EXPECT_EQ(readAll(), "ab");  // and the first read after the end
  // readAll made the first read past the end and this loop makes 23 more, so 24 have passed when
  // the result is checked and found still 0.
  for (int i = 2; i <= 24; ++i) EXPECT_EQ(eng.io.getByte(), -1);
  EXPECT_EQ(eng.result.code, 0);
  EXPECT_EQ(eng.io.getByte(), -1);  // the 25th
  EXPECT_EQ(eng.result.code, WARN_INTERNAL);
  EXPECT_EQ(eng.result.warning, 1);
}

TEST_F(Streams, GivenBackBytesComeOutLastFirstAcrossTheOverflowBuffer) {
  ASSERT_EQ(eng.io.openBuffers(openInput("xyz"), -1, 4096), 0);
  // 1030 is 1024 + 6, just enough to need the overflow buffer. The six newest bytes lie there, so
  // they must come out before the stack does.
  const std::string given = pattern(1030, 3);
  for (char c : given) eng.io.ungetByte(static_cast<uint8_t>(c));
  EXPECT_EQ(eng.buffers.openCount(), 1);  // the six beyond the stack's 1024
  std::string back;
  for (size_t i = 0; i < given.size(); ++i) back += static_cast<char>(eng.io.getByte());
  EXPECT_EQ(back, std::string(given.rbegin(), given.rend()));
  // The overflow buffer is closed once its last byte has been read, so it does not keep a slot of
  // the table.
  EXPECT_EQ(eng.buffers.openCount(), 0);
  EXPECT_EQ(readAll(), "xyz");
  // If -1 were stored as a byte, the next read would give 255 instead of the end.
  eng.io.ungetByte(-1);  // the end is not a byte
  EXPECT_EQ(eng.io.getByte(), -1);
}

TEST_F(Streams, SmallBuffersHaveASmallerStack) {
  ASSERT_EQ(eng.io.openBuffers(openInput("q"), -1, 16), 0);
  // The letters wrap after 'z', so byte 39 is 'a' + 13 = 'n' and must be the first to come back.
  // 24 of the 40 lie beyond the stack.
  for (int i = 0; i < 40; ++i) eng.io.ungetByte('a' + i % 26);
  EXPECT_EQ(eng.buffers.openCount(), 1);  // 16 on the stack, the rest beyond
  std::string back;
  for (int i = 0; i < 40; ++i) back += static_cast<char>(eng.io.getByte());
  std::string want;
  for (int i = 39; i >= 0; --i) want += static_cast<char>('a' + i % 26);
  EXPECT_EQ(back, want);
  EXPECT_EQ(readAll(), "q");
}

TEST_F(Streams, NoRoomForTheOverflowBufferIsOutOfMemory) {
  ASSERT_EQ(eng.io.openBuffers(openInput("q"), -1, 16), 0);
  // Takes every slot of the table, so no overflow buffer can be made. The 16 bytes below still fit
  // on the stack; the 17th needs the buffer and ends the conversion.
  for (int i = 0; i < VIRTUAL_BUFFER_SLOTS; ++i) ASSERT_GE(eng.buffers.createVirtualBuffer(128), 0);
  for (int i = 0; i < 16; ++i) eng.io.ungetByte('a');
  EXPECT_EQ(exitCodeOf([&] { eng.io.ungetByte('b'); }), ERR_NO_MEMORY);
}

TEST_F(Streams, InputHooks) {
  ASSERT_EQ(eng.io.openBuffers(openInput("file"), -1, 64), 0);
  std::string source = "hook";
  size_t at = 0;
  // The position is captured by reference, so both modes go on through the same string: 'h' and
  // 'o' in mode 1, the second 'o' in mode 2. The conditional has type int, which keeps -1 apart
  // from the byte 255.
  auto get = [&] { return at < source.size() ? static_cast<uint8_t>(source[at++]) : -1; };

  // Mode 1: what was given back comes before the function is asked again.
  eng.io.redirectInput(get);
  EXPECT_EQ(eng.io.getByte(), 'h');
  // A capital is given back so that the next read shows where its byte came from: the source
  // itself holds no 'H'.
  eng.io.ungetByte('H');
  EXPECT_EQ(eng.io.getByte(), 'H');
  EXPECT_EQ(eng.io.getByte(), 'o');

  // Mode 2: giving back goes to the give-back function.
  std::string givenBack;
  eng.io.redirectInputAndUnget(get, [&](int b) { givenBack += static_cast<char>(b); });
  eng.io.ungetByte('!');
  EXPECT_EQ(givenBack, "!");
  EXPECT_EQ(eng.io.getByte(), 'o');
  // The hooks took nothing from the file, so reading goes on at its first byte, the 'f' below.
  eng.io.restoreInput();
  EXPECT_EQ(eng.io.inputMode(), INPUT_BUFFER);

  // The trace sees every byte read and given back.
  std::string seen;
  // A read adds the byte and a give-back adds '<' before it. Read f, give back f, read f, read i
  // makes "f<ffi"; the 'l' is read after the trace is cleared and must not appear.
  eng.io.setInputTrace([&](int b) { seen += static_cast<char>(b); },
                       [&](int b) { seen += '<', seen += static_cast<char>(b); });
  EXPECT_EQ(eng.io.getByte(), 'f');
  eng.io.ungetByte('f');
  EXPECT_EQ(eng.io.getByte(), 'f');
  EXPECT_EQ(eng.io.getByte(), 'i');
  eng.io.clearInputTrace();
  EXPECT_EQ(eng.io.getByte(), 'l');
  EXPECT_EQ(seen, "f<ffi");
}

TEST_F(Streams, RewindReadsFromTheStartAndDropsWhatWasGivenBack) {
  const std::string text = pattern(300, 4);
  ASSERT_EQ(eng.io.openBuffers(openInput(text), -1, 64), 0);
  EXPECT_EQ(readAll(), text);
  // If rewinding kept this byte, the second readAll would begin with 'z'.
  eng.io.ungetByte('z');
  EXPECT_EQ(eng.io.rewindInput(), 0);
  // Rewinding has already loaded the first buffer, so the position is 64 and not 0.
  EXPECT_EQ(eng.io.getFilePosition(), 64u);
  EXPECT_EQ(readAll(), text);
  for (int i = 0; i < 30; ++i) eng.io.getByte();  // the past-end count starts again too
  EXPECT_EQ(eng.result.code, WARN_INTERNAL);
}

TEST_F(Streams, ShrinksWhenMemoryIsShort) {
  // The limit is 5000 bytes. Input and output together need three buffers of one size: three of
  // 2000 would take 6000, three of 1000 take 3000.
  Engine small(profile::CC59, RunEnvironment{.memoryLimit = 3 * 1000 + 2000});
  const std::string f = dir.file("in.bin");
  test::writeAll(f, pattern(5000, 5));
  const int in = small.files.openFile(f.c_str(), OPEN_READ);
  const std::string o = dir.file("o.tmp");
  const int out = small.files.openFile(o.c_str(), OPEN_CREATE);
  ASSERT_EQ(small.io.openBuffers(in, out, 4000), 0);
  EXPECT_EQ(small.io.bufferSize(), 1000u);  // 4000, 3000, 2000 do not fit three times over
  for (int c; (c = small.io.getByte()) >= 0;) small.io.putByte(static_cast<uint8_t>(c));
  // The last bytes reach the file only here, so this must come before the comparison.
  small.io.closeBuffers();
  EXPECT_EQ(test::readAll(o), pattern(5000, 5));

  Engine none(profile::CC59, RunEnvironment{.memoryLimit = 1000});
  // With no size that fits, openBuffers returns the error to its caller; it does not throw a
  // ConversionExit as a failing ungetByte does.
  EXPECT_EQ(none.io.openBuffers(-1, 5, 4000), ERR_NO_MEMORY);
}

TEST_F(Streams, TakingBackWithinMemoryReadsNoFile) {
  ASSERT_EQ(eng.io.openBuffers(-1, openOutput(), 100), 0);
  const std::string a = pattern(101, 6);
  for (char c : a) eng.io.putByte(static_cast<uint8_t>(c));
  EXPECT_EQ(output().size(), 0u);  // half A waits in memory, one byte is in B
  EXPECT_EQ(eng.io.unputByte(), static_cast<uint8_t>(a[100]));
  // The first take-back emptied half B, so this one crosses into half A, which is still in memory.
  EXPECT_EQ(eng.io.unputByte(), static_cast<uint8_t>(a[99]));
  EXPECT_EQ(eng.io.getOutputCount(), 99u);
  eng.io.putByte('!');
  eng.io.closeBuffers();
  EXPECT_EQ(output(), a.substr(0, 99) + "!");
}

TEST_F(Streams, TakingBackMoreThanAHalfReadsTheWrittenHalfBack) {
  ASSERT_EQ(eng.io.openBuffers(-1, openOutput(), 100), 0);
  std::string model = pattern(300, 7);
  for (char c : model) eng.io.putByte(static_cast<uint8_t>(c));
  EXPECT_EQ(output().size(), 200u);  // the third half is still in memory
  // The first 100 bytes come from the half in memory; the other 50 belong to the half already in
  // the file.
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(eng.io.unputByte(), static_cast<uint8_t>(model.back()));
    model.pop_back();
  }
  // 150 bytes are left and these 13 make 163, while the file already holds 200. Closing must also
  // cut off the 37 old bytes behind them.
  for (char c : std::string("written again")) {
    eng.io.putByte(static_cast<uint8_t>(c));
    model += c;
  }
  eng.io.closeBuffers();
  EXPECT_EQ(output(), model);  // over the same place, and no stale tail
}

// Random puts and take-backs against a plain string, over small halves so
// that every path (half switch, pending half, read-back, rewrite) is taken.
TEST_F(Streams, TakeBackMatchesAModelOverTenThousandSequences) {
  // The fixed seed makes a failing sequence come up again with the same number and size.
  std::mt19937 rng(20240607);
  int mismatches = 0;
  for (int sequence = 0; sequence < 10000 && mismatches == 0; ++sequence) {
    Engine e(profile::CC59);
    const std::string target = dir.file("model.tmp");
    const uint32_t size = 1 + rng() % 24;
    const int out = e.files.openFile(target.c_str(), OPEN_CREATE);
    ASSERT_EQ(e.io.openBuffers(-1, out, size), 0);
    std::string model;
    const int ops = 10 + static_cast<int>(rng() % 80);
    for (int op = 0; op < ops; ++op) {
      const unsigned kind = rng() % 10;
      // A run is up to three halves long, so a single one can cross several half borders in one
      // direction.
      const unsigned run = 1 + rng() % (3 * size);
      for (unsigned i = 0; i < run; ++i) {
        if (kind < 6) {
          const auto b = static_cast<uint8_t>(rng());
          e.io.putByte(b);
          model += static_cast<char>(b);
        } else {
          const int got = e.io.unputByte();
          // The cast keeps bytes from 80h up from turning negative where char is signed. An empty
          // model expects -1, so taking back from empty output is tested too.
          const int want = model.empty() ? -1 : static_cast<uint8_t>(model.back());
          if (!model.empty()) model.pop_back();
          if (got != want) ++mismatches;
        }
      }
      if (e.io.getOutputCount() != model.size()) ++mismatches;
    }
    e.io.closeBuffers();
    e.files.closeFile(out);
    if (test::readAll(target) != model) ++mismatches;
    ASSERT_EQ(mismatches, 0) << "sequence " << sequence << " size " << size;
  }
}

TEST_F(Streams, OutputIntoMemoryTakesBackTheSameWay) {
  std::vector<uint8_t> sink;
  ASSERT_EQ(eng.io.openBuffers(-1, -1, 8), 0);
  eng.io.writeTo(&sink);
  // 40 bytes fill five halves of 8. Taking 20 back ends in the middle of the third, so the sink
  // has to give up bytes it may already hold.
  for (int i = 0; i < 40; ++i) eng.io.putByte(static_cast<uint8_t>(i));
  for (int i = 39; i >= 20; --i) EXPECT_EQ(eng.io.unputByte(), i);
  eng.io.putByte(99);
  eng.io.closeBuffers();
  std::vector<uint8_t> want;
  for (int i = 0; i < 20; ++i) want.push_back(static_cast<uint8_t>(i));
  want.push_back(99);
  EXPECT_EQ(sink, want);
}

TEST_F(Streams, OutputHooksAndTheTextCount) {
  ASSERT_EQ(eng.io.openBuffers(-1, openOutput(), 64), 0);
  eng.io.putByte('a');
  eng.io.setTextCounting(true);
  eng.io.putByte('b');
  eng.io.putByte('c');
  // 'a' was written before counting began, so only 'b' and 'c' count. A take-back lowers the count
  // again.
  EXPECT_EQ(eng.io.getTextCount(), 2u);
  EXPECT_EQ(eng.io.unputByte(), 'c');
  EXPECT_EQ(eng.io.getTextCount(), 1u);
  // 1 - 1 = 0, then 0 + 10 = 10.
  eng.io.addToTextCount(-1);
  eng.io.addToTextCount(10);
  EXPECT_EQ(eng.io.getTextCount(), 10u);
  eng.io.setTextCounting(false);

  std::string caught;
  eng.io.redirectOutput([&](uint8_t b) { caught += static_cast<char>(b); }, [] { return 'T'; });
  eng.io.putByte('x');
  EXPECT_EQ(eng.io.unputByte(), 'T');
  // 'a' and 'b' remain. Neither the 'x' sent to the hook nor the 'T' it returned changed the
  // count, so the take-backs after restoreOutput find the real output as it was.
  EXPECT_EQ(eng.io.getOutputCount(), 2u);  // redirected bytes are not the output's
  eng.io.restoreOutput();
  EXPECT_EQ(caught, "x");
  eng.io.putByte('d');
  EXPECT_EQ(eng.io.unputByte(), 'd');
  EXPECT_EQ(eng.io.unputByte(), 'b');
  EXPECT_EQ(eng.io.unputByte(), 'a');
  EXPECT_EQ(eng.io.unputByte(), -1);
}

TEST_F(Streams, AFullDiskIsTenAndAFailedTakeBackLosesNothing) {
  Engine e(profile::CC59);
  // On Linux this device opens normally but each write fails for lack of space, so the error comes
  // when a half is written, not at opening.
  const int out = e.files.openFile("/dev/full", OPEN_CREATE);
  ASSERT_GE(out, 0);
  ASSERT_EQ(e.io.openBuffers(-1, out, 16), 0);
  EXPECT_EQ(exitCodeOf([&] {
              for (int i = 0; i < 32; ++i) e.io.putByte('x');
            }),
            ERR_DISK_FULL);

  // A device cannot be read back: the take-back fails, the output goes on.
  Engine n(profile::CC59);
  const int null = n.files.openFile("/dev/null", OPEN_CREATE);
  ASSERT_EQ(n.io.openBuffers(-1, null, 16), 0);
  // Three halves of 16: two go to the device and the third stays in memory. The next 16 take-backs
  // need no file, the 17th does, and reading the device gives nothing.
  for (int i = 0; i < 48; ++i) n.io.putByte('x');
  for (int i = 0; i < 16; ++i) EXPECT_EQ(n.io.unputByte(), 'x');
  EXPECT_EQ(n.io.unputByte(), -1);
  // 48 - 16 = 32: the failed take-back left the count alone, and the output still accepts a byte
  // and closes without error.
  EXPECT_EQ(n.io.getOutputCount(), 32u);
  n.io.putByte('y');
  EXPECT_EQ(n.io.closeBuffers(), 0);
}

// Appends each block in order of arrival, so a half handed over twice would show as extra bytes.
struct BlockSink final : LinkSink {
  LinkReply takeBlock(const uint8_t* data, size_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return {};
  }
  std::string bytes;
};

// In link mode a half the caller has taken cannot be taken back: putting its
// bytes again would hand them over twice.
int linkedTakeBack(Engine& eng, int argc, char** argv) {
  // Runs inside runConverter and reports through the exit code: 20 for a wrong byte, 21 for a byte
  // that should have been refused, 0 for success.
  eng.parseCommandLine(argc, argv);
  const int out = eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (eng.io.openBuffers(-1, out, 100) != 0) eng.exitConversion(ERR_NO_MEMORY);
  // Although 100 was asked for, the halves hold 3000 bytes in link mode. These 6000 fill two: the
  // first goes to the caller, the second can still be taken back whole.
  for (int i = 0; i < 2 * 3000; ++i) eng.io.putByte('a');
  for (int i = 0; i < 3000; ++i)
    if (eng.io.unputByte() != 'a') eng.exitConversion(20);
  if (eng.io.unputByte() != -1) eng.exitConversion(21);
  // Follows the 3000 bytes already handed over, so the sink ends with 3001.
  eng.io.putByte('b');
  eng.io.closeBuffers();
  eng.exitConversion(0);
}

TEST(LinkedStreams, ACallersHalfIsNotTakenBack) {
  BlockSink sink;
  std::vector<std::string> args{"conv", "doc", "/L"};
  // The pointers lead into the strings of args, so args must be complete before they are taken and
  // must not change afterwards.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(runConverter(3, argv.data(), profile::CC59, &linkedTakeBack, RunEnvironment{.link = &sink}), 0);
  EXPECT_EQ(sink.bytes, std::string(3000, 'a') + "b");
}

}  // namespace
}  // namespace vxr::conv
