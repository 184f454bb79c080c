// The host's interface block: the record whose address a module gets on its
// command line, and the three tables it points at. Offsets are from the start
// of the block; the table and record offsets are within the block's segment.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vxr::lib {

inline constexpr size_t IB_SIGNATURE = 0x00;       // 6 bytes
inline constexpr size_t IB_RESULT = 0x06;          // word
inline constexpr size_t IB_SERVICE_OFF = 0x08;     // word: far service entry, offset first
inline constexpr size_t IB_SERVICE_SEG = 0x0A;     // word
inline constexpr size_t IB_TABLE1 = 0x0C;          // word: offset of table 1
inline constexpr size_t IB_TABLE2 = 0x0E;
inline constexpr size_t IB_TABLE3 = 0x10;
inline constexpr size_t IB_CONFIG = 0x12;          // word: offset of the configuration record
inline constexpr size_t INTERFACE_BLOCK_SIZE = 0x14;

inline constexpr std::array<uint8_t, 6> IB_SIGNATURE_BYTES = {0x0D, 0x03, 0x0D, 0x03, 0x0D, 0x03};

inline constexpr size_t TABLE1_SIZE = 256;
inline constexpr size_t TABLE2_SIZE = 256;
inline constexpr size_t TABLE3_SIZE = 16;

// Module result words, as the host acts on them.
inline constexpr uint16_t RESULT_RETURN = 0;      // back to the host (or table 2 after the compress front end)
inline constexpr uint16_t RESULT_NO_MEMORY = 1;   // archive manager or compressor could not start
inline constexpr uint16_t RESULT_MENU_BATCH = 2;  // the menu item's batch file is written
inline constexpr uint16_t RESULT_CHAIN = 3;       // run table 2 with the same block
inline constexpr uint16_t RESULT_PICTURE = 4;     // run the picture viewer in table 2, table 1 its tail
inline constexpr uint16_t RESULT_DRAWING = 5;     // run the drawing viewer
inline constexpr uint16_t RESULT_NO_ARCHIVE = 10; // the archive could not be logged

// A module's own copies of the block's tables.
struct ModuleTables {
  std::array<uint8_t, TABLE1_SIZE> table1{};
  std::array<uint8_t, TABLE2_SIZE> table2{};
  std::array<uint8_t, TABLE3_SIZE> table3{};
};

}  // namespace vxr::lib
