/*
 * Finds and decodes page layouts stored inside document files, in two separate ways. For layouts
 * kept as text, findTotalWordMarker gives the offsets of the section and parseTotalWordSection
 * turns its lines into a table, where a layout can take values over from the one numbered before
 * it. For binary records, readVolkswriterLayouts walks backwards from the end of the file, gathers
 * the blocks and copies the records out; builtInRecord supplies a ready-made one. Both functions
 * that take a file leave it positioned at its start.
 */
#include "convert/doswp/vwriter_layouts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vxr::conv::doswp::vw {

namespace {

// At most 48 blocks of 128 bytes, 6144 bytes in all, are searched for the start of the record
// area.
constexpr size_t SEARCH_BLOCK = 4096, AREA_BLOCK = 128, MAX_AREA_BLOCKS = 48, AREA_HEADER = 8;

int digitsAt(const std::string& s, size_t& at) {
  int n = 0;
  // The cap keeps a long row of digits from overflowing the int. All the digits are still passed
  // over, and text without digits gives 0.
  for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) n = std::min(n * 10 + (s[at] - '0'), 100000);
  return n;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// MR: markers each with a column in two hex digits.
void readRuler(const std::string& s, size_t at, size_t end, TotalWordLayout& l) {
  // A new ruler replaces the earlier stops of the layout; nothing is merged.
  l.stops.fill(0);
  l.kinds.fill(0);
  int count = 0;
  const auto stop = [&](int column, uint8_t kind) {
    if (count < TOTAL_WORD_STOPS) l.stops[static_cast<size_t>(count)] = static_cast<uint8_t>(column), l.kinds[static_cast<size_t>(count++)] = kind;
  };
  while (at + 2 < end + 1 && count < TOTAL_WORD_STOPS) {
    const char m = s[at];
    const int hi = at + 2 < s.size() ? hexDigit(s[at + 1]) : -1, lo = at + 2 < s.size() ? hexDigit(s[at + 2]) : -1;
    if (std::strchr("\\/#+!.<|@", m) == nullptr || hi < 0 || lo < 0 || at + 2 >= end) {
      // Not a marker with two hex digits inside the line: move on one byte and try again from
      // there.
      ++at;
      continue;
    }
    // "+1E" gives 1 * 16 + 14 = 30, a stop of kind N. Two hex digits reach 255 at most, so the
    // column fits the byte it is stored in.
    const int column = hi * 16 + lo;
    at += 3;
    switch (m) {
      case '\\': l.left = column, stop(column, 'N'); break;
      case '/': l.right = column; break;
      case '#': l.indent = column, stop(column, 'N'); break;
      case '+': stop(column, 'N'); break;
      case '!': stop(column, 'C'); break;
      case '.': stop(column, 'D'); break;
      case '<': stop(column, 'R'); break;
      case '|': l.rightLimit = column; break;
      default: break;
    }
  }
}

// The first place of `what` at or after `from`, block by block (a match may
// run across two blocks), in `at`; false when there is none.
bool findAfter(FileLayer& files, int handle, uint32_t from, std::string_view what, uint32_t& at) {
  files.seekFile(handle, from, 0);
  std::vector<char> block(SEARCH_BLOCK);
  std::string carry;
  uint32_t base = from;
  for (int32_t got; (got = files.readFile(handle, block.data(), SEARCH_BLOCK)) > 0;) {
    const std::string window = carry + std::string(block.data(), static_cast<size_t>(got));
    const size_t found = window.find(what);
    if (found != std::string::npos) {
      // The window begins with the carried bytes, which lie before base. With base 4096, 6 bytes
      // carried and a match at 2, the place is 4096 - 6 + 2 = 4092.
      at = base - static_cast<uint32_t>(carry.size()) + static_cast<uint32_t>(found);
      return true;
    }
    base += static_cast<uint32_t>(got);
    // One byte less than the searched text: enough to complete a match that is cut by the block
    // end, too short to hold a whole one.
    carry = window.substr(window.size() - std::min(window.size(), what.size() - 1));
  }
  return false;
}

}  // namespace

std::optional<TotalWordMarker> findTotalWordMarker(FileLayer& files, int handle) {
  // The whole file, block by block, a match may run across two blocks.
  for (std::string_view marker : {std::string_view("+++TOTAL WORD"), std::string_view("+++LIFETREE")}) {
    // The first marker is looked for in the whole file before the second is tried, so it wins even
    // when it stands later in the file.
    TotalWordMarker m;
    if (findAfter(files, handle, 0, marker, m.at)) {
      // "LYT ***" after it ends the section.
      m.hasEnd = findAfter(files, handle, m.at, "LYT ***", m.sectionEnd);
      files.seekFile(handle, 0, 0);
      return m;
    }
  }
  files.seekFile(handle, 0, 0);
  return std::nullopt;
}

std::vector<TotalWordLayout> parseTotalWordSection(const std::string& s) {
  // Every layout has an entry from the start, and those the section does not mention keep their
  // default values.
  std::vector<TotalWordLayout> layouts(TOTAL_WORD_LAYOUTS);
  int previous = -1;
  for (size_t at = s.find("..LYT "); at != std::string::npos; at = s.find("..LYT ", at + 1)) {
    size_t p = at + 6;
    while (p < s.size() && s[p] == ' ') ++p;
    const int n = digitsAt(s, p);
    if (n < 1 || n > TOTAL_WORD_LAYOUTS) continue;  // 0 and 101-900 name no layout; above 900 skips
    TotalWordLayout& l = layouts[static_cast<size_t>(n - 1)];
    bool haveLl = false, haveLe = false, haveRuler = false;
    size_t lineEnd = s.find('\r', p);
    if (lineEnd == std::string::npos) lineEnd = s.size();
    while (p < lineEnd) {
      while (p < lineEnd && s[p] == ' ') ++p;
      if (p + 1 >= lineEnd || s[p] == ';') break;
      const std::string key = s.substr(p, 2);
      p += 2;
      if (key == "MR") {
        // The ruler takes the rest of the line, so keys after MR are not looked at.
        readRuler(s, p, lineEnd, l);
        haveRuler = true;
        break;
      }
      // Without a ';' find gives npos and the value runs to the end of the line.
      const size_t valueEnd = std::min(s.find(';', p), lineEnd);
      const std::string value = s.substr(p, valueEnd - p);
      size_t v = 0;
      const int number = digitsAt(value, v);
      // Integer division drops remainders at each step below: OL 1100 gives 110, then 660, then 66
      // lines, while OL 665 gives 66, then 396, then 39. RP 10 gives a spacing of 4.
      if (key == "RP") l.spacing = number / 5 + 2;
      else if (key == "LD") l.ld = number;
      else if (key == "CO") l.columns = number + 1;
      else if (key == "PL") l.pageLength = number;
      else if (key == "OL") l.pageLength = (number / 10) * 6 / 10;
      else if (key == "OW") l.width = number;
      else if (key == "OC") l.top = (number / 10) * 6 / 10;
      else if (key == "CQ") l.bottom = (number / 10) * 6 / 10;
      else if (key == "LL") l.ll = number, haveLl = true;
      else if (key == "LE") l.le = number, haveLe = true;
      else if (key == "FJ") l.justified = !value.empty() && value[0] == 't';
      p = valueEnd + 1;
    }
    // A line that does not repeat the number before it inherits from n - 1.
    if (n != previous && n > 1) {
      // The layout before is copied as it stands at this point, so the order of lines in the
      // section matters. A further line for the same number skips this and keeps what its first
      // line set.
      const TotalWordLayout& from = layouts[static_cast<size_t>(n - 2)];
      if (!haveLl) l.ll = from.ll;
      if (!haveLe) l.le = from.le;
      if (!haveRuler) {
        l.stops = from.stops, l.kinds = from.kinds;
        l.pageLength = from.pageLength, l.width = from.width, l.left = from.left, l.right = from.right;
        l.indent = from.indent, l.rightLimit = from.rightLimit, l.columns = from.columns;
      }
    }
    previous = n;
  }
  return layouts;
}

LayoutRecord builtInRecord() {
  LayoutRecord r{};
  const std::pair<size_t, uint8_t> values[] = {{0, 3},  {1, 66}, {2, 6},  {4, 10},  {7, 1},  {14, 1},
                                               {16, 1}, {18, 1}, {19, 6}, {20, 60}, {23, 3}, {26, 63},
                                               {30, 65}, {34, 250}, {285, 2}, {286, 6}, {287, 1}};
  for (const auto& [at, v] : values) r[at] = v;
  for (size_t i = 0; i < 249; ++i) {
    const int column = static_cast<int>(i) + 1;
    // Column 65 is tested before the columns ending in 5. Its '*' is what scanRuler reads as a
    // right margin with hard line ends.
    r[36 + i] = column == 1 ? '\\' : column == 65 ? '*' : column % 10 == 5 ? '+' : '-';
  }
  return r;
}

// Returns 0 also when the file is too small or no area is found, with records left empty; 2 means
// a block could not be read and 9 that there is no usable record count.
int readVolkswriterLayouts(FileLayer& files, int handle, std::vector<LayoutRecord>& records) {
  records.clear();
  const int64_t size = files.seekFile(handle, 0, 2);
  int result = 0;
  if (size > 512) {
    // Blocks backwards from the one that ends 128 bytes before the end, to
    // the block (not the first read) whose last two bytes are 1Ah 1Ah.
    std::vector<uint8_t> area;
    int64_t at = size - 2 * static_cast<int64_t>(AREA_BLOCK);
    bool found = false;
    for (size_t n = 0; n < MAX_AREA_BLOCKS && at >= 0; ++n, at -= AREA_BLOCK) {
      uint8_t block[AREA_BLOCK];
      if (files.seekFile(handle, at, 0) != at || files.readFile(handle, block, AREA_BLOCK) != AREA_BLOCK) {
        result = 2;
        break;
      }
      if (n > 0 && block[AREA_BLOCK - 2] == 0x1A && block[AREA_BLOCK - 1] == 0x1A) {
        found = true;
        break;
      }
      // Put in front because the blocks are read backwards, so area ends up in file order and
      // begins with the block after the 1Ah 1Ah one.
      area.insert(area.begin(), block, block + AREA_BLOCK);
    }
    if (found && result == 0 && area.size() >= AREA_HEADER) {
      int count = area[3];
      // A count byte outside 1 to 15 is replaced by the number of whole records in the first two
      // bytes, low byte first, less 2.
      if (count < 1 || count > 15) count = (static_cast<int>(area[0] | area[1] << 8) - 2) / static_cast<int>(RECORD_SIZE);
      if (count < 1) {
        result = 9;
      } else {
        count = std::min<int>(count, static_cast<int>(MAX_RECORDS));
        for (int i = 0; i < count; ++i) {
          const size_t from = AREA_HEADER + static_cast<size_t>(i) * RECORD_SIZE;
          if (from + RECORD_KEPT > area.size()) break;  // not held whole: dropped
          LayoutRecord r;
          // Records lie RECORD_SIZE apart but only their first RECORD_KEPT bytes are copied, so
          // the last one may lack its tail and still be kept.
          std::copy(area.begin() + static_cast<long>(from), area.begin() + static_cast<long>(from + RECORD_KEPT), r.begin());
          records.push_back(r);
        }
      }
    }
  }
  files.seekFile(handle, 0, 0);
  return result;
}

}  // namespace vxr::conv::doswp::vw
