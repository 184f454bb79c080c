/*
 * Lays the interface block out in the arena's memory and copies its parts back into C++ values.
 * Every access goes byte by byte through a segment and a 16-bit offset. The block holds offset
 * words for its three tables and its configuration record, and the read and write functions follow
 * those words, so place_interface_block must have filled them in before the others are used.
 */
#include "host/block_setup.h"

#include <algorithm>
#include <cstring>

namespace vxr::host {

using namespace lib;

namespace {

uint16_t word_at(const mem::Arena& a, uint16_t seg, uint16_t off) {
  // Low byte first: 34h, 12h reads as 1234h. The cast wraps the offset, so a word at FFFFh takes
  // its high byte from offset 0 of the same segment.
  return uint16_t(a.rd8(mem::linear(seg, off)) | (a.rd8(mem::linear(seg, uint16_t(off + 1))) << 8));
}
void put_word(mem::Arena& a, uint16_t seg, uint16_t off, uint16_t v) {
  a.wr8(mem::linear(seg, off), uint8_t(v));
  a.wr8(mem::linear(seg, uint16_t(off + 1)), uint8_t(v >> 8));
}
void put_bytes(mem::Arena& a, uint16_t seg, uint16_t off, std::span<const uint8_t> b) {
  for (size_t i = 0; i < b.size(); ++i) a.wr8(mem::linear(seg, uint16_t(off + i)), b[i]);
}
void get_bytes(const mem::Arena& a, uint16_t seg, uint16_t off, std::span<uint8_t> b) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = a.rd8(mem::linear(seg, uint16_t(off + i)));
}

}  // namespace

void place_interface_block(mem::Arena& arena, uint16_t seg, uint16_t off, const ModuleTables& tables,
                           const ConfigurationRecord& config) {
  put_bytes(arena, seg, off, IB_SIGNATURE_BYTES);
  put_word(arena, seg, uint16_t(off + IB_RESULT), 0);
  put_word(arena, seg, uint16_t(off + IB_SERVICE_OFF), mem::SERVICE_ENTRY_OFF);
  put_word(arena, seg, uint16_t(off + IB_SERVICE_SEG), mem::SERVICE_ENTRY_SEG);
  // The stored offsets count from the segment, not from the block: with off 100h, table 1's word
  // holds 120h.
  put_word(arena, seg, uint16_t(off + IB_TABLE1), uint16_t(off + mem::IFACE_TABLE1_OFF));
  put_word(arena, seg, uint16_t(off + IB_TABLE2), uint16_t(off + mem::IFACE_TABLE2_OFF));
  put_word(arena, seg, uint16_t(off + IB_TABLE3), uint16_t(off + mem::IFACE_TABLE3_OFF));
  put_word(arena, seg, uint16_t(off + IB_CONFIG), uint16_t(off + mem::IFACE_CONFIG_OFF));
  // Must come after the offset words, because write_block_tables reads them back from the arena to
  // find each table.
  write_block_tables(arena, tables, seg, off);
  put_bytes(arena, seg, uint16_t(off + mem::IFACE_CONFIG_OFF), config.bytes);
}

void place_interface_block(mem::Arena& arena, const ModuleTables& tables, const ConfigurationRecord& config) {
  place_interface_block(arena, mem::IFACE_SEG, 0, tables, config);
}

uint16_t read_block_result(const mem::Arena& arena, uint16_t seg, uint16_t off) {
  return word_at(arena, seg, uint16_t(off + IB_RESULT));
}

void write_block_result(mem::Arena& arena, uint16_t result, uint16_t seg, uint16_t off) {
  put_word(arena, seg, uint16_t(off + IB_RESULT), result);
}

ModuleTables read_block_tables(const mem::Arena& arena, uint16_t seg, uint16_t off) {
  ModuleTables t;
  // The offset comes from the block as it stands now, and the destination's size sets how many
  // bytes are copied.
  get_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE1)), t.table1);
  get_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE2)), t.table2);
  get_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE3)), t.table3);
  return t;
}

void write_block_tables(mem::Arena& arena, const ModuleTables& tables, uint16_t seg, uint16_t off) {
  put_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE1)), tables.table1);
  put_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE2)), tables.table2);
  put_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_TABLE3)), tables.table3);
}

ConfigurationRecord read_block_config(const mem::Arena& arena, uint16_t seg, uint16_t off) {
  ConfigurationRecord r;
  get_bytes(arena, seg, word_at(arena, seg, uint16_t(off + IB_CONFIG)), r.bytes);
  return r;
}

std::string_view table_text(std::span<const uint8_t> table) {
  const char* p = reinterpret_cast<const char*>(table.data());
  // The view borrows the table's bytes, so it must not outlive them. Without a NUL it covers the
  // whole table.
  return {p, strnlen(p, table.size())};
}

void set_table_text(std::span<uint8_t> table, std::string_view text) {
  // Clearing first removes any longer old text, so text must not point into this same table.
  std::fill(table.begin(), table.end(), 0);
  // A 16-byte table takes at most 15 bytes of text; the rest is cut off.
  size_t n = std::min(text.size(), table.size() - 1);
  std::memcpy(table.data(), text.data(), n);
}

}  // namespace vxr::host
