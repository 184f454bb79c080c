// The style table of versions 5 and 6: a head at the offset the word at 16
// gives, a chain of index blocks naming the styles, and one record each.
// A value that says "inherit" takes the nearest earlier style's.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "convert/doswp/wordstar_internal.h"
#include "convert/doswp/wordstar_reader.h"

namespace vxr::conv::doswp::ws {

namespace {

// RECORD_USED is one past the highest byte styleOf() reads, r[95], so it has to grow with any
// field read further on.
constexpr size_t HEAD = 18, ENTRY = 33, NAME = 24, RECORD_USED = 96;
// Caps on counts and sizes that come from the file; MAX_BLOCKS also ends an index chain that loops
// back on itself.
constexpr size_t MAX_STYLES = 1000, MAX_RECORD = 4096, MAX_BLOCKS = 1000;

int16_t s16(const uint8_t* p) { return static_cast<int16_t>(makeWord(p[0], p[1])); }
uint32_t u32(const uint8_t* p) { return makeWord(p[0], p[1]) | uint32_t{makeWord(p[2], p[3])} << 16; }

struct IndexEntry {
  std::string name;
  uint32_t offset;
  uint16_t number;
};

// True only when the seek lands exactly at the wanted place and all the bytes arrive, so a short
// read counts as a failure.
bool readAt(FileLayer& files, int handle, int64_t at, uint8_t* buffer, uint32_t count) {
  return files.seekFile(handle, at, 0) == at && files.readFile(handle, buffer, count) == static_cast<int32_t>(count);
}

std::string nameOf(const uint8_t* p) {
  std::string name(reinterpret_cast<const char*>(p), NAME);
  // Without a NUL find() gives npos, and min() then keeps the full 24 bytes.
  name.resize(std::min(name.find('\0'), name.size()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The index entries that name a record, numbered by their place among all.
std::vector<IndexEntry> readIndex(FileLayer& files, int handle, uint32_t table, const uint8_t* head, size_t declared) {
  std::vector<IndexEntry> entries;
  uint32_t count = head[13];
  uint32_t nextBlock = u32(head + 14);
  int64_t at = int64_t{table} + HEAD;
  uint16_t number = 0;
  for (size_t blocks = 0; blocks < MAX_BLOCKS; ++blocks) {
    // The number steps on for an entry with offset 0 too, though that entry is dropped: offsets
    // 500, 0, 700 give styles numbered 0 and 2. The declared count limits the entries kept, not
    // those passed over.
    for (uint32_t i = 0; i < count && entries.size() < declared; ++i, ++number) {
      uint8_t e[ENTRY];
      if (!readAt(files, handle, at, e, ENTRY)) return entries;
      at += ENTRY;
      const uint32_t offset = u32(e + 29);
      if (offset != 0) entries.push_back({nameOf(e), offset, number});
    }
    if (nextBlock == 0 || entries.size() >= declared) break;
    // A later block opens with 5 bytes, its entry count and the next block's offset, and its
    // entries follow at once. Offsets count from the start of the table.
    uint8_t b[5];
    if (!readAt(files, handle, int64_t{table} + nextBlock, b, 5)) break;
    at = int64_t{table} + nextBlock + 5;
    count = b[0];
    nextBlock = u32(b + 1);
  }
  return entries;
}

// One record, its inherited values taken from the styles before it.
Style styleOf(const IndexEntry& e, const uint8_t* r, const std::vector<Style>& earlier) {
  Style s;
  s.name = e.name;
  s.number = e.number;
  // Passes over earlier styles that lack the value; when none has it, the defaults of Style stay.
  const auto inherit = [&](auto has) -> const Style* {
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
      if (has(*it)) return &*it;
    return nullptr;
  };
  if (s16(r) == -1) {
    if (const Style* f = inherit([](const Style& x) { return x.width != -1; }))
      s.width = f->width, s.height = f->height, s.fontFlags = f->fontFlags;
  } else {
    s.width = s16(r), s.height = s16(r + 2), s.fontFlags = makeWord(r[4], r[5]);
  }
  // The fields below look just one style back, as that style's own values are already resolved.
  // For the first style the marker falls through to the plain case: a left margin of -2 becomes 0,
  // a right one 65.
  const Style* prev = earlier.empty() ? nullptr : &earlier.back();
  s.leftMargin = s16(r + 10) == -2 && prev ? prev->leftMargin : std::max<int16_t>(s16(r + 10), 0);
  const int16_t right = s16(r + 12);
  s.rightMargin = right == -2 && prev ? prev->rightMargin : (right < 1 ? 65 : right);
  const int16_t margin = s16(r + 14);
  // Rounds to the nearest 180 units: 700 gives 790 / 180 = 4, while 600 gives 690 / 180 = 3.
  s.paragraphMargin = margin == -2 && prev ? prev->paragraphMargin : margin < 0 ? -1 : (margin + 90) / 180;
  if (r[20] == 0xFF) {
    if (prev) s.normalStops = prev->normalStops, s.decimalStops = prev->decimalStops, s.stops = prev->stops;
  } else {
    s.normalStops = std::min<uint8_t>(r[18], 32);
    // Both kinds share 32 slots: after 30 normal stops, 5 decimal ones are cut to 2.
    s.decimalStops = static_cast<uint8_t>(std::min(r[19], static_cast<uint8_t>(32 - s.normalStops)));
    for (size_t i = 0; i < 32; ++i) s.stops[i] = s16(r + 20 + 2 * i);
  }
  const int16_t alignment = s16(r + 86);
  s.alignment = alignment == -1 && prev ? prev->alignment : alignment;
  const int16_t height = s16(r + 88);
  s.lineHeight = height == 0 && prev ? prev->lineHeight : height;
  const bool attributesInherit = makeWord(r[91], r[92]) == 0 && s16(r + 93) == -1;
  s.attributes = attributesInherit && prev ? prev->attributes : r[91];
  s.colour = r[95];
  return s;
}

}  // namespace

std::vector<Style> readWordStarStyleTable(FileLayer& files, int handle) {
  std::vector<Style> styles;
  uint8_t word[4], head[HEAD];
  const bool haveTable = readAt(files, handle, 16, word, 4) && u32(word) != 0 && readAt(files, handle, u32(word), head, HEAD);
  if (haveTable) {
    const uint32_t table = u32(word);
    const size_t declared = std::min<size_t>(makeWord(head[5], head[6]), MAX_STYLES);
    const size_t recordSize = std::min<size_t>(makeWord(head[7], head[8]), MAX_RECORD);
    const std::vector<IndexEntry> entries = readIndex(files, handle, table, head, declared);
    // At least 96 bytes whatever size is declared; bytes the file does not supply stay 0, which
    // for the line height means inherit.
    std::vector<uint8_t> record(std::max(recordSize, RECORD_USED), 0);
    for (const IndexEntry& e : entries) {
      std::fill(record.begin(), record.end(), 0);
      if (recordSize == 0 || !readAt(files, handle, int64_t{table} + e.offset, record.data(), static_cast<uint32_t>(recordSize))) {
        // One unreadable record drops the whole table, unlike a broken index chain, whose entries
        // read so far are still used.
        styles.clear();
        break;
      }
      styles.push_back(styleOf(e, record.data(), styles));
    }
  }
  // Reached on every path, with or without a table, so the file is put back to its start.
  files.seekFile(handle, 0, 0);
  return styles;
}

}  // namespace vxr::conv::doswp::ws
