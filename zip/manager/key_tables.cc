/*
 * Maps key words, with the scan code in the high byte and the ASCII code in the low one, to
 * commands, and builds the hint lines for them. apply_sticky_modifier can change a key before
 * find_key_command searches the tree or the file table for it. choose_hint_line names the line for
 * the screen and modifier, and hint_script and hint_zones fetch its text and hot zones from one
 * shared image. Zones carry key words of the same form, so text, zones and tables have to change
 * together.
 */
#include "zip/manager/key_tables.h"

#include <array>
#include <string>

#include "platform/bios/keys.h"

namespace vxr::zip {

namespace {

using C = ZipCommand;

// Help "11" unless the row says otherwise.
constexpr KeyTableRecord TREE_KEYS[] = {
    {0, 0x3B, C::CONTEXT_HELP, {'1', '1'}, 0, 0},     {0, 0x0F, C::SIBLING, {'1', '1'}, 0, 0},
    {0, 0x3F, C::FOLD_LEVELS, {'1', '1'}, 0, 0},      {0, 0x40, C::FOLD_BRANCH, {'1', '1'}, 0, 0},
    {0, 0x48, C::TREE_UP, {'1', '1'}, 0, 0},          {0, 0x50, C::TREE_DOWN, {'1', '1'}, 0, 0},
    {0, 0x39, C::TREE_DOWN, {'1', '1'}, 0, 0},        {0, 0x4B, C::TREE_PARENT, {'1', '1'}, 0, 0},
    {0, 0x4D, C::TREE_CHILD, {'1', '1'}, 0, 0},       {0, 0x47, C::TREE_HOME, {'1', '1'}, 0, 0},
    {0, 0x4F, C::TREE_END, {'1', '1'}, 0, 0},         {0, 0x49, C::TREE_PAGE_UP, {'1', '1'}, 0, 0},
    {0, 0x51, C::TREE_PAGE_DOWN, {'1', '1'}, 0, 0},   {0, 0x1C, C::TREE_ENTER, {'1', '1'}, 0, 0},
    {0, 0x44, C::MENU_BAR, {'1', '1'}, 1, 0},         {'f', 'F', C::FILESPEC, {'A', '5'}, 1, 1},
    {'q', 'Q', C::QUIT, {'C', '3'}, 1, 1},            {0, 0x01, C::ESCAPE, {'C', '3'}, 1, 1},
    {'s', 'S', C::SHOWALL, {'1', '1'}, 0, 0},         {'b', 'B', C::BRANCH, {'1', '1'}, 0, 0},
    {'t', 'T', C::TAG_DIRECTORY, {'1', '1'}, 1, 0},   {'u', 'U', C::UNTAG_DIRECTORY, {'1', '1'}, 1, 0},
    {'p', 'P', C::PRINT, {'1', '1'}, 1, 1},           {0x13, 0, C::ALL_TAGGED, {'1', '1'}, 0, 0},
    {0x02, 0, C::BRANCH_TAGGED, {'1', '1'}, 0, 0},    {0x14, 0, C::TAG_ARCHIVE, {'1', '1'}, 1, 0},
    {0x15, 0, C::UNTAG_ARCHIVE, {'1', '1'}, 1, 0},    {0, 0x21, C::FILE_COLUMNS, {'1', '1'}, 0, 0},
    {0, 0x1F, C::SORT_CRITERIA, {'C', '9'}, 1, 1},    {0, 0x26, C::LOG_MORE, {'1', '1'}, 1, 1},
};

constexpr uint8_t L = KIND_NEEDS_LIST;
// A row whose first byte is 0 names a scan code in the second. Otherwise the first is an ASCII
// code and the second its other case, or 0 for a control code. The search takes the first row that
// fits. Extraction has two keys in each form: e and c, 05h and 03h (Ctrl+E and Ctrl+C), and scan
// codes 12h and 2Eh (Alt+E and Alt+C).
constexpr KeyTableRecord FILE_KEYS[] = {
    {0, 0x3B, C::CONTEXT_HELP, {'1', '1'}, 0, 0},      {0, 0x48, C::FILE_UP, {'1', '1'}, L, 0},
    {0, 0x50, C::FILE_DOWN, {'1', '1'}, L, 0},         {0, 0x39, C::FILE_DOWN, {'1', '1'}, L, 0},
    {0, 0x4B, C::FILE_LEFT, {'1', '1'}, L, 0},         {0, 0x4D, C::FILE_RIGHT, {'1', '1'}, L, 0},
    {0, 0x49, C::FILE_PAGE_UP, {'1', '1'}, L, 0},      {0, 0x51, C::FILE_PAGE_DOWN, {'1', '1'}, L, 0},
    {0, 0x47, C::FILE_HOME, {'1', '1'}, L, 0},         {0, 0x4F, C::FILE_END, {'1', '1'}, L, 0},
    {0, 0x0E, C::BACK_TO_TREE, {'1', '1'}, 0, 0},      {0, 0x0E, C::BACK_TO_TREE, {'1', '1'}, 0, 0},
    {0, 0x1C, C::FILE_ENTER, {'1', '1'}, 0, 0},        {0, 0x44, C::MENU_BAR, {'1', '1'}, 1, 0},
    {'v', 'V', C::VIEW, {0, 0}, L | 1, 1},             {'p', 'P', C::PRINT, {'1', '1'}, 1, 1},
    {'d', 'D', C::DELETE, {'1', '1'}, L | 1, 1},       {'e', 'E', C::EXTRACT, {'7', '6'}, L | 1, 1},
    {'c', 'C', C::EXTRACT, {'7', '6'}, L | 1, 1},      {'f', 'F', C::FILESPEC, {'A', '5'}, 1, 1},
    {'q', 'Q', C::QUIT, {'C', '3'}, 1, 1},             {0, 0x01, C::ESCAPE, {'C', '3'}, 1, 1},
    {'t', 'T', C::TAG_FILE, {'1', '1'}, L, 0},         {'u', 'U', C::UNTAG_FILE, {'1', '1'}, L, 0},
    {'i', 'I', C::INVERT_FILE, {'1', '1'}, L | 1, 0},  {0x04, 0, C::DELETE_TAGGED, {'1', '1'}, L | 2, 1},
    {0x05, 0, C::EXTRACT_TAGGED, {'7', '6'}, L | 2, 1}, {0x03, 0, C::EXTRACT_TAGGED, {'7', '6'}, L | 2, 1},
    {0x14, 0, C::TAG_WINDOW, {'1', '1'}, L, 0},        {0x15, 0, C::UNTAG_WINDOW, {'1', '1'}, L, 0},
    {0x09, 0, C::INVERT_WINDOW, {'1', '1'}, L, 0},     {0x02, 0, C::ALT_LIST_VIEW, {'1', '1'}, L | 1, 1},
    {0x16, 0, C::ALT_LIST_VIEW, {'1', '1'}, L | 1, 1}, {0, 0x12, C::EXTRACT_PATHS, {'7', '6'}, L | 3, 1},
    {0, 0x2E, C::EXTRACT_PATHS, {'7', '6'}, L | 3, 1}, {0, 0x21, C::FILE_COLUMNS, {'1', '1'}, L, 0},
    {0, 0x1F, C::SORT_CRITERIA, {'C', '9'}, L | 1, 1}, {0, 0x26, C::LOG_MORE, {'1', '1'}, L | 1, 1},
    {0, 0x2F, C::LIST_VIEW, {'1', '1'}, L | 1, 1},
};

// Pairs of ASCII code and scan code looked up by the scan code alone.
constexpr std::array<std::pair<uint8_t, uint8_t>, 16> KEYPAD_NORMALISATION = {{
    {'0', 0x52}, {'1', 0x4F}, {'2', 0x50}, {'3', 0x51}, {'4', 0x4B}, {'6', 0x4D}, {'7', 0x47}, {'8', 0x48},
    {'9', 0x49}, {' ', 0x39}, {0x08, 0x0E}, {0x7F, 0x0E}, {0x09, 0x0F}, {0x0A, 0x1C}, {0x0D, 0x1C}, {0x1B, 0x01},
}};

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::span<const KeyTableRecord> tree_key_table() { return TREE_KEYS; }
std::span<const KeyTableRecord> file_key_table() { return FILE_KEYS; }

// Both bytes have to agree, which tells keys with the same character apart. Keypad 8 arrives as
// 4838h and becomes 4800h, the Up key, while the 8 of the top row is 0938h and stays a character.
// In the same way Tab, 0F09h, becomes 0F00h for SIBLING, but Ctrl+I, 1709h, keeps its 09h for
// INVERT_WINDOW.
uint16_t normalise_keypad(uint16_t key) {
  for (auto [ascii, scan] : KEYPAD_NORMALISATION)
    if ((key & 0xFF) == ascii && (key >> 8) == scan) return uint16_t(key & 0xFF00);
  return key;
}

const KeyTableRecord* find_key_command(std::span<const KeyTableRecord> table, uint16_t key) {
  if (key == 0) return nullptr;
  key = normalise_keypad(key);
  uint8_t ascii = uint8_t(key), scan = uint8_t(key >> 8);
  for (const KeyTableRecord& r : table) {
    // A nonzero character is compared alone; with character 0 the scan code decides. The key_first
    // test below keeps scan codes from being read as letters: 44h is F10 in the MENU_BAR row but
    // also the letter D. The ascii test there keeps an unlisted key without a character from
    // matching the 0 in rows such as {0x13, 0}.
    if (ascii == r.key_first) {
      if (ascii != 0 || scan == r.key_second) return &r;
    } else if (ascii != 0 && r.key_first != 0 && ascii == r.key_second) {
      return &r;
    }
  }
  return nullptr;
}

// Rewrites a key as if the modifier were held. For e, 1265h, Ctrl gives 1205h and Alt gives 1200h,
// the forms the tables list. A letter without a scan code would become 0 under Alt, which
// find_key_command takes for no key.
uint16_t apply_sticky_modifier(uint16_t key, uint8_t modifier) {
  uint8_t ascii = uint8_t(key), scan = uint8_t(key >> 8);
  if (modifier == MODIFIER_CTRL && is_letter(ascii)) return uint16_t((scan << 8) | ((ascii & 0x1F)));
  if (modifier == MODIFIER_ALT) {
    if (is_letter(ascii)) return uint16_t(scan << 8);
    // F1 to F10 have scan codes 3Bh to 44h and with Alt 68h to 71h, hence the step of 2Dh.
    if (ascii == 0 && scan >= 0x3B && scan <= 0x44) return uint16_t((scan + 0x2D) << 8);
  }
  return key;
}

// Steps from none to Ctrl to Alt and back to none. If one of the low four bits of shift_state is
// set, which in the BIOS flags are the two Shift keys, Ctrl and Alt, the result is none.
uint8_t cycle_modifier(uint8_t modifier, uint8_t shift_state) {
  uint8_t next = modifier == MODIFIER_NONE ? MODIFIER_CTRL : modifier == MODIFIER_CTRL ? MODIFIER_ALT : MODIFIER_NONE;
  if (next != MODIFIER_NONE && (shift_state & 0x0F)) next = MODIFIER_NONE;
  return next;
}

// Both bits together are tested first, since the Ctrl test below would otherwise take them.
// has_paths makes no difference on the tree screen, and fully_logged counts only in the Alt lines.
HintLine choose_hint_line(bool tree_screen, uint8_t modifier, bool has_paths, bool fully_logged) {
  if ((modifier & (MODIFIER_CTRL | MODIFIER_ALT)) == (MODIFIER_CTRL | MODIFIER_ALT)) return HintLine::ABOUT;
  if (tree_screen) {
    if (modifier & MODIFIER_CTRL) return HintLine::CTRL_DIR;
    if (modifier & MODIFIER_ALT) return fully_logged ? HintLine::ALT_DIR_AGAIN : HintLine::ALT_DIR_MORE;
    return HintLine::ZIP_DIR;
  }
  if (modifier & MODIFIER_CTRL) return HintLine::CTRL_FILE;
  if (modifier & MODIFIER_ALT) {
    if (has_paths) return fully_logged ? HintLine::ALT_FILE_PATHS_AGAIN : HintLine::ALT_FILE_PATHS_MORE;
    return fully_logged ? HintLine::ALT_FILE_AGAIN : HintLine::ALT_FILE_MORE;
  }
  return has_paths ? HintLine::ZIP_FILE : HintLine::ZIP_FILE_NO_PATHS;
}

namespace {

using lib::HotZoneSpec;
using lib::ScriptBuilder;

constexpr uint16_t K_ENTER = bios::KW_ENTER, K_ESC = bios::KW_ESC, K_F1 = 0x3B00, K_F10 = 0x4400;
// These words leave out what find_key_command does not need: a letter or control code has no scan
// code, an Alt key no character. ctrl('b') is 62h & 1Fh, or 02h.
constexpr uint16_t alt(uint8_t scan) { return uint16_t(scan << 8); }
constexpr uint16_t ctrl(char c) { return uint16_t(c & 0x1F); }
constexpr uint16_t plain(char c) { return uint16_t(uint8_t(c)); }

// One command: its hot letter, then the rest of its word.
struct Item {
  char hot;
  const char* rest;
};

// The caller works out blanks so that the row is exactly 80 columns. For ZIP DIR the title takes
// 10 and the commands 44, which leaves 26.
void first_line(ScriptBuilder& b, const char* title, std::initializer_list<Item> items, uint8_t blanks) {
  b.label_color().text(title).key_color();
  for (const Item& i : items) b.hot(i.hot).text(i.rest);
  b.blanks(blanks);
}

void commands_line(ScriptBuilder& b) { b.label_color().text("COMMANDS").blanks(72); }

// The 38 blanks fit an enter_word of 5 characters and an esc_word of 8, which fill 80 columns and
// put F10, F1 and ESC in columns 47, 61 and 70. Other lengths would move them away from their
// zones.
void general_line(ScriptBuilder& b, const char* enter_word, const char* esc_word) {
  b.label_color().text("\x11\xC4\xD9").key_color().text(enter_word).blanks(38);
  b.label_color().text("F10").key_color().text(" commands  ");
  b.label_color().text("F1").key_color().text(" help  ");
  b.label_color().text("ESC").key_color().text(esc_word);
}

std::string name_of(HintLine l, const char* kind) { return std::string(kind) + ":" + std::to_string(int(l)); }

lib::ScriptImage build_hint_lines() {
  ScriptBuilder b;
  auto line = [&](HintLine l) { b.label(name_of(l, "script")).go(1, 0xFD); };
  line(HintLine::ZIP_DIR);
  first_line(b, "ZIP DIR   ", {{'B', "ranch  "}, {'F', "ilespec  "}, {'P', "rint  "}, {'S', "howall  "}, {'T', "ag  "}, {'U', "ntag"}}, 26);
  commands_line(b);
  general_line(b, " file", " exit   ");
  b.end();
  line(HintLine::CTRL_DIR);
  first_line(b, "CTRL DIR  ", {{'B', "ranch  "}, {'S', "howall tagged  "}, {'T', "ag all  "}, {'U', "ntag all"}}, 28);
  commands_line(b);
  b.blanks(80).end();
  // "again" is one letter longer than "more", so one blank fewer follows, and the zones after it
  // start one column later.
  for (bool again : {false, true}) {
    line(again ? HintLine::ALT_DIR_AGAIN : HintLine::ALT_DIR_MORE);
    first_line(b, "ALT DIR   ", {{'F', "ile display  "}, {'L', again ? "og again  " : "og more  "}, {'S', "ort criteria"}},
               again ? 32 : 33);
    commands_line(b);
    b.blanks(80).end();
  }
  for (bool paths : {true, false}) {
    line(paths ? HintLine::ZIP_FILE : HintLine::ZIP_FILE_NO_PATHS);
    first_line(b, "ZIP FILE  ",
               {{'D', "elete  "}, {'E', "xtract  "}, {'F', "ilespec  "}, {'P', "rint  "}, {'T', "ag  "}, {'U', "ntag  "}, {'V', "iew"}},
               20);
    commands_line(b);
    if (paths) {
      general_line(b, " tree", " cancel ");
    } else {
      b.blanks(60).label_color().text("F1").key_color().text(" help  ");
      b.label_color().text("ESC").key_color().text(" exit   ");
    }
    b.end();
  }
  line(HintLine::CTRL_FILE);
  first_line(b, "CTRL FILE ", {{'D', "elete  "}, {'E', "xtract  "}, {'T', "ag all  "}, {'U', "ntag all"}}, 35);
  commands_line(b);
  b.blanks(80).end();
  for (bool paths : {true, false})
    for (bool again : {false, true}) {
      line(paths ? (again ? HintLine::ALT_FILE_PATHS_AGAIN : HintLine::ALT_FILE_PATHS_MORE)
                 : (again ? HintLine::ALT_FILE_AGAIN : HintLine::ALT_FILE_MORE));
      const char* log = again ? "og again  " : "og more  ";
      if (paths)
        first_line(b, "ALT FILE  ", {{'E', "xtract  "}, {'F', "ile display  "}, {'L', log}, {'S', "ort criteria  "}, {'V', "iew list"}},
                   again ? 12 : 13);
      else
        first_line(b, "ALT FILE  ", {{'F', "ile display  "}, {'L', log}, {'S', "ort criteria  "}, {'V', "iew list"}},
                   again ? 21 : 22);
      commands_line(b);
      b.blanks(80).end();
    }
  // The about line: our own words, centred.
  line(HintLine::ABOUT);
  const char* about[3] = {"vexrum ZIP archive manager, version 1.0",
                          "Archives are read and written in the published ZIP format.",
                          "Traditional ZIP encryption is weak: it does not protect secrets."};
  for (const char* text : about) {
    // The left margin rounds down and the right one takes the rest: 39 characters give 20 and 21.
    // A text over 80 would wrap the unsigned subtraction.
    size_t n = std::string_view(text).size();
    uint8_t left = uint8_t((80 - n) / 2);
    b.label_color().blanks(left).text(text).blanks(uint8_t(80 - n - left));
  }
  b.end();

  // Row code 0 is the command line and 2 the bottom line; columns count from 1. A command's zone
  // takes in one column on either side of its word: Filespec stands in 19 to 26 and its zone is 18
  // to 27. Changing a word or its blanks above therefore means recounting here.
  auto zones = [&](HintLine l, std::initializer_list<HotZoneSpec> z) { b.label(name_of(l, "zones")).zones(z); };
  zones(HintLine::ZIP_DIR, {{0, 10, 17, plain('b')}, {0, 18, 27, plain('f')}, {0, 28, 34, plain('p')},
                            {0, 35, 43, plain('s')}, {0, 44, 48, plain('t')}, {0, 49, 55, plain('u')},
                            {2, 1, 9, K_ENTER}, {2, 46, 59, K_F10}, {2, 60, 68, K_F1}, {2, 69, 80, K_ESC}});
  zones(HintLine::CTRL_DIR, {{0, 10, 17, ctrl('b')}, {0, 18, 33, ctrl('s')}, {0, 34, 42, ctrl('t')}, {0, 43, 53, ctrl('u')}});
  zones(HintLine::ALT_DIR_MORE, {{0, 10, 23, alt(0x21)}, {0, 24, 33, alt(0x26)}, {0, 34, 48, alt(0x1F)}});
  zones(HintLine::ALT_DIR_AGAIN, {{0, 10, 23, alt(0x21)}, {0, 24, 34, alt(0x26)}, {0, 35, 49, alt(0x1F)}});
  std::initializer_list<HotZoneSpec> file_top = {{0, 10, 17, plain('d')}, {0, 18, 26, plain('e')}, {0, 27, 36, plain('f')},
                                                 {0, 37, 43, plain('p')}, {0, 44, 48, plain('t')}, {0, 49, 55, plain('u')},
                                                 {0, 56, 61, plain('v')}};
  // The two file lines share the top zones and differ at the bottom: without paths no Enter or F10
  // word is drawn, so neither has a zone. These lists are written out field by field, and a zero
  // word ends each, as it does alone for ABOUT.
  std::vector<HotZoneSpec> zf(file_top), zn(file_top);
  for (HotZoneSpec z : {HotZoneSpec{2, 1, 9, K_ENTER}, {2, 46, 59, K_F10}, {2, 60, 68, K_F1}, {2, 69, 80, K_ESC}}) zf.push_back(z);
  for (HotZoneSpec z : {HotZoneSpec{2, 60, 68, K_F1}, {2, 69, 80, K_ESC}}) zn.push_back(z);
  b.label(name_of(HintLine::ZIP_FILE, "zones"));
  for (const HotZoneSpec& z : zf) b.byte(z.row_code).byte(z.first).byte(z.last).word(z.key);
  b.word(0);
  b.label(name_of(HintLine::ZIP_FILE_NO_PATHS, "zones"));
  for (const HotZoneSpec& z : zn) b.byte(z.row_code).byte(z.first).byte(z.last).word(z.key);
  b.word(0);
  zones(HintLine::CTRL_FILE, {{0, 10, 17, ctrl('d')}, {0, 18, 26, ctrl('e')}, {0, 27, 35, ctrl('t')}, {0, 36, 46, ctrl('u')}});
  zones(HintLine::ALT_FILE_PATHS_MORE,
        {{0, 10, 18, alt(0x12)}, {0, 19, 32, alt(0x21)}, {0, 33, 42, alt(0x26)}, {0, 43, 57, alt(0x1F)}, {0, 58, 68, alt(0x2F)}});
  zones(HintLine::ALT_FILE_PATHS_AGAIN,
        {{0, 10, 18, alt(0x12)}, {0, 19, 32, alt(0x21)}, {0, 33, 43, alt(0x26)}, {0, 44, 58, alt(0x1F)}, {0, 59, 69, alt(0x2F)}});
  zones(HintLine::ALT_FILE_MORE, {{0, 10, 23, alt(0x21)}, {0, 24, 33, alt(0x26)}, {0, 34, 48, alt(0x1F)}, {0, 49, 59, alt(0x2F)}});
  zones(HintLine::ALT_FILE_AGAIN, {{0, 10, 23, alt(0x21)}, {0, 24, 34, alt(0x26)}, {0, 35, 49, alt(0x1F)}, {0, 50, 60, alt(0x2F)}});
  b.label(name_of(HintLine::ABOUT, "zones")).word(0);
  return b.build();
}

}  // namespace

// Built once, on the first call, and kept until the program ends, so both lookups below work on
// the same image.
const lib::ScriptImage& hint_line_image() {
  static const lib::ScriptImage image = build_hint_lines();
  return image;
}

host::ScriptRef hint_script(HintLine line) { return hint_line_image().at(name_of(line, "script")); }
host::ScriptRef hint_zones(HintLine line) { return hint_line_image().at(name_of(line, "zones")); }

}  // namespace vxr::zip
