/*
 * Builds archive trees for the tests without an archive file: a member is turned into the bytes of
 * a central directory entry and filed through the same call that takes real entries. The
 * constructor sets up memory, DOS and tree; set_up must succeed before members are filed. The dump
 * functions turn tree, member chain and window list into plain text for comparison.
 */
#include "zip/manager/tests/tree_fixture.h"

#include "zip/manager/tree_text.h"

namespace vxr::zip::test {

std::vector<uint8_t> central_entry(const Member& m) {
  // Fields not written below stay zero, among them the extra field and comment lengths, so the
  // entry ends right after the name: 51 bytes for "a.txt".
  std::vector<uint8_t> e(46, 0);
  // ZIP stores numbers low byte first, whatever the machine's own order.
  auto put16 = [&](size_t off, uint16_t v) {
    e[off] = uint8_t(v);
    e[off + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t off, uint32_t v) {
    put16(off, uint16_t(v));
    put16(off + 2, uint16_t(v >> 16));
  };
  put32(0, 0x02014B50);
  put16(4, 20);
  put16(6, 20);
  put16(10, 8);
  put16(12, m.time);
  put16(14, m.date);
  put32(20, m.compressed);
  put32(24, m.size);
  put16(28, uint16_t(m.name.size()));
  put16(34, m.disk);
  put32(38, m.attribute);
  put32(42, m.offset);
  for (char c : m.name) e.push_back(uint8_t(c));  // (insert from a string trips a false -Warray-bounds in g++ 12)
  return e;
}

TreeFixture::TreeFixture(uint16_t memory_paras, uint16_t image_paras) {
  arena.create(mem::ArenaMode::HEADLESS);
  dos::DosConfig cfg;
  cfg.drives = "C=/tmp";
  cfg.linux_cwd = "/tmp";
  cfg.memory_paras = memory_paras;
  dos = std::make_unique<dos::Dos>(arena, cfg);
  // By default the program keeps 0x400 of 0x8000 paragraphs, 16 KB of 512, and the rest is free
  // for the tree.
  dos->resize_block(dos->psp(), image_paras);
  tree = std::make_unique<ArchiveTree>(*dos);
}

TreeFixture::~TreeFixture() = default;

bool TreeFixture::set_up() {
  if (!set_up_archive_tree(*tree)) return false;
  // No log is run, so the drive is marked as logged by hand.
  tree->drives.records[ARCHIVE_DRIVE][lib::DR_STATE] = DRIVE_LOGGED;
  tree->drive_paths[ARCHIVE_DRIVE] = "A:\\";
  return true;
}

FileEntryResult TreeFixture::file(const Member& m, uint16_t* record) {
  std::vector<uint8_t> e = central_entry(m);
  FileEntryResult r = file_central_entry(*tree, e.data(), e.size(), ordinal, &has_paths, record);
  // Only a filed member uses up a number, so a refused one leaves no gap.
  if (r == FileEntryResult::FILED) ++ordinal;
  return r;
}

std::string TreeFixture::dump_tree() {
  std::string out;
  walk_drive_nodes(*tree, ARCHIVE_DRIVE, [&](uint16_t n) {
    std::string line;
    for (char c : tree_line_text(*tree, n).text) {
      // Without the cast a signed char would be negative here and match none of the graphics.
      switch (uint8_t(c)) {
        case 0xB3: line += '|'; break;
        case 0xC0: line += '`'; break;
        case 0xC3: line += '+'; break;
        case 0xC4: line += '-'; break;
        case 0xFA: line += '*'; break;
        default: line += c;
      }
    }
    // For a blank line the search gives npos, and npos + 1 is 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
    return true;
  });
  return out;
}

std::string TreeFixture::dump_member_paths() {
  std::string out;
  for (uint16_t m = tree->member_head; m; m = tree->word(m, MR_NEXT)) {
    uint16_t r = tree->word(m, MR_FILE);
    std::string dir = file_directory_path_text(*tree, r).value_or("?");
    // The root "A:\" is three characters long and brings its own backslash.
    out += dir + (dir.size() > 3 ? "\\" : "") + dotted_name(*tree, r) + "\n";
  }
  return out;
}

std::string TreeFixture::dump_list(uint16_t count) {
  std::string out;
  for (uint16_t k = 0; k < count; ++k) {
    if (k) out += ' ';
    out += dotted_name(*tree, tree->pool.list_slot(k));
  }
  return out;
}

uint16_t TreeFixture::record(const std::string& path) {
  size_t cut = path.rfind('\\');
  // For "A:\X.TXT" the cut is at 2, and three characters are taken to keep the root's backslash.
  // The result is 0 when directory or file is missing.
  std::optional<uint16_t> dir = find_path_node(*tree, path.substr(0, cut > 2 ? cut : 3));
  if (!dir) return 0;
  uint16_t found = 0;
  walk_directory_files(*tree, *dir, [&](uint16_t r) {
    if (dotted_name(*tree, r) == path.substr(cut + 1)) found = r;
    return found == 0;
  });
  return found;
}

}  // namespace vxr::zip::test
