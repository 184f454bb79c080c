/*
 * Builds the display texts of the archive tree from its node and record blocks. A path comes from
 * climbing parent links up to level 0 and then joining the collected names in reverse; the title
 * and the record's directory path rest on that climb. Blocks are only read, except while tagged
 * paths are measured, when directory nodes carry a temporary mark.
 */
#include "zip/manager/tree_text.h"

#include <span>
#include <vector>

#include "host/host_strings.h"

namespace vxr::zip {

namespace {

// As many steps as there are 16-bit node values, so a climb over looping parent links still ends.
constexpr uint32_t WALK_LIMIT = 0x10000;

// Nodes as well as records are read at AF_NAME, so the name must stay at the same offset in both.
std::array<char, 11> fixed_name(const ArchiveTree& t, uint16_t block) {
  std::array<char, 11> f;
  for (uint16_t i = 0; i < 11; ++i) f[i] = char(t.byte(block, uint16_t(AF_NAME + i)));
  return f;
}

}  // namespace

std::string dotted_name(const ArchiveTree& t, uint16_t block) {
  std::array<char, 11> f = fixed_name(t, block);
  return host::fixed_to_name(std::span<const char, 11>(f));
}

std::optional<std::string> node_path_text(const ArchiveTree& t, uint16_t node, size_t capacity) {
  std::vector<uint16_t> up;
  for (uint32_t i = 0; i < WALK_LIMIT && t.nodes.node_level(node) > 0; ++i) {
    up.push_back(node);
    node = t.nodes.node_parent(node);
  }
  std::string path;
  for (uint16_t i = 0; i < 3; ++i) path += char(t.byte(node, uint16_t(lib::TN_NAME + i)));
  for (size_t k = up.size(); k-- > 0;) {
    if (k + 1 != up.size()) path += '\\';
    path += dotted_name(t, up[k]);
    if (path.size() + 1 > capacity) return std::nullopt;
  }
  if (path.size() + 1 > capacity) return std::nullopt;
  return path;
}

std::optional<std::string> file_directory_path_text(const ArchiveTree& t, uint16_t record, size_t capacity) {
  return node_path_text(t, t.word(record, AF_DIRECTORY), capacity);
}

TreeLine tree_line_text(const ArchiveTree& t, uint16_t node) {
  std::string s;
  uint8_t flags = t.byte(node, lib::TN_FLAGS);
  s += flags & lib::TN_ROOT ? '\xFA' : flags & lib::TN_FOLDED ? '+' : ' ';
  uint8_t d = t.nodes.node_level(node);
  // Bit k - 1 says whether level k has a line; at the node's own level the next bit picks the
  // corner over the tee. With d = 2 and mask 6, level 1 gives three blanks and level 2 the corner.
  uint16_t mask = t.word(node, DN_CONNECTORS);
  for (uint8_t k = 1; k <= d; ++k) {
    if (d > TREE_DRAWN_LEVELS && k == TREE_DRAWN_LEVELS) {
      s += "...";
      break;
    }
    bool line = mask & (1u << (k - 1));
    if (k < d) s += line ? "\xB3  " : "   ";
    else if (!line) s += "   ";
    else s += mask & (1u << k) ? "\xC0\xC4\xC4" : "\xC3\xC4\xC4";
  }
  std::array<char, 11> f = fixed_name(t, node);
  size_t start = s.size();
  for (int i = 0; i < 8 && f[i] != ' '; ++i) s += f[i];
  if (f[8] != ' ') {
    s += '.';
    s.append(f.data() + 8, 3);
  }
  s.append(13 - (s.size() - start), ' ');
  TreeLine line;
  line.blanks = uint8_t(s.size() < TREE_WINDOW_WIDTH - 1 ? TREE_WINDOW_WIDTH - 1 - s.size() : 0);
  line.text = std::move(s);
  return line;
}

std::string_view archive_file_name(std::string_view archive_path) {
  size_t cut = archive_path.rfind('\\');
  return cut == std::string_view::npos ? archive_path : archive_path.substr(cut + 1);
}

std::optional<std::string> archive_path_title(const ArchiveTree& t, std::string_view archive_path, uint16_t node) {
  std::optional<std::string> path = node_path_text(t, node);
  if (!path) return std::nullopt;
  return std::string(archive_file_name(archive_path)) + ": " + path->substr(2);
}

uint8_t compression_ratio(uint32_t size, uint32_t compressed) {
  if (size < compressed) return 0;
  uint32_t s = size, c = compressed;
  // Both sizes are scaled alike until the top bit of size is set, which keeps precision in the
  // 16-bit division. For 1000 and 250 the upper halves become 64000 and 16000; 64000 / 100 = 640,
  // 16000 / 640 = 25, result 75.
  if ((s >> 16) == 0) {
    s <<= 16;
    c <<= 16;
  }
  for (int i = 0; i < 15 && !(s & 0x80000000u); ++i) {
    s <<= 1;
    c <<= 1;
  }
  uint16_t hundredth = uint16_t((s >> 16) / 100);
  // Only a size of 0 ends here; any other has its top bit set by now.
  if (hundredth == 0) return 99;
  uint32_t r = 100 - (c >> 16) / hundredth;
  // (c >> 16) / hundredth can pass 100 by rounding; the ratio is then 0.
  if (int32_t(r) < 0) return 0;
  return r >= 100 ? 99 : uint8_t(r);
}

uint8_t record_compression_ratio(const ArchiveTree& t, uint16_t record) {
  uint16_t m = t.word(record, AF_MEMBER);
  return compression_ratio(t.record_size(record), m ? t.pool.dword(m, MR_COMPRESSED) : 0);
}

uint16_t measure_tagged_paths(ArchiveTree& t, uint16_t count) {
  uint16_t longest = 0;
  for (uint16_t k = 0; k < count; ++k) {
    uint16_t r = t.pool.list_slot(k);
    if (!(t.byte(r, AF_FLAGS) & AF_TAGGED)) continue;
    uint16_t dir = t.word(r, AF_DIRECTORY);
    // A marked directory lies on a path already measured, which is at least as long, so it cannot
    // raise the maximum.
    if (t.byte(dir, lib::TN_FLAGS) & DN_MEASURED) continue;
    uint32_t length = 0;
    uint16_t n = dir;
    for (uint32_t i = 0; i < WALK_LIMIT && t.nodes.node_level(n) > 0; ++i) {
      t.pool.set_byte(n, lib::TN_FLAGS, uint8_t(t.byte(n, lib::TN_FLAGS) | DN_MEASURED));
      length += dotted_name(t, n).size() + 1;
      n = t.nodes.node_parent(n);
    }
    t.pool.set_byte(dir, lib::TN_FLAGS, uint8_t(t.byte(dir, lib::TN_FLAGS) | DN_MEASURED));
    if (length == 0) length = 1;
    // DOCS\SUB counts 4 + 1 + 3 + 1 = 9 and gives 11; the root counts 1 and gives 3.
    length += 2;
    if (length > longest) longest = uint16_t(length > 0xFFFF ? 0xFFFF : length);
  }
  // A mark left set would make the next call skip that directory.
  walk_drive_nodes(t, ARCHIVE_DRIVE, [&](uint16_t n) {
    t.pool.set_byte(n, lib::TN_FLAGS, uint8_t(t.byte(n, lib::TN_FLAGS) & ~DN_MEASURED));
    return true;
  });
  return longest;
}

}  // namespace vxr::zip
