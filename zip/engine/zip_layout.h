// Byte layouts of the ZIP records the engine reads, as the published ZIP
// format lays them out (all fields little-endian).
#pragma once
#include <cstdint>

namespace vxr::zip {

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }
inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) { put16(p, uint16_t(v)); put16(p + 2, uint16_t(v >> 16)); }

// Signatures: "PK" and two bytes.
inline constexpr uint8_t SIG_CENTRAL[4] = {'P', 'K', 1, 2};
inline constexpr uint8_t SIG_LOCAL[4] = {'P', 'K', 3, 4};
inline constexpr uint8_t SIG_END[4] = {'P', 'K', 5, 6};

// Central directory file header: 46 fixed bytes, then name, extra field, comment.
inline constexpr unsigned CEN_VERSION_MADE = 4;
inline constexpr unsigned CEN_VERSION_NEEDED = 6;
inline constexpr unsigned CEN_FLAGS = 8;
inline constexpr unsigned CEN_METHOD = 10;
inline constexpr unsigned CEN_TIME = 12;
inline constexpr unsigned CEN_DATE = 14;
inline constexpr unsigned CEN_CRC = 16;
inline constexpr unsigned CEN_COMPRESSED = 20;
inline constexpr unsigned CEN_UNCOMPRESSED = 24;
inline constexpr unsigned CEN_NAME_LENGTH = 28;
inline constexpr unsigned CEN_EXTRA_LENGTH = 30;
inline constexpr unsigned CEN_COMMENT_LENGTH = 32;
inline constexpr unsigned CEN_DISK_START = 34;
inline constexpr unsigned CEN_INTERNAL_ATTR = 36;
inline constexpr unsigned CEN_EXTERNAL_ATTR = 38;
inline constexpr unsigned CEN_LOCAL_OFFSET = 42;
inline constexpr unsigned CEN_FIXED_SIZE = 46;

// Local file header: 30 fixed bytes, then name and extra field.
inline constexpr unsigned LOC_VERSION_NEEDED = 4;
inline constexpr unsigned LOC_FLAGS = 6;
inline constexpr unsigned LOC_METHOD = 8;
inline constexpr unsigned LOC_TIME = 10;
inline constexpr unsigned LOC_CRC = 14;
inline constexpr unsigned LOC_COMPRESSED = 18;
inline constexpr unsigned LOC_UNCOMPRESSED = 22;
inline constexpr unsigned LOC_NAME_LENGTH = 26;
inline constexpr unsigned LOC_EXTRA_LENGTH = 28;
inline constexpr unsigned LOC_FIXED_SIZE = 30;

// End of central directory record: 22 fixed bytes, then the comment.
inline constexpr unsigned END_THIS_DISK = 4;
inline constexpr unsigned END_DIRECTORY_DISK = 6;
inline constexpr unsigned END_DISK_ENTRIES = 8;
inline constexpr unsigned END_TOTAL_ENTRIES = 10;
inline constexpr unsigned END_DIRECTORY_SIZE = 12;
inline constexpr unsigned END_DIRECTORY_OFFSET = 16;
inline constexpr unsigned END_COMMENT_LENGTH = 20;
inline constexpr unsigned END_FIXED_SIZE = 22;

// Extra field records: a 2-byte tag, a 2-byte length, the data. The Unicode
// path record holds a version (1), the CRC-32 of the entry's name and the
// name in UTF-8.
inline constexpr uint16_t EXTRA_UNICODE_PATH = 0x7075;

// General purpose flag bits.
inline constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
inline constexpr uint16_t FLAG_IMPLODE_8K = 0x0002;
inline constexpr uint16_t FLAG_IMPLODE_3_TREES = 0x0004;
inline constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
inline constexpr uint16_t FLAG_UTF8_NAME = 0x0800;

// Compression methods.
inline constexpr uint16_t METHOD_STORED = 0;
inline constexpr uint16_t METHOD_SHRUNK = 1;
inline constexpr uint16_t METHOD_REDUCED_1 = 2;
inline constexpr uint16_t METHOD_REDUCED_4 = 5;
inline constexpr uint16_t METHOD_IMPLODED = 6;
inline constexpr uint16_t METHOD_TOKENIZED = 7;
inline constexpr uint16_t METHOD_DEFLATED = 8;

}  // namespace vxr::zip
