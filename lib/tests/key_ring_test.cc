/*
 * Checks the path of a key from the scripted keyboard and mouse through the key ring to the caller
 * of KeyInput. The ring is first tested alone for its limit and its treatment of Esc and of
 * prefixed keys. The rest runs on a headless host and covers the help hand-off, clicks on command
 * line zones, the abort test, yes/no questions and flushing. Script timing matters: some tests
 * wait until a key has arrived before they act on it.
 */
#include "lib/key_ring.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"
#include "lib/command_line.h"
#include "lib/script_image.h"
#include "lib/trap_frame.h"
#include "platform/bios/keys.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

// The member order is the order of construction: source needs the rig's keyboard, and keys needs
// the rig, the source and the configuration. The beep byte is set after keys is built, so KeyInput
// must see later changes to the record.
struct KeysRig {
  HostRig rig;
  BiosKeySource source;
  ConfigurationRecord config;
  KeyInput keys;
  explicit KeysRig(const std::string& script, bool beep = false)
      : rig(25, script), source(rig.m->keyboard()), config(factory_configuration_record()),
        keys(*rig.host, source, &rig.m->speaker(), config) {
    config.set_byte(CFG_ERROR_BEEP, beep ? 1 : 0);
  }
};

}  // namespace

TEST(KeyRing, PushRules) {
  KeyRing r;
  // The low byte E0h is cleared on the way in, so 48E0h is read back as 4800h.
  r.push_key(0x48E0);  // a grey key's E0h prefix
  r.push_key(0x0000);  // 0000h is Esc, which empties the ring first
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.pop_key(), bios::KW_ESC);
  r.push_key(0x48E0);
  EXPECT_EQ(r.peek_key(), 0x4800);
  r.reset_keys();
  // The low bytes run from 00h to 40h, so none of these keys is changed as a prefixed one.
  for (int i = 0; i < 65; ++i) r.push_key(uint16_t(0x0200 + i));
  EXPECT_EQ(r.count, 64);  // the 65th is lost
  for (int i = 0; i < 64; ++i) EXPECT_EQ(r.pop_key(), 0x0200 + i);
  // An empty ring gives 0, which cannot be mistaken for Esc because a pushed 0000h is stored as
  // KW_ESC.
  EXPECT_EQ(r.pop_key(), 0);
  // The positions wrap.
  for (int i = 0; i < 10; ++i) r.push_key(0x1E61);
  EXPECT_EQ(r.count, 10);
}

TEST(KeyInput, TypeAheadBeforeEscIsDropped) {
  KeysRig k("ahead \"A\" \"B\" Esc \"X\"");
  EXPECT_EQ(k.keys.get_key(), bios::KW_ESC);
  EXPECT_EQ(k.keys.get_key() & 0xFF, 'X');
}

TEST(KeyInput, F1GoesToHelpOnlyWithAContext) {
  KeysRig k("key F1 F1");
  EXPECT_EQ(k.keys.get_key(), bios::KW_F1);
  uint16_t asked = 0;
  k.keys.set_help_handoff([&](uint16_t t) { asked = t; });
  k.keys.help_context = 0x3144;
  // Help took the key, so the caller gets 0 and has to treat it as no key.
  EXPECT_EQ(k.keys.get_key(), 0);
  EXPECT_EQ(asked, 0x3144);
}

TEST(KeyInput, ZoneClicksBecomeKeys) {
  ScriptBuilder b;
  b.label("zones").zones({{2, 1, 10, ZONE_KEY_CLEAR_ENTER}, {2, 11, 20, ZONE_KEY_HISTORY}, {2, 21, 30, 0x1234}});
  ScriptImage img = b.build();
  // Columns 5, 15 and 25 fall in the three zones in turn; the click at 3 3 misses them.
  KeysRig k("click 25 5 wait 2 click 25 15 wait 2 click 25 25 wait 2 click 3 3 wait 2 key Enter");
  CommandLine cl(*k.rig.host);
  cl.swap_hot_zones(img.at("zones"));
  k.keys.set_command_line(&cl);
  k.keys.command_zones_on();
  // F003h: Ctrl+Backspace goes into the ring ahead of the Enter the click gives.
  EXPECT_EQ(k.keys.get_key(), bios::KW_CTRL_BACKSPACE);
  EXPECT_EQ(k.keys.get_key(), bios::KW_ENTER);
  // The history zone's code is turned into Up, while a plain key value such as 1234h comes through
  // unchanged.
  EXPECT_EQ(k.keys.get_key(), bios::KW_UP);
  EXPECT_EQ(k.keys.get_key(), 0x1234);
  // A click outside the zones gives nothing; the next key comes.
  EXPECT_EQ(k.keys.get_key(), bios::KW_ENTER);
}

TEST(KeyInput, EscTestsAndUserAbort) {
  KeysRig k("type \"a\"; key Esc; down left; wait 2; up left");
  // The test looks at the next key without taking it, so 'a' is still there for get_key.
  EXPECT_FALSE(k.keys.poll_escape());  // 'a' waits first
  EXPECT_EQ(k.keys.get_key() & 0xFF, 'a');
  // The abort check must not run before Esc has arrived, or it would return normally and nothing
  // would be abandoned.
  while (!k.keys.key_waiting()) {
  }
  TrapFrames frames;
  bool abandoned = !run_trapped(
      frames, trap_abandon, [&] { k.keys.check_user_abort(frames); }, [](uint16_t) {});
  EXPECT_TRUE(abandoned);
  // A press outside any zone counts as Esc.
  bool esc = false;
  // The bound makes a press that is not noticed fail the test instead of hanging it.
  for (int i = 0; i < 2000 && !esc; ++i) esc = k.keys.poll_escape();
  EXPECT_TRUE(esc);
}

TEST(KeyInput, YesNoAndTheBeepOption) {
  // Enter takes the default, y and n override it, and x is a wrong key: the question stays open,
  // with a beep if the option is on.
  struct Case {
    const char* script;
    bool beep_option, default_yes;
    YesNo answer;
    uint32_t beeps;
  } cases[] = {
      {"key Enter", false, true, YesNo::YES, 0},
      {"key Enter", false, false, YesNo::NO, 0},
      {"type \"x\" type \"y\"", false, false, YesNo::YES, 0},
      {"type \"x\" type \"n\"", true, true, YesNo::NO, 1},
      {"type \"x\" key Esc", true, true, YesNo::CANCELLED, 1},
  };
  for (const Case& c : cases) {
    KeysRig k(c.script, c.beep_option);
    // The speaker's count is cumulative, so the difference is compared.
    uint32_t before = k.rig.m->speaker().beeps();
    YesNo a = c.default_yes ? k.keys.ask_yes_no_default_yes() : k.keys.ask_yes_no_default_no();
    EXPECT_EQ(a, c.answer) << c.script;
    EXPECT_EQ(k.rig.m->speaker().beeps() - before, c.beeps) << c.script;
    EXPECT_FALSE(k.rig.m->speaker().on());  // the speaker is off again
  }
}

TEST(KeyInput, FlushEmptiesEverything) {
  KeysRig k("ahead \"a\" \"b\" \"c\"; key \"d\"");
  // Without this wait the flush could run before the typed-ahead keys are there and would have
  // nothing to drop.
  while (!k.keys.key_waiting()) {
  }
  k.keys.flush_keys();
  EXPECT_EQ(k.keys.ring().count, 0);
  // The key after the flush is read as usual.
  EXPECT_EQ(k.keys.get_key() & 0xFF, 'd');
}
