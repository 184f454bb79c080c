// The archive writer's member records: one central directory file header
// (with its name, extra field and comment) per member, and the tag number
// of the tagged file it belongs to in this run. The top bits of the flags
// are the run's marks; every header written clears them. The member table
// is kept in stored-name order.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/engine/zip_layout.h"

namespace vxr::zip {

inline constexpr uint16_t MARK_COMPRESS = 0x8000;  // its file is compressed in pass 2
inline constexpr uint16_t MARK_DONE = 0x2000;      // written to the new archive
inline constexpr uint16_t MARK_SKIPPED = 0x1000;   // too large for the disk: neither written nor listed
inline constexpr uint16_t MARKS = 0xF000;

inline constexpr size_t MEMBER_TABLE_MAX = 8000;
inline constexpr uint16_t FIELD_LENGTHS_MAX = 65488;  // name + extra + comment of an old record
inline constexpr uint16_t STORED_NAME_MAX = 255;

struct CompressEntry {
  uint16_t tag = 0;
  std::vector<uint8_t> record;  // 46 bytes, then name, extra field, comment

  uint16_t u16(unsigned at) const { return get16(record.data() + at); }
  uint32_t u32(unsigned at) const { return get32(record.data() + at); }
  void set16(unsigned at, uint16_t v) { put16(record.data() + at, v); }
  void set32(unsigned at, uint32_t v) { put32(record.data() + at, v); }

  uint16_t flags() const { return u16(CEN_FLAGS); }
  bool marked(uint16_t mark) const { return flags() & mark; }
  void mark(uint16_t m) { set16(CEN_FLAGS, uint16_t(flags() | m)); }
  void unmark(uint16_t m) { set16(CEN_FLAGS, uint16_t(flags() & ~m)); }
  // DOS time and date as one value, date first.
  uint32_t when() const { return (uint32_t(u16(CEN_DATE)) << 16) | u16(CEN_TIME); }
  std::string_view name() const {
    return {reinterpret_cast<const char*>(record.data()) + CEN_FIXED_SIZE, u16(CEN_NAME_LENGTH)};
  }
  uint16_t extra_length() const { return u16(CEN_EXTRA_LENGTH); }
  const uint8_t* extra() const { return record.data() + CEN_FIXED_SIZE + u16(CEN_NAME_LENGTH); }
};

using MemberTable = std::vector<std::unique_ptr<CompressEntry>>;

// The writer's name order: byte by byte; the shorter of two names that agree
// to its end is smaller; at the first difference, a name whose rest holds a
// "/" comes after one whose rest does not (a directory's files before its
// subdirectories' contents); when both rests hold one, "/" counts as 0 and
// "." as 20h; otherwise the bytes compare unsigned. <0, 0 or >0.
int compare_stored_names(std::string_view a, std::string_view b);

bool in_name_order(const MemberTable& t);
// The old directory's reorder: a fixed shuffle (so a reversed table does
// not meet the quicksort's worst case), then a quicksort by name.
void shuffle_and_sort(MemberTable& t);

}  // namespace vxr::zip
