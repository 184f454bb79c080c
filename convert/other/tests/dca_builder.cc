/*
 * Builds DCA bytes from the inside out: text becomes EBCDIC, controls and parameters carry the
 * codes, structured fields wrap both, and the last step stores the fields as a stream or as
 * 512-byte blocks. Lengths are counted from the data handed in and cut to their byte or word
 * without a check. Callers therefore keep a control or parameter within 253 data bytes and a field
 * within 65530.
 */
#include "convert/other/tests/dca_builder.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vxr::conv::other::test {

std::string ebcdic(std::string_view utf8) {
  iconv_t cd = iconv_open("IBM500", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "no IBM500 converter in the C library\n");
    std::abort();
  }
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) {
    std::fprintf(stderr, "text without an EBCDIC form: %s\n", in.c_str());
    std::abort();
  }
  iconv_close(cd);
  // What iconv left unused is cut off: "café" is 5 bytes of UTF-8, so the buffer is 14, 10 stay
  // free and 4 bytes remain.
  out.resize(out.size() - room);
  return out;
}

std::string word(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }

// The count takes in itself and the function byte, but not 2Bh and the class: four parameter bytes
// give a count of 6 in a control of 8 bytes.
std::string control(uint8_t kind, uint8_t function, std::string_view parameters) {
  std::string c = {'\x2B', static_cast<char>(kind), static_cast<char>(parameters.size() + 2), static_cast<char>(function)};
  return c.append(parameters);
}

std::string parameter(uint8_t type, std::string_view data) {
  std::string p = {static_cast<char>(data.size() + 2), static_cast<char>(type)};
  return p.append(data);
}

std::string field(uint8_t kind, uint8_t type, uint8_t format, std::string_view data) {
  std::string f = word(static_cast<uint16_t>(data.size() + 5));
  f += static_cast<char>(kind);
  f += static_cast<char>(type);
  f += static_cast<char>(format);
  return f.append(data);
}

std::string rftStream(const std::vector<std::string>& fields) {
  std::string s = field(0xE1, 0x03, 0x00) + field(0xE2, 0x05, 0x00, std::string(4, '\0'));
  for (const std::string& f : fields) s += f;
  return s;
}

std::string documentEnd() { return field(0xE1, 0x06, 0x00) + textField("\x0C"); }

// Data blocks are numbered first because the index records name them. An index record is 10 bytes
// plus 7 for each entry. In block 0 it starts at 11, so 70 entries end at 511; with one more the
// resize to 512 would cut the record.
std::string blockDocument(const std::vector<BlockEntrySpec>& entries, size_t perIndex) {
  constexpr size_t BLOCK = 512, DATA = 510;
  const size_t indexBlocks = entries.empty() ? 1 : (entries.size() + perIndex - 1) / perIndex;
  // Index blocks first (block 0 and then 1, 2, ...), the data after them.
  std::vector<std::string> blocks(indexBlocks);
  std::vector<std::pair<uint16_t, uint16_t>> placed;  // first block and byte count of each entry
  size_t next = indexBlocks;
  std::vector<std::string> data;
  for (const BlockEntrySpec& e : entries) {
    placed.emplace_back(static_cast<uint16_t>(next), static_cast<uint16_t>(e.fields.size()));
    // An empty entry still takes one block, so that no two entries share a first block.
    for (size_t at = 0; at < e.fields.size() || at == 0; at += DATA) {
      data.push_back(e.fields.substr(at, DATA));
      ++next;
      if (e.fields.empty()) break;
    }
  }
  for (size_t b = 0; b < indexBlocks; ++b) {
    std::string s(2, '\0');
    if (b == 0) s = std::string("\x80\x00\x00\x09\x20\x00\x00\x00\x00\x00\x00", 11);
    const size_t first = b * perIndex, last = std::min(entries.size(), first + perIndex);
    std::string record = word(0) + std::string("\x40\x00", 2) + word(b + 1 < indexBlocks ? static_cast<uint16_t>(b + 1) : 0xFFFF);
    record += static_cast<char>(last - first);
    record += std::string(3, '\0');
    for (size_t i = first; i < last; ++i)
      record += word(placed[i].first) + word(placed[i].second) + entries[i].kind;
    record.replace(0, 2, word(static_cast<uint16_t>(record.size())));
    s += record;
    s.resize(BLOCK, '\0');
    blocks[b] = s;
  }
  std::string file;
  for (const std::string& b : blocks) file += b;
  for (const std::string& d : data) {
    std::string block = std::string(2, '\0') + d;
    block.resize(BLOCK, '\0');
    file += block;
  }
  return file;
}

}  // namespace vxr::conv::other::test
