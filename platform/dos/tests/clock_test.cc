// Date and time over the Linux clock and over the machine's virtual clock;
// console output to stdout or, interactive, to the virtual screen.
#include "platform/bios/machine.h"
#include "platform/dos/machine_link.h"
#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos::test {
namespace {

class Clock : public DosTest {};

TEST_F(Clock, SetDateAcceptsWhatDosAccepts) {
  struct Case { uint16_t y; uint8_t m, d; bool ok; } cases[] = {
      {1992, 2, 29, true}, {1993, 2, 29, false}, {1992, 2, 30, false}, {2000, 2, 29, true},
      {2099, 12, 31, true}, {2100, 1, 1, false}, {1979, 12, 31, false}, {1980, 1, 1, true},
      {1995, 13, 1, false}, {1995, 4, 31, false}, {1995, 4, 0, false},
  };
  DosDate before = dos->get_date();
  for (const auto& k : cases) {
    EXPECT_EQ(dos->set_date({k.y, k.m, k.d, 0}), k.ok) << k.y << "-" << int(k.m) << "-" << int(k.d);
    if (k.ok) {
      DosDate now = dos->get_date();
      EXPECT_EQ(now.year, k.y);
      EXPECT_EQ(now.month, k.m);
      EXPECT_EQ(now.day, k.d);
    }
  }
  ASSERT_TRUE(dos->set_date(before));
  EXPECT_EQ(dos->get_date().year, before.year);
  EXPECT_FALSE(dos->set_time({24, 0, 0, 0}));
  EXPECT_FALSE(dos->set_time({12, 60, 0, 0}));
  EXPECT_TRUE(dos->set_time({23, 59, 59, 99}));
}

TEST_F(Clock, VirtualClockOfAHeadlessRun) {
  bios::Machine m(arena);
  std::string err;
  ASSERT_TRUE(m.start_run(bios::RunOptions{}, &err)) << err;
  connect_machine(*dos, m);
  // A headless run starts on a fixed day, at the tick count it was given.
  m.clock().set_ticks(0);
  DosDate d = dos->get_date();
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.weekday, 6);  // a Saturday
  m.clock().set_ticks(uint32_t((13 * 3600 + 5 * 60) * 1193182ull / 65536 + 1));
  DosTime t = dos->get_time();
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 0);
  // A program that waits for the clock sees it move: every read is a poll.
  DosTime first = dos->get_time();
  int reads = 0;
  while (dos->get_time().second == first.second && reads < 100000) ++reads;
  EXPECT_LT(reads, 100000);
  // Setting the date moves the DOS date; the ticks go on.
  ASSERT_TRUE(dos->set_date({2005, 7, 14, 0}));
  EXPECT_EQ(dos->get_date().year, 2005);
  EXPECT_EQ(dos->get_time().hour, 13);
}

TEST(ClockWords, DateAfterDaysAndTicks) {
  DosDateTime t = date_time_after({1999, 12, 31, 0}, 1, 1573039);
  EXPECT_EQ(t.date.year, 2000);
  EXPECT_EQ(t.date.month, 1);
  EXPECT_EQ(t.date.day, 1);
  EXPECT_EQ(t.time.hour, 23);
  EXPECT_EQ(t.time.minute, 59);
  EXPECT_EQ(t.time.second, 59);
}

TEST_F(Clock, ConsoleTextGoesToTheHookOrTheVirtualScreen) {
  std::string out;
  dos->hooks().console_out = [&](const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); };
  dos->print_string("Not enough memory\r\n$ignored");
  dos->put_char('!');
  dos->write(1, "x", 1);
  EXPECT_EQ(out, "Not enough memory\r\n!x");
  auto con = dos->open("CON", OPEN_WRITE);
  dos->write(con.value, "y", 1);
  EXPECT_EQ(out.back(), 'y');
  // Interactive: teletype on the screen the terminal owner shows.
  bios::Machine m(arena);
  std::string err;
  bios::RunOptions o;
  o.interactive = true;
  ASSERT_TRUE(m.start_run(o, &err)) << err;
  connect_machine(*dos, m);
  m.screen().set_cursor(0, 0);
  dos->print_string("\r\nError283CodeMangle$");
  EXPECT_EQ(m.screen().char_at(1, 0), 'E');
  EXPECT_EQ(m.screen().char_at(1, 17), 'e');
  dos->write(2, "!", 1);  // standard error is the console too: never the terminal itself
  EXPECT_EQ(m.screen().char_at(1, 18), '!');
}

TEST(System, VersionFromTheEnvironment) {
  struct Case { const char* text; uint8_t major, minor; } cases[] = {
      {"3.3", 3, 30}, {"6.22", 6, 22}, {"2.11", 2, 11}, {"4.0", 4, 0}, {"nonsense", 5, 0}};
  for (const auto& k : cases) {
    setenv("VXR_DOS_VERSION", k.text, 1);
    DosConfig cfg = DosConfig::from_environment();
    EXPECT_EQ(cfg.dos_major, k.major) << k.text;
    EXPECT_EQ(cfg.dos_minor, k.minor) << k.text;
  }
  unsetenv("VXR_DOS_VERSION");
  mem::Arena a;
  ASSERT_EQ(a.create(mem::ArenaMode::HEADLESS), 0);
  DosConfig cfg;
  cfg.dos_major = 3;
  cfg.dos_minor = 30;
  Dos d(a, cfg);
  EXPECT_EQ(d.version(), (std::pair<uint8_t, uint8_t>{3, 30}));
  d.set_version(5, 0);
  Dos other(a, cfg);  // the run keeps one version
  EXPECT_EQ(other.version(), (std::pair<uint8_t, uint8_t>{5, 0}));
  EXPECT_EQ(other.break_flag(), 0);
  d.set_break_flag(1);
  EXPECT_EQ(other.break_flag(), 1);
}

}  // namespace
}  // namespace vxr::dos::test
