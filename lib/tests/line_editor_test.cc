#include "lib/line_editor.h"

#include <gtest/gtest.h>

#include "host/tests/host_rig.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

namespace {

struct EditRig {
  HostRig rig;
  BiosKeySource source;
  ConfigurationRecord config;
  KeyInput keys;
  std::vector<uint8_t> block = std::vector<uint8_t>(HISTORY_BLOCK_SIZE, 0);
  History history{block};
  LineEditor editor{keys, &history};
  explicit EditRig(const std::string& script)
      : rig(25, script), source(rig.m->keyboard()), config(factory_configuration_record()),
        keys(*rig.host, source, &rig.m->speaker(), config) {
    config.set_byte(CFG_ERROR_BEEP, 1);
  }
  // Edits at row 24, column 21; returns the line, or "<cancelled>".
  std::string edit(uint16_t max, uint16_t width, std::string_view key = "", std::string start = "") {
    rig.host->host_goto(24, 21);
    std::vector<char> buf(300, 0);
    std::copy(start.begin(), start.end(), buf.begin());
    bool cancelled = editor.edit_line(buf, max, width, key, {}, !start.empty());
    return cancelled ? "<cancelled>" : std::string(buf.data());
  }
  uint32_t beeps() { return rig.m->speaker().beeps(); }
};

}  // namespace

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* script;
    const char* start;
    const char* result;
  } cases[] = {
      {"type \"abc\" key Enter", "", "abc"},
      {"type \"abc\" key Home Backspace Enter", "", "bc"},  // Backspace on the first character deletes it
      {"type \"abc\" key Left Backspace Enter", "", "ac"},
      {"type \"abc\" key Home Ins; type \"X\"; key Ins Enter", "", "Xbc"},
      {"type \"abc\" key Home; type \"X\"; key Enter", "", "Xabc"},
      {"type \"ab\" key Ctrl+S Ctrl+S Del Ctrl+D; type \"Z\"; key Enter", "", "bZ"},
      {"key End Ctrl+Backspace; type \"q\"; key Enter", "old", "q"},
      {"key End; type \"!\"; key Enter", "old", "old!"},
      {"type \"abc\" key Esc", "", "<cancelled>"},
  };
  for (const Case& c : cases) {
    EditRig e(c.script);
    EXPECT_EQ(e.edit(255, 20, "", c.start), c.result) << c.script;
  }
}

TEST(LineEditor, LongTextScrollsInsideTheField) {
  EditRig e("type \"abcdefghijklmnopqrstuvwxyz0123\" snap x key Enter");
  e.rig.host->host_goto(24, 21);
  std::vector<char> buf(64, 0);
  bool shown_checked = false;
  EditKeyHook hook = [&]() -> std::optional<uint16_t> {
    uint16_t k = e.keys.get_key();
    if (k == bios::KW_ENTER) {
      // 30 characters in 20 columns: the last 19 show, the cursor after them.
      EXPECT_EQ(e.rig.row_text(24).substr(20, 20), "lmnopqrstuvwxyz0123 ");
      EXPECT_EQ(e.rig.host->host_read_cursor(), (24 << 8) | 40);
      shown_checked = true;
    }
    return k;
  };
  EXPECT_FALSE(e.editor.edit_line(buf, 255, 20, "", hook));
  EXPECT_TRUE(shown_checked);
  EXPECT_EQ(std::string(buf.data()), "abcdefghijklmnopqrstuvwxyz0123");
}

TEST(LineEditor, MaximumIsCappedAt255) {
  std::string script = "type \"" + std::string(256, 'k') + "\" wait 10 key Enter";
  EditRig e(script);
  uint32_t before = e.beeps();
  EXPECT_EQ(e.edit(300, 40), std::string(255, 'k'));
  EXPECT_GE(e.beeps() - before, 1u);  // the first key past the end
}

TEST(LineEditor, HookCarryEndsAtOnce) {
  EditRig e("");
  e.rig.host->host_goto(24, 21);
  std::vector<char> buf = {'k', 0};
  EXPECT_TRUE(e.editor.edit_line(buf, 10, 10, "", [] { return std::optional<uint16_t>(); }, true));
  EXPECT_EQ(buf[0], 'k');
}

TEST(LineEditor, RecallAndTheListWindow) {
  EditRig e("key F3 Enter; key Up Up Enter Enter; key Down Up Del Esc Esc; key Up Ins Esc Esc");
  for (const char* t : {"one", "two", "three"}) e.history.history_add(t, "fs=");
  EXPECT_EQ(e.edit(255, 20, "fs="), "three");  // F3: the newest
  EXPECT_EQ(e.edit(255, 20, "fs="), "two");    // the window opens on the newest, Up is the one before
  EXPECT_EQ(e.edit(255, 20, "fs="), "<cancelled>");
  // Del took "three" (Down wraps to the first slot, Up back to the last).
  EXPECT_EQ(e.history.list("fs=").size(), 2u);
  EXPECT_EQ(e.edit(255, 20, "fs="), "<cancelled>");
  EXPECT_TRUE(e.history.list("fs=").back().locked);
  // The screen under the window is back.
  EXPECT_EQ(e.rig.row_text(5).substr(0, 10), std::string(10, ' '));
}

// A click in the list window picks the slot; the release over it chooses
// only when the host's mouse information says so (20h AH = FFh).
TEST(LineEditor, ListWindowClickConfirmsOnlyWhenTheHostSaysSo) {
  struct Case {
    uint8_t ah;
    const char* script;
    const char* line;
  } cases[] = {
      {0xFF, "key Up; click 20 25; wait 1; key Enter", "two"},  // chosen: Enter accepts the field
      {0x00, "key Up; click 20 25; wait 1; key Esc; key Enter", ""},  // not chosen: Esc closes the window
      {0x00, "key Up; click 20 25; wait 1; key Enter; key Enter", "two"},  // the click moved to it
  };
  for (const Case& c : cases) {
    EditRig e(c.script);
    e.rig.host->state().header().mouse_info_ah = c.ah;
    for (const char* t : {"one", "two", "three"}) e.history.history_add(t, "fs=");
    EXPECT_EQ(e.edit(255, 20, "fs="), c.line) << c.script;
  }
}

TEST(LineEditor, LockedEntriesAreLimitedAndKept) {
  EditRig e("key Up Ins Esc Esc; key Up Up Del Esc Esc");
  for (int i = 0; i < 15; ++i) e.history.history_add("t" + std::to_string(i), "fs=");
  auto l = e.history.list("fs=");
  for (int i = 0; i < 14; ++i) e.history.set_locked(l[size_t(i)].offset, true);
  uint32_t before = e.beeps();
  EXPECT_EQ(e.edit(255, 20, "fs="), "<cancelled>");  // Ins on the 15th: 14 are locked
  EXPECT_EQ(e.beeps() - before, 1u);
  EXPECT_FALSE(e.history.list("fs=").back().locked);
  EXPECT_EQ(e.edit(255, 20, "fs="), "<cancelled>");  // Del on a locked one beeps too
  EXPECT_EQ(e.history.list("fs=").size(), 15u);
}

TEST(LineEditor, AcceptedLineGoesToItsList) {
  EditRig e("type \"*.DOC\" key Enter; type \"secret\" key Enter");
  EXPECT_EQ(e.edit(255, 20, "fs="), "*.DOC");
  e.editor.history_add_edit_line();
  EXPECT_EQ(*e.history.history_newest("fs="), "*.DOC");
  // A password: blanks on the screen, nothing in any list.
  e.editor.secret = true;
  EXPECT_EQ(e.edit(32, 20, "fs="), "secret");
  e.editor.history_add_edit_line();
  EXPECT_EQ(e.rig.row_text(24).substr(20, 20), std::string(20, ' '));
  EXPECT_EQ(e.history.list("fs=").size(), 1u);
}

TEST(LineEditor, FieldFormEndsOnUpAndDown) {
  EditRig e("type \"ab\" key Up; key Down; key Esc");
  e.rig.host->host_goto(5, 5);
  std::vector<char> buf(40, 0);
  EXPECT_EQ(e.editor.edit_field(buf, 30, 10, true), FIELD_UP);
  EXPECT_EQ(std::string(buf.data()), "");  // only Enter copies the line back
  EXPECT_EQ(e.editor.edit_field(buf, 30, 10, true), FIELD_DOWN);
  EXPECT_EQ(e.editor.edit_field(buf, 30, 10, false), FIELD_ESC);
}
