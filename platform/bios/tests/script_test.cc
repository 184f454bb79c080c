#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/bios/tests/rig.h"
#include "tests/support/temp_dir.h"

using namespace vxr::bios;

TEST(Script, TypeAndKeyGiveWords) {
  Rig r("type \"ab\"\nkey Enter");
  Keyboard& k = r->keyboard();
  EXPECT_EQ(k.read(), 0x1E61);
  EXPECT_EQ(k.read(), 0x3062);
  EXPECT_EQ(k.read(), 0x1C0D);
}

// A drain loop (read, then poll until empty) takes one single key per wait;
// an ahead group is all there at once.
TEST(Script, AheadGroupsArriveTogether) {
  Rig r("key a b\nahead c d \"e\"\nkey f");
  Keyboard& k = r->keyboard();
  auto drain = [&] {
    std::vector<KeyWord> got{k.read()};
    for (KeyWord w; k.ready(&w);) got.push_back(k.read());
    return got;
  };
  EXPECT_EQ(drain(), (std::vector<KeyWord>{0x1E61}));
  EXPECT_EQ(drain(), (std::vector<KeyWord>{0x3062}));
  EXPECT_EQ(drain(), (std::vector<KeyWord>{0x2E63, 0x2064, 0x1265}));
  EXPECT_EQ(drain(), (std::vector<KeyWord>{0x2166}));
}

// Typing A, B, Esc, X ahead of the reader is testable; and a flush (283
// empty polls) ends before the next single key appears.
TEST(Script, FlushDoesNotEatTheNextKey) {
  Rig r("key a b");
  Keyboard& k = r->keyboard();
  EXPECT_EQ(k.read(), 0x1E61);
  int empty = 0;
  while (empty < 283) k.ready() ? (k.read(), empty = 0) : ++empty;
  EXPECT_EQ(k.read(), 0x3062);
}

TEST(Script, PollsSeeKeysWithoutBlocking) {
  Rig r("key Esc");
  Keyboard& k = r->keyboard();
  int polls = 0;
  KeyWord w = 0;
  while (!k.ready(&w)) ++polls;
  EXPECT_EQ(w, KW_ESC);
  EXPECT_EQ(polls, int(SCRIPT_STEP_US / POLL_COST_US) - 1);
}

TEST(Script, WaitIsIdleTicks) {
  Rig r("key a\nwait 7\nkey b");
  Keyboard& k = r->keyboard();
  k.read();
  uint32_t t0 = r->clock().peek_ticks();
  k.read();
  EXPECT_GE(r->clock().peek_ticks() - t0, 7u);
  EXPECT_LE(r->clock().peek_ticks() - t0, 8u);
}

TEST(Script, MouseEvents) {
  Rig r("mouse 24 73\nclick 2 3 right\ndown left\nkey x\nup left");
  Mouse& m = r->mouse();
  Keyboard& k = r->keyboard();
  while (m.col() != 72) r->idle_wait();
  EXPECT_EQ(m.row(), 23);
  EXPECT_EQ(m.status().x, 72 * 8);
  while (m.presses(MOUSE_RIGHT).count == 0) r->idle_wait();
  EXPECT_EQ(m.row(), 1);
  EXPECT_EQ(m.col(), 2);
  while (!(m.buttons() & 1)) r->idle_wait();
  EXPECT_EQ(k.read(), 0x2D78);
  while (m.buttons() & 1) r->idle_wait();  // a wait for the release
  EXPECT_EQ(m.presses(MOUSE_LEFT).count, 1);
}

TEST(Script, ShiftFlags) {
  Rig r("shift ctrl alt\nkey F1\nshift\nkey F2");
  Keyboard& k = r->keyboard();
  EXPECT_EQ(k.read(), 0x3B00);
  EXPECT_EQ(k.shift_state(), SHIFT_CTRL | SHIFT_ALT);
  EXPECT_EQ(k.read(), 0x3C00);
  EXPECT_EQ(k.shift_state(), 0);
}

TEST(Script, SnapWritesTheScreen) {
  vxr::test_support::TempDir dir("vxr_snap_");
  setenv("VXR_SNAP_DIR", dir.path().c_str(), 1);
  Rig r("key a\nsnap after_a\nkey b");
  TextScreen& s = r->screen();
  r->keyboard().read();
  s.put_text(5, 0, "drawn after a", 0x1F);
  r->keyboard().read();
  unsetenv("VXR_SNAP_DIR");
  std::ifstream in(dir.file("after_a.txt"));
  std::string head, text;
  std::getline(in, head);
  EXPECT_EQ(head.rfind("vxr-screen rows=25", 0), 0u);
  for (int i = 0; i < 6; ++i) std::getline(in, text);
  EXPECT_EQ(text.substr(0, 13), "drawn after a");
}

TEST(Script, ParseErrors) {
  struct Case { const char* text; const char* error; } cases[] = {
      {"frob", "line 1: unknown command 'frob'"},
      {"key Esc\n\nkey Nope", "line 3: unknown key 'Nope'"},
      {"type abc", "line 1: type takes quoted text"},
      {"type \"abc", "line 1: unclosed quote"},
      {"type \"a\\q\"", "line 1: unknown escape \\q"},
      {"key", "line 1: no keys given"},
      {"mouse 0 5", "line 1: mouse takes a row (1-60) and a column (1-80)"},
      {"click 5 81", "line 1: click takes a row (1-60) and a column (1-80)"},
      {"click 5 5 middle", "line 1: button 'middle' is not left or right"},
      {"wait x", "line 1: wait takes a number of ticks"},
      {"snap ../x", "line 1: snap takes one name of letters, digits, '_', '-' and '.'"},
      {"shift hyper", "line 1: unknown shift flag 'hyper'"},
      {"ahead a b c d e f g h i j k l m n o p", "line 1: an ahead group holds at most 15 keys (the BIOS buffer)"},
      {"pickdir", "line 1: pickdir takes one path of at most 127 bytes"},
      {"pickdir C:\\A C:\\B", "line 1: pickdir takes one path of at most 127 bytes"},
      {"pickdir \"\"", "line 1: pickdir takes one path of at most 127 bytes"},
      {"pickdir \"\xE2\x82\xAC\"", "line 1: a character in the path has no code page 437 form"},
      {"hostcmd", "line 1: hostcmd takes one of: stop"},
      {"hostcmd halt", "line 1: hostcmd takes one of: stop"},
      {"hostcmd stop now", "line 1: hostcmd takes one of: stop"},
      {"insert A", "line 1: insert takes a drive letter and a disk (an image file or a directory)"},
      {"insert AB x.img", "line 1: insert takes a drive letter and a disk (an image file or a directory)"},
      {"insert 1 x.img", "line 1: insert takes a drive letter and a disk (an image file or a directory)"},
      {"eject", "line 1: eject takes a drive letter"},
      {"eject A x.img", "line 1: eject takes a drive letter"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptEvent> ev;
    std::string err;
    EXPECT_FALSE(parse_script(c.text, &ev, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
  }
}

// Statements may follow each other on a line without ';': each ends at the
// next statement word that cannot be one of its own words.
TEST(Script, StatementsShareALine) {
  auto summary = [](const std::vector<ScriptEvent>& ev) {
    std::string s;
    char buf[48];
    for (const auto& e : ev) {
      switch (e.op) {
        case ScriptOp::KEY: std::snprintf(buf, sizeof buf, "key %04X", e.value); break;
        case ScriptOp::AHEAD: std::snprintf(buf, sizeof buf, "ahead %zu", e.keys.size()); break;
        case ScriptOp::MOVE: std::snprintf(buf, sizeof buf, "move %d,%d", e.row, e.col); break;
        case ScriptOp::DOWN: std::snprintf(buf, sizeof buf, "down %d", e.button); break;
        case ScriptOp::UP: std::snprintf(buf, sizeof buf, "up %d", e.button); break;
        case ScriptOp::SHIFT: std::snprintf(buf, sizeof buf, "shift %02X", e.value); break;
        case ScriptOp::WAIT: std::snprintf(buf, sizeof buf, "wait %u", e.value); break;
        case ScriptOp::SNAP: std::snprintf(buf, sizeof buf, "snap %s", e.name.c_str()); break;
        case ScriptOp::PICKDIR: std::snprintf(buf, sizeof buf, "pickdir %s", e.name.c_str()); break;
        case ScriptOp::HOSTCMD: std::snprintf(buf, sizeof buf, "hostcmd %04X", e.value); break;
        case ScriptOp::MEDIA: std::snprintf(buf, sizeof buf, "media %c %s", 'A' + e.row, e.name.c_str()); break;
      }
      s += (s.empty() ? "" : "; ") + std::string(buf);
    }
    return s;
  };
  struct Case {
    const char* text;
    const char* gives;
  } cases[] = {
      {"snap pic key Esc", "snap pic; key 011B"},
      {"key F1 Enter wait 3 snap a", "key 3B00; key 1C0D; wait 3; snap a"},
      {"type \"x\" key Esc ahead a b type \"y\"", "key 2D78; key 011B; ahead 2; key 1579"},
      {"mouse 3 4 click 5 6 right down up left", "move 2,3; move 4,5; down 1; up 1; down 0; up 0"},
      {"click 1 2 key a", "move 0,1; down 0; up 0; key 1E61"},
      {"shift shift ctrl key a shift type \"b\"", "shift 06; key 1E61; shift 00; key 3062"},
      {"pickdir C:\\OUT hostcmd stop snap key", "pickdir C:\\OUT; hostcmd FFFF; snap key"},
      {"insert b: disk2.img eject A snap x; key Esc\ninsert A d", "media B disk2.img; media A ; snap x; key 011B; media A d"},
      // Arrow keys in a key list; a button's up needs its own statement there.
      {"key Esc up Down; up", "key 011B; key 4800; key 5000; up 0"},
      {"snap a; key Esc wait 1\nkey b # snap c", "snap a; key 011B; wait 1; key 3062"},
  };
  for (const auto& c : cases) {
    std::vector<ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(parse_script(c.text, &ev, &err)) << c.text << ": " << err;
    EXPECT_EQ(summary(ev), c.gives) << c.text;
  }
  // Errors stay errors, on their line.
  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {
      {"snap pic key", "line 1: no keys given"},
      {"key a\nwait key Esc", "line 2: wait takes a number of ticks"},
      {"mouse 1 2 3 key a", "line 1: too many words"},
      {"key Esc frob", "line 1: unknown key 'frob'"},
      {"snap pic frob", "line 1: snap takes one name of letters, digits, '_', '-' and '.'"},
      {"type \"a\" b", "line 1: type takes quoted text"},
  };
  for (const auto& b : bad) {
    std::vector<ScriptEvent> ev;
    std::string err;
    EXPECT_FALSE(parse_script(b.text, &ev, &err)) << b.text;
    EXPECT_EQ(err, b.error) << b.text;
  }
  // No key name is a statement word, but for the arrows' up and down and Insert.
  for (const char* word :
       {"type", "key", "ahead", "mouse", "click", "shift", "wait", "snap", "pickdir", "hostcmd", "eject"}) {
    KeyWord k;
    EXPECT_FALSE(parse_key_name(word, &k)) << word;
  }
}

TEST(Script, CommentsSeparatorsAndEscapes) {
  std::vector<ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(parse_script("# a comment\nkey Esc  # trailing\ntype \"#;\\\"\\x82é\"; key F1\n\n", &ev, &err)) << err;
  std::vector<uint32_t> words;
  for (const auto& e : ev) words.push_back(e.value);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x011B, 0x0423, 0x273B, 0x2822, 0x0082, 0x0082, 0x3B00}));
}

// The host's command poll answers FFFFh once, when the event is due; the
// script goes on a step after it applied, polled or not.
TEST(Script, HostCommandStopAnswersOnce) {
  Rig r("hostcmd stop\nkey a");
  int polls = 0;
  uint16_t v = 0;
  while ((v = r->take_host_command()) == 0 && polls < 10000) ++polls;
  EXPECT_EQ(v, HOST_COMMAND_STOP);
  EXPECT_EQ(polls, 399);  // 20 ms at 50 us a poll
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(r->take_host_command(), 0) << i;
  EXPECT_EQ(r->keyboard().read(), 0x1E61);
}

// A pickdir answers the question when it is the next event or already
// applied; anything else before it is no answer, and each answers once.
TEST(Script, PickdirAnswersTheHostsQuestion) {
  Rig r(R"(key F5
pickdir C:\OUT
key Enter
pickdir "C:\\MY DIR\\\x82TÉ"
wait 5
key Esc)");
  std::string path;
  EXPECT_FALSE(r->take_pick_directory(&path));  // F5 comes first
  EXPECT_EQ(r->keyboard().read(), 0x3F00);
  ASSERT_TRUE(r->take_pick_directory(&path));   // asked right after F5: the clock moves on to it
  EXPECT_EQ(path, "C:\\OUT");
  EXPECT_FALSE(r->take_pick_directory(&path));  // once; Enter is next
  EXPECT_EQ(r->keyboard().read(), 0x1C0D);
  // Applied while the program waited for something else: kept for the question.
  for (int i = 0; i < 1000; ++i) r->poll();
  ASSERT_TRUE(r->take_pick_directory(&path));
  EXPECT_EQ(path, "C:\\MY DIR\\\x82T\x90");  // code page 437 bytes
  EXPECT_FALSE(r->take_pick_directory(&path));  // a wait is no answer
  EXPECT_EQ(r->keyboard().read(), 0x011B);
}
