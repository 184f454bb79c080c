/*
 * Tests the arena's address arithmetic, its clipped little-endian access, which memory is shared
 * between processes, and the two ways a process joins an existing arena. The joining tests pass
 * their input through VXR_ARENA_FD and VXR_ARENA, which belong to the whole process, so they clear
 * what they set at their end. Arenas are created headless except where the mode itself is checked
 * after joining.
 */
#include "platform/memory/arena.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vxr::mem;

TEST(Arena, LinearAddresses) {
  // The result is seg * 16 + off with no wrap at 1 MB: 0x2345 * 16 = 0x23450, plus 0x6789 gives
  // 0x29BD9, and FFFF:FFFF gives 0x10FFEF.
  struct Case { uint16_t seg, off; uint32_t lin; } cases[] = {
      {0x2345, 0x6789, 0x29BD9},
      {2345, 6789, 0xAD15},            // a decimal tail "2345:6789"
      {uint16_t(70000), 10, 0x1170A},  // the 16-bit wrap is the caller's
      {0xFFFF, 0xFFFF, 0x10FFEF},
      {0x1000, 0, 0x10000},
      {0x0040, 0x006C, BDA_TICKS},
  };
  for (const auto& c : cases) EXPECT_EQ(linear(c.seg, c.off), c.lin) << c.seg << ":" << c.off;
}

TEST(Arena, AccessIsLittleEndianAndClipped) {
  Arena a;
  ASSERT_EQ(a.create(ArenaMode::HEADLESS), 0);
  a.wr32(0x500, 0x11223344);
  EXPECT_EQ(a.rd8(0x500), 0x44);
  EXPECT_EQ(a.rd16(0x502), 0x1122);
  EXPECT_EQ(*a.far(0x0050, 0x0001), 0x33);
  // Past the end reads zero and writes nothing, even for the top word.
  a.wr16(ARENA_SIZE - 1, 0xABCD);
  // The low byte CD fits in the last byte and the high byte AB is dropped, so reading the word
  // back gives 0x00CD.
  EXPECT_EQ(a.rd8(ARENA_SIZE - 1), 0xCD);
  EXPECT_EQ(a.rd16(ARENA_SIZE - 1), 0x00CD);
  uint8_t buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(a.write(ARENA_SIZE - 2, buf, 4), 2u);
  EXPECT_TRUE(a.has_header());
}

// Host regions are shared with a child; conventional memory is each process's own.
TEST(Arena, SharedAndPrivateRegions) {
  Arena a;
  ASSERT_EQ(a.create(ArenaMode::HEADLESS), 0);
  a.wr8(CONV_BEGIN, 0x11);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Arena c;
    // The child maps the descriptor into an Arena of its own; _exit keeps it from running the
    // parent's test cleanup, and its codes tell a failed attach (2) from a lost private write (3).
    if (c.attach_fd(a.fd()) != 0 || !c.has_header()) _exit(2);
    c.wr16(IFACE_BLOCK, 0xBEEF);     // shared
    c.wr8(COLOR_TEXT, 'H');          // shared
    c.wr8(CONV_BEGIN, 0x22);         // private
    _exit(c.rd8(CONV_BEGIN) == 0x22 ? 0 : 3);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(a.rd16(IFACE_BLOCK), 0xBEEF);
  EXPECT_EQ(a.rd8(COLOR_TEXT), 'H');
  EXPECT_EQ(a.rd8(CONV_BEGIN), 0x11);
}

TEST(Arena, NoRunMeansPrivateZeros) {
  unsetenv("VXR_ARENA_FD");
  setenv("VXR_ARENA", "/nonexistent/arena", 1);
  Arena a;
  EXPECT_FALSE(a.open_from_environment());
  // A failed join still leaves usable memory that reads as zeros.
  ASSERT_TRUE(a.valid());
  EXPECT_FALSE(a.has_header());
  EXPECT_EQ(a.rd32(IFACE_BLOCK), 0u);
  unsetenv("VXR_ARENA");
}

// An arena named by path is mapped only when it is the user's own regular
// file of the exact size with the magic, not writable by everyone, and not
// reached through a link.
TEST(Arena, ArenaPathsAreChecked) {
  unsetenv("VXR_ARENA_FD");
  char dir[] = "/tmp/vxarXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string good = std::string(dir) + "/arena";
  Arena made;
  ASSERT_EQ(made.create(ArenaMode::HEADLESS), 0);
  std::string bytes(ARENA_SIZE, '\0');
  made.read(0, bytes.data(), bytes.size());
  auto put = [&](const std::string& path, const std::string& data, mode_t mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    // fchmod sets the exact bits, since the umask could cut 0666 down at open.
    fchmod(fd, mode);
    close(fd);
  };
  put(good, bytes, 0600);
  put(good + ".long", bytes + "x", 0600);
  put(good + ".open", bytes, 0666);
  put(good + ".none", std::string(ARENA_SIZE, '\0'), 0600);
  symlink(good.c_str(), (good + ".link").c_str());
  put(good + ".other", bytes, 0600);
  // Giving a file away takes root; otherwise .other stays the user's own and is expected to join.
  bool as_root = geteuid() == 0 && chown((good + ".other").c_str(), 12345, 12345) == 0;
  struct Case { std::string path; bool joins; } cases[] = {
      {good, true}, {good + ".long", false}, {good + ".open", false}, {good + ".none", false},
      {good + ".link", false}, {good + ".other", !as_root},
  };
  for (const auto& c : cases) {
    setenv("VXR_ARENA", c.path.c_str(), 1);
    Arena a;
    EXPECT_EQ(a.open_from_environment(), c.joins) << c.path;
  }
  unsetenv("VXR_ARENA");
  for (const char* ext : {"", ".long", ".open", ".none", ".link", ".other"}) unlink((good + ext).c_str());
  rmdir(dir);
}

TEST(Arena, JoinsByInheritedDescriptor) {
  Arena a;
  ASSERT_EQ(a.create(ArenaMode::INTERACTIVE), 0);
  std::string env = a.inheritable_env();
  // The prefix is 13 characters, so substr(13) below leaves the bare descriptor number, still
  // valid as both arenas live in this process.
  ASSERT_EQ(env.rfind("VXR_ARENA_FD=", 0), 0u);
  setenv("VXR_ARENA_FD", env.substr(13).c_str(), 1);
  Arena b;
  EXPECT_TRUE(b.open_from_environment());
  EXPECT_EQ(b.header().mode, uint8_t(ArenaMode::INTERACTIVE));
  unsetenv("VXR_ARENA_FD");
}
