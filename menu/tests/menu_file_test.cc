/*
 * Builds menu files byte by byte, loads them into a menu tree and checks the outline, the reason
 * the load ended and what a save would write. file_bytes makes the input, load opens the pool if
 * needed and feeds the bytes to menu_file_load, and the fixture's dump draws the tree as text to
 * compare. The loader adds items as it reads, so a load that fails midway leaves the earlier items
 * in place. A test that needs a small pool or a filled tree has to arrange that before it calls
 * the loader.
 */
#include <gtest/gtest.h>

#include "menu/tests/menu_fixture.h"

namespace vxr::menu {
namespace {

using test::bytes_source;
using test::MenuFixture;

struct Record {
  uint8_t level, flags;
  std::string description;
  std::vector<std::string> lines;  // as stored: "\xFE" for an empty one
};

// Lays out a file as the 32 header bytes followed by the records. The version bytes are
// overwritten after make_menu_header so that a test can make them disagree or name an unknown
// format; sum is stored as given, not computed from the flags.
std::vector<uint8_t> file_bytes(uint8_t v0, uint8_t v31, const std::vector<Record>& records,
                                uint16_t cursor = 0, uint16_t row = 1, uint16_t sum = 0, uint8_t options = 0) {
  MenuFileHeader h = make_menu_header(cursor, row, sum, options);
  h.bytes[MH_VERSION] = v0;
  h.bytes[MH_VERSION2] = v31;
  std::vector<uint8_t> out(h.bytes.begin(), h.bytes.end());
  auto put = [&](const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  };
  for (const Record& r : records) {
    out.push_back(0xFF);
    out.push_back(r.level);
    out.push_back(r.flags);
    put(r.description);
    for (const std::string& l : r.lines) put(l);
    // The current format closes a record's lines with an empty string, which is why an empty
    // script line must be stored as FEh. The old format has no such end mark, so its records here
    // must hold exactly one line.
    if (v0 == 2) out.push_back(0);
  }
  return out;
}

LoadResult load(MenuFixture& f, const std::vector<uint8_t>& bytes) {
  if (!f.tree->is_open()) f.tree->pool_open();
  // Loads at the root with base level 0 and the import flag off. The byte source refers to the
  // vector without copying it, so the bytes have to outlive this call.
  return menu_file_load(*f.tree, bytes_source(bytes), f.tree->root(), 0, false);
}

TEST(MenuFile, HeaderLayout) {
  MenuFileHeader h = make_menu_header(2, 3, 0, 1);
  const uint8_t want[32] = {2, ' ', 'V', 'e', 'x', 'a', 'r', 'M', 'e', 'n', 'u', ' ', '(', 't', 'm', ')',
                            0x1A, 0, 2, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(std::vector<uint8_t>(h.bytes.begin(), h.bytes.end()), std::vector<uint8_t>(want, want + 32));
}

TEST(MenuFile, CurrentFormatRoundTripsByteForByte) {
  std::vector<Record> recs = {{0, 0, "Main menu", {}},
                              {1, 0x20, "Editors", {}},
                              {2, 0x40, "Word processor", {"C:", "CD \\WP51", "\xFE", "WP.EXE /NE"}},
                              {2, 0x40 | 0x04, "Notes", {"NOTES"}},
                              {1, 0, "Games", {"CD \\GAMES!!DIR"}}};
  MenuFixture f;
  // The checksum of those flags, as a file written by the editor holds it.
  std::vector<uint8_t> bytes = file_bytes(2, 2, recs, 1, 2, 0, 1);
  // The stored checksum is 0 although these flags sum to another value: a mismatch does not stop a
  // load. The comparison below still works byte for byte because the loaded header is passed back
  // in.
  LoadResult r = load(f, bytes);
  ASSERT_TRUE(r.complete());
  EXPECT_EQ(r.items, 5u);
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(f.tree->item_text(f.item("Word processor")).lines,
            (std::vector<std::string>{"C:", "CD \\WP51", "", "WP.EXE /NE"}));
  // Notes lies under Editors, whose flag 20h marks it as folded.
  EXPECT_FALSE(f.tree->visible(f.item("Notes")));
  EXPECT_EQ(menu_file_bytes(*f.tree, r.header), bytes);
  // flags 0, 20h, 40h, 44h, 0: ((((0)<<1 + 20h)<<1 + 40h)<<1 + 44h)<<1, rotated.
  uint16_t s = 0;
  // The running value goes 0, 40h, 100h, 288h, 510h. No bit reaches the top here, so the rotation
  // acts as a plain shift.
  for (uint8_t fl : {0, 0x20, 0x40, 0x44, 0}) {
    s = uint16_t(s + fl);
    s = uint16_t((s << 1) | (s >> 15));
  }
  EXPECT_EQ(menu_file_checksum(*f.tree), s);
}

TEST(MenuFile, OldFormatHasOneLineAnItem) {
  MenuFixture f;
  LoadResult r = load(f, file_bytes(1, 1, {{0, 0, "Root", {""}}, {1, 0, "Edit", {"EDIT.COM"}}, {1, 0, "Dir", {"DIR"}}}));
  ASSERT_TRUE(r.complete());
  EXPECT_EQ(r.version, 1);
  // The root's one stored line is empty, and loading turns it into no lines at all.
  EXPECT_EQ(f.tree->item_text(f.tree->root()).lines.size(), 0u);
  EXPECT_EQ(f.tree->item_text(f.item("Edit")).lines, std::vector<std::string>{"EDIT.COM"});
  EXPECT_EQ(f.dump(), " Root\n +--Edit\n `--Dir\n");
  // Checksum and cursor line both match, so it is the last field that forces the whole file out.
  // The old records lack the closing empty string, so a new header alone could not make them
  // current.
  SaveState st{r.header.checksum(), r.header.cursor_line(), false, true};
  EXPECT_EQ(menu_save_kind(st, r.header.checksum(), r.header.cursor_line()), SaveKind::WHOLE);
}

TEST(MenuFile, VersionBytesMustAgree) {
  // Agreement is not enough: 3,3 and 0,0 are refused too. The check comes before any record is
  // stored, as the untouched root shows.
  for (auto [v0, v31] : {std::pair<uint8_t, uint8_t>{2, 1}, {1, 2}, {3, 3}, {0, 0}}) {
    MenuFixture f;
    LoadResult r = load(f, file_bytes(v0, v31, {{0, 0, "Root", {}}, {1, 0, "A", {}}}));
    EXPECT_EQ(r.end, LoadEnd::BAD_VERSION);
    EXPECT_EQ(f.tree->items().size(), 1u);
    EXPECT_EQ(f.tree->item_text(f.tree->root()).description, "");
  }
}

TEST(MenuFile, LongStringsAreCutOnReading) {
  MenuFixture f;
  std::string l126(126, 'a'), l130(130, 'b'), d110(110, 'd');
  // The excess is read and dropped, not carried into the next string: after 130 bytes are cut to
  // 126, the FEh line and "end" still come out in their places.
  LoadResult r = load(f, file_bytes(2, 2, {{0, 0, d110, {l126, l130, "\xFE", "end"}}}));
  ASSERT_TRUE(r.complete());
  ItemText t = f.tree->item_text(f.tree->root());
  EXPECT_EQ(t.description, std::string(103, 'd'));
  EXPECT_EQ(t.lines, (std::vector<std::string>{l126, std::string(126, 'b'), "", "end"}));
}

TEST(MenuFile, ALoadStopsWhereTheFileGoesWrong) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    LoadEnd end;
    const char* tree;
  };
  // C jumps from level 1 to 3. D would be valid after A, but the load does not look for a place to
  // resume.
  std::vector<uint8_t> skip = file_bytes(2, 2, {{0, 0, "R", {}}, {1, 0, "A", {}}, {3, 0, "C", {}}, {1, 0, "D", {}}});
  std::vector<uint8_t> root2 = file_bytes(2, 2, {{0, 0, "R", {}}, {1, 0, "A", {}}, {0, 0, "X", {}}});
  std::vector<uint8_t> first1 = file_bytes(2, 2, {{1, 0, "R", {}}});
  std::vector<uint8_t> marker = file_bytes(2, 2, {{0, 0, "R", {}}, {1, 0, "A", {}}});
  marker.push_back(0x41);
  std::vector<uint8_t> cut = file_bytes(2, 2, {{0, 0, "R", {}}, {1, 0, "A", {"line"}}});
  // Takes off the closing NUL, the line's own NUL and the last letter, so the file ends after
  // "lin". A is still in the tree.
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> header(10, 2);
  const Case cases[] = {
      {"a skipped level", skip, LoadEnd::BAD_LEVEL, " R\n `--A\n"},
      {"a second root", root2, LoadEnd::BAD_LEVEL, " R\n `--A\n"},
      {"a first record below level 0", first1, LoadEnd::BAD_LEVEL, "\n"},
      {"a stray byte", marker, LoadEnd::BAD_MARKER, " R\n `--A\n"},
      {"cut inside a record", cut, LoadEnd::SHORT, " R\n `--A\n"},
      {"cut inside the header", header, LoadEnd::SHORT, "\n"},
  };
  for (const Case& c : cases) {
    MenuFixture f;
    EXPECT_EQ(load(f, c.bytes).end, c.end) << c.name;
    EXPECT_EQ(f.dump(), c.tree) << c.name;
  }
}

TEST(MenuFile, ALoadStopsWhenThePoolIsFull) {
  MenuFixture f(0x8000);
  dos::Result<uint16_t> probe = f.dos->allocate(0xFFFF);
  // The oversized request fails and reports the largest free block. Taking all but 1025 paragraphs
  // of it leaves one for the next block's DOS header and 1024 for the pool. This has to happen
  // before load, which opens the pool.
  ASSERT_TRUE(f.dos->allocate(uint16_t(probe.value - 1024 - 1)).ok());
  std::vector<Record> recs = {{0, 0, "R", {}}};
  for (int i = 0; i < 600; ++i) recs.push_back({1, 0, "item " + std::to_string(i), {}});
  LoadResult r = load(f, file_bytes(2, 2, recs));
  EXPECT_EQ(r.end, LoadEnd::POOL_FULL);
  EXPECT_EQ(r.items, 256u);  // an item block and a text block each
  EXPECT_EQ(f.tree->free_blocks(), 0);
}

TEST(MenuFile, ImportGoesUnderTheNewItem) {
  MenuFixture f;
  ASSERT_TRUE(f.build("Main", {{1, "A"}, {2, "A1"}, {1, "B"}}));
  std::optional<uint16_t> n = f.tree->node_add_first_child(f.item("A"));
  ASSERT_TRUE(n);
  std::vector<uint8_t> other = file_bytes(2, 2, {{0, 0, "Other", {}}, {1, 0, "O1", {"X"}}, {2, 0, "O1a", {}}, {1, 0, "O2", {}}});
  // The file's levels are added to the new item's level, 2: Other fills that item itself, O1 lands
  // on level 3 and O1a on 4. A1 follows them because the new item was put in as first child.
  LoadResult r = menu_file_load(*f.tree, bytes_source(other), *n, f.tree->level(*n), true);
  ASSERT_TRUE(r.complete());
  EXPECT_EQ(f.dump(),
            " Main\n"
            " +--A\n"
            " |  +--Other\n"
            " |  |  +--O1\n"
            " |  |  |  `--O1a\n"
            " |  |  `--O2\n"
            " |  `--A1\n"
            " `--B\n");
  // An old-format file is not imported.
  std::optional<uint16_t> m = f.tree->node_add_first_child(f.item("B"));
  r = menu_file_load(*f.tree, bytes_source(file_bytes(1, 1, {{0, 0, "Old", {"x"}}})), *m, f.tree->level(*m), true);
  EXPECT_EQ(r.end, LoadEnd::BAD_VERSION);
}

TEST(MenuFile, WhatASaveWrites) {
  // The first two fields hold the checksum and cursor line the file has; menu_save_kind compares
  // them with the present ones to find the smallest write that will do.
  SaveState s{0x1234, 5, false, false};
  EXPECT_EQ(menu_save_kind(s, 0x1234, 5), SaveKind::NOTHING);
  EXPECT_EQ(menu_save_kind(s, 0x1234, 6), SaveKind::HEADER);  // the highlight moved
  EXPECT_EQ(menu_save_kind(s, 0x1235, 5), SaveKind::WHOLE);   // a fold
  s.structure_changed = true;
  EXPECT_EQ(menu_save_kind(s, 0x1234, 5), SaveKind::WHOLE);
}

TEST(MenuFile, PathFromTheRecord) {
  lib::ConfigurationRecord cfg;
  auto put = [&](size_t off, const char* s) {
    for (size_t i = 0; s[i]; ++i) cfg.set_byte(off + i, uint8_t(s[i]));
  };
  put(lib::CFG_PROGRAM_DIR, "C:\\VEXAR");
  EXPECT_EQ(menu_file_path(cfg), "C:\\VEXAR\\VXR_MENU.DAT");
  put(lib::CFG_WORK_DIR, "D:\\WORK\\");
  EXPECT_EQ(menu_file_path(cfg), "D:\\WORK\\VXR_MENU.DAT");
}

}  // namespace
}  // namespace vxr::menu
