// The host's side of the interface block: laying it out in the arena with its
// tables and configuration record, and reading back what a module left.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/configuration_record.h"
#include "lib/interface_block.h"
#include "platform/memory/arena.h"

namespace vxr::host {

// Writes the block at seg:off with the tables and the record right after it
// (at +20h, +120h, +220h and +230h), result 0 and the service entry token.
void place_interface_block(mem::Arena& arena, uint16_t seg, uint16_t off, const lib::ModuleTables& tables,
                           const lib::ConfigurationRecord& config);
// The block at its usual place, 1000:0000.
void place_interface_block(mem::Arena& arena, const lib::ModuleTables& tables,
                           const lib::ConfigurationRecord& config);

uint16_t read_block_result(const mem::Arena& arena, uint16_t seg = mem::IFACE_SEG, uint16_t off = 0);
void write_block_result(mem::Arena& arena, uint16_t result, uint16_t seg = mem::IFACE_SEG, uint16_t off = 0);
lib::ModuleTables read_block_tables(const mem::Arena& arena, uint16_t seg = mem::IFACE_SEG, uint16_t off = 0);
void write_block_tables(mem::Arena& arena, const lib::ModuleTables& tables, uint16_t seg = mem::IFACE_SEG,
                        uint16_t off = 0);
lib::ConfigurationRecord read_block_config(const mem::Arena& arena, uint16_t seg = mem::IFACE_SEG,
                                           uint16_t off = 0);

// A table's text: the bytes up to the first NUL.
std::string_view table_text(std::span<const uint8_t> table);
// Sets a table to a text, NUL-padded; the last byte always stays NUL.
void set_table_text(std::span<uint8_t> table, std::string_view text);

}  // namespace vxr::host
