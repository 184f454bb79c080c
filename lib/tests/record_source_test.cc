// The builder of help files, the help-line file and dialog libraries:
// its bytes against hand-written ones, its files read back by the readers
// the modules use, its refusals, and the files the build ships.
#include "lib/record_source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/help_lines.h"
#include "lib/help_viewer.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

using namespace vxr::lib;

namespace {

// Uses EXPECT because a function returning a value cannot ASSERT: after a failed parse the caller
// still goes on with whatever src holds. Messages about the text begin with "t.hlp".
RecordSource parse(const std::string& text) {
  RecordSource src;
  std::string error;
  EXPECT_TRUE(parse_record_source(text, "t.hlp", &src, &error)) << error;
  return src;
}

// Builds the expected 68h-byte header. Count and first are cut to their low bytes, so it suits
// values up to 255 only; the zero fill ends the name, which must stay shorter than 3Fh bytes.
std::vector<uint8_t> header(uint16_t count, uint16_t first, uint8_t color_set, std::string_view name) {
  std::vector<uint8_t> h(0x68, 0);
  std::copy(name.begin(), name.end(), h.begin());
  h[0x3F] = 0x1A, h[0x40] = 2, h[0x44] = 2;
  h[0x45] = uint8_t(count), h[0x47] = uint8_t(first), h[0x52] = color_set;
  return h;
}

// Serves as a page and, after editing, as a dialog. Its texts fix the length and offsets in
// page_bytes, so the two must change together.
const char PAGE[] =
    "helpfile D colorset 8\n"
    "page D2   # a comment\n"
    "  at 2 3\n  size 10 4\n  title \"T\"\n"
    "  link 1 1 \"Go\" \"st\" \"[jump]D1\"\n"
    "end\n";

// The page above, byte by byte: a window record of one link.
std::vector<uint8_t> page_bytes(uint8_t width, uint8_t height) {
  // The parts add up to the length byte: 26h bytes of head, 8 for the item, 2 for the title and 15
  // for the link's texts make 63. The title sits at 2Eh, which puts the item's text at 30h.
  std::vector<uint8_t> r = {'D', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name; 09h value word of item 1
                            2, 3, width, height, 1, 1, 0x20, 0,   // at, size, frame, fill, flags
                            0, 1, 0, 1, 2, 1, 0, 0,               // colours
                            1, 1, 0, 0, 63, 0, 0, 0, 0, 0, 0,     // count, current, change, length
                            1, 1, 1, 1, 0, 0, 0x30, 0,            // the item: text at 30h
                            'T', 0};
  // The explicit length keeps the NULs: 3 + 3 + 9 = 15 bytes. Without it the view would end after
  // "Go".
  for (char c : std::string_view("Go\0st\0[jump]D1\0", 15)) r.push_back(uint8_t(c));
  return r;
}

}  // namespace

// Comparing bytes pins the format itself; the readers then show that the modules' own code accepts
// it.
TEST(RecordSource, HelpFileBytes) {
  std::map<char, std::vector<uint8_t>> files;
  std::string error;
  ASSERT_TRUE(build_help_files(parse(PAGE), &files, &error)) << error;
  ASSERT_EQ(files.size(), 1u);
  std::vector<uint8_t> want = header(1, 1, 8, "vxr_help.xD0");
  std::vector<uint8_t> page = page_bytes(10, 4);
  want.insert(want.end(), page.begin(), page.end());
  EXPECT_EQ(files['D'], want);
  EXPECT_EQ(check_help_header(files['D']), 0);
  auto w = find_window_record(files['D'], "D2");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->item_commands(1), "[jump]D1");
}

TEST(RecordSource, DialogLibraryKeepsSizeLessOne) {
  std::string text = PAGE;
  text.replace(text.find("page D2"), 7, "dialog D2");
  // Without the helpfile line there is no colorset, so the header expected below has 0 in that
  // place.
  text.erase(0, text.find('\n') + 1);  // no helpfile line
  RecordSource src = parse("library \"cfgmenus\"\n" + text);
  std::vector<uint8_t> lib;
  std::string error;
  ASSERT_TRUE(build_dialog_library(src, &lib, &error)) << error;
  std::vector<uint8_t> want = header(1, 1, 0, "cfgmenus");
  // The source's size 10 by 4 is stored as 9 by 3 in a dialog, where a page keeps it unchanged.
  std::vector<uint8_t> d = page_bytes(9, 3);
  // The item starts at 26h. Its fourth byte is 1 for a page's link but 2 here, the length of "Go".
  d[0x26 + 3] = 2;  // a dialog's label is as wide as its text
  want.insert(want.end(), d.begin(), d.end());
  EXPECT_EQ(lib, want);
}

TEST(RecordSource, HelpLineFileReadBack) {
  RecordSource src = parse(
      "menu 1\n  4464h \"Delete the file\"\n  0x3B00 \"Help\"\nend\n"
      "menu 7\n  1 \"caf\xC3\xA9 \\x01\"\nend\n");
  std::vector<uint8_t> f;
  std::string error;
  ASSERT_TRUE(build_help_line_file(src, &f, &error)) << error;
  // Index: {1, 80h}, {7, 80h + 29}, {0, the end}; then the sections.
  std::vector<uint8_t> want(128, 0);
  // Index entries take 4 bytes, id then offset, low byte first. Menu 1 needs 19 + 8 bytes for its
  // lines and 2 zeros to end it, 29 in all; menu 7 needs 10 + 2, so the end lies at 80h + 41.
  want[0] = 1, want[2] = 0x80, want[4] = 7, want[6] = 0x80 + 29, want[10] = 0x80 + 41;
  for (uint8_t b : std::initializer_list<uint8_t>{0x64, 0x44, 16}) want.push_back(b);
  // The length byte before a text counts its NUL: 15 characters give 16. That is also why a line
  // may have at most 254 characters, as 255 would need 256.
  for (char c : std::string_view("Delete the file\0", 16)) want.push_back(uint8_t(c));
  for (uint8_t b : std::initializer_list<uint8_t>{0x00, 0x3B, 5, 'H', 'e', 'l', 'p', 0, 0, 0}) want.push_back(b);
  // The two UTF-8 bytes of the accented letter become the single code page 437 byte 82h, and the
  // escape \x01 becomes one byte, so the length is 6 + 1 = 7.
  for (uint8_t b : std::initializer_list<uint8_t>{1, 0, 7, 'c', 'a', 'f', 0x82, ' ', 1, 0, 0, 0}) want.push_back(b);
  EXPECT_EQ(f, want);
  std::vector<uint8_t> section;
  ASSERT_TRUE(help_line_section(f, 7, 100, &section));
  EXPECT_EQ(help_line_text(section, 1), "caf\x82 \x01");
  ASSERT_TRUE(help_line_section(f, 1, 100, &section));
  EXPECT_EQ(help_line_text(section, 0x3B00), "Help");
}

// The line named is the one where the fault is known: a block without an end reports its opening
// line, while a current item past the items can be judged only at the block's end.
TEST(RecordSource, RefusalsNameTheLine) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"page D1\n  bogus 1\nend\n", "t.hlp:2: unknown directive bogus"},
      {"page D1\n  title \"open\nend\n", "t.hlp:2: string not ended"},
      {"dialog TOOLONGNAME\nend\n", "t.hlp:1: a name of at most 8 characters"},
      {std::string("page D\0\nend\n", 11), "t.hlp:1: a name of printable characters"},
      {"page DX1\nend\n", "t.hlp:1: a page is named by its two-character topic"},
      {"\n\npage D1\n  at 1 1\n", "t.hlp:3: no end for this block"},
      {"page D1\n  at 1 300\nend\n", "t.hlp:2: out of range: 300"},
      {"page D1\n  size 0 3\nend\n", "t.hlp:2: a size of at least 1 by 1"},
      {"page D1\n  text 1 1 \"\xE2\x82\xAC\"\nend\n", "t.hlp:2: a character code page 437 lacks (or not UTF-8)"},
      {"page D1\n  text 1 1 \"a\\x00\"\nend\n", "t.hlp:2: a NUL inside a string"},
      {"page D1\n  current 3\nend\n", "t.hlp:3: current item past the items"},
      {"menu 1\n  5 \"a\"\n  5 \"b\"\nend\n", "t.hlp:3: item id given twice"},
      {"menu 1\n  FFFFh \"a\"\nend\n", "t.hlp:2: item ids 0 and FFFFh are the library's own"},
      {"menu 1\n  5 \"" + std::string(255, 'x') + "\"\nend\n", "t.hlp:2: a help line of at most 254 characters"},
      {"menu 0\n", "t.hlp:1: menu id 0 ends the index"},
  };
  for (const Case& c : cases) {
    RecordSource src;
    std::string error;
    EXPECT_FALSE(parse_record_source(c.text, "t.hlp", &src, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(RecordSource, FileRefusals) {
  std::map<char, std::vector<uint8_t>> files;
  std::vector<uint8_t> f;
  std::string error;
  // Each page is valid alone, so parsing succeeds and the duplicate is refused only when the file
  // is built.
  RecordSource twice = parse("page D1\nend\npage D1\nend\n");
  EXPECT_FALSE(build_help_files(twice, &files, &error));
  EXPECT_EQ(error, "vxr_help.xD0: D1 given twice");
  RecordSource firsts = parse("page D1\nfirst\nend\npage D2\nfirst\nend\n");
  EXPECT_FALSE(build_help_files(firsts, &files, &error));
  RecordSource menus;
  // Parsing adds to the source it is given, so this loop gathers 32 menus in one. The 128-byte
  // index holds 32 entries of 4 bytes and needs one as its end mark, leaving 31.
  for (int i = 1; i <= 32; ++i) ASSERT_TRUE(parse_record_source("menu " + std::to_string(i) + "\nend\n", "m", &menus, &error));
  EXPECT_FALSE(build_help_line_file(menus, &f, &error));
  EXPECT_EQ(error, "vxr_help.pd0: more than 31 menus");
  // Dropping one menu reaches the limit exactly, which must still build.
  menus.menus.pop_back();
  EXPECT_TRUE(build_help_line_file(menus, &f, &error)) << error;
  EXPECT_FALSE(build_dialog_library(RecordSource{}, &f, &error));
}

// The first page marked "first" is the one the header names.
TEST(RecordSource, FirstPageAndDefaults) {
  // The marked page comes second, so taking the first page in the file by default would give the
  // wrong number.
  RecordSource src = parse("page E2\nend\npage E1\n  first\n  text 1 1 \"a\"\n  link 1 2 \"b\"\nend\n");
  std::map<char, std::vector<uint8_t>> files;
  std::string error;
  ASSERT_TRUE(build_help_files(src, &files, &error)) << error;
  const std::vector<uint8_t>& f = files['E'];
  // Pages are counted from 1: E1 is the second record, hence 2.
  EXPECT_EQ(f[0x47], 2);
  auto w = window_record_at(files['E'], 2);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->width(), 80);
  EXPECT_EQ(w->height(), 23);
  // Item 1 is plain text and cannot be selected, so the link, item 2, is current by default.
  EXPECT_EQ(w->current(), 2);  // the first selectable item
  EXPECT_EQ(w->item_commands(1), "");  // a page's texts always end with their commands
}

TEST(RecordSource, ShippedFilesAndTheTool) {
  const std::filesystem::path bin = VXR_BIN_DIR;
  std::vector<uint8_t> f;
  {
    std::string s = vxr::test_support::read_file((bin / "vxr_help.xD0").string());
    f.assign(s.begin(), s.end());
  }
  ASSERT_EQ(check_help_header(f), 0);
  EXPECT_TRUE(find_window_record(f, "D1"));
  EXPECT_TRUE(std::filesystem::exists(bin / "vxr_help.pd0"));

  vxr::test_support::TempDir dir;
  dir.write("bad.hlp", "page D1\n  at 1\nend\n");
  vxr::test_support::Spawn s;
  // The tool is looked for in a tools directory beside the one holding the shipped files. Its
  // arguments are the kind of output, the output directory and the source.
  s.argv = {(bin.parent_path() / "tools" / "vxr_dlgc").string(), "help", dir.path(), dir.file("bad.hlp")};
  s.err = vxr::test_support::Stream::CAPTURE;
  s.time_limit_s = 10;
  auto r = vxr::test_support::spawn_program(s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vxr_dlgc: " + dir.file("bad.hlp") + ":2: at wants 2 values\n");
  // A refused source must leave no output behind, not even a partial file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("vxr_help.xD0")));
}
