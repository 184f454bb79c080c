/*
 * Finds a drive's entry in DOS's current directory structures and classifies a flags word taken
 * from such an entry. drive_cds_entry only works out the address; reading the flags there and
 * passing them to drive_kind_of is left to the caller.
 */
#include "lib/drive_tables.h"

namespace vxr::lib {

namespace {

struct KindRow {
  uint16_t flags;
  DriveKind kind;
};
constexpr KindRow KINDS[] = {
    {0x4000, DriveKind::LOCAL},   {0x5000, DriveKind::SUBSTITUTED}, {0x6000, DriveKind::JOINED},
    {0x8000, DriveKind::NETWORK}, {0xC000, DriveKind::NETWORK},
};

}  // namespace

std::optional<dos::FarPointer> drive_cds_entry(dos::Dos& dos, uint8_t drive) {
  auto [major, minor] = dos.version();
  if (major < 3 || (major == 3 && minor < 10)) return std::nullopt;
  dos::FarPointer lol = dos.list_of_lists();
  mem::Arena& a = dos.arena();
  uint8_t last = a.rd8(lol.linear() + dos::LOL_LASTDRIVE);
  if (drive >= last) return std::nullopt;
  uint32_t far = a.rd32(lol.linear() + dos::LOL_CDS);
  if (far == 0xFFFFFFFFu) return std::nullopt;
  uint16_t size = major >= 4 ? dos::CDS_ENTRY_DOS4 : dos::CDS_ENTRY_DOS3;
  // Drive 2 under DOS 3 lies 2 * 81 = 162 bytes past the table's offset, in the same segment.
  dos::FarPointer entry{uint16_t(far >> 16), uint16_t(uint16_t(far) + drive * size)};
  return entry;
}

DriveKind drive_kind_of(uint16_t cds_flags) {
  // The whole word must match: 4001h gives UNKNOWN, not LOCAL.
  for (const KindRow& r : KINDS)
    if (r.flags == cds_flags) return r.kind;
  return DriveKind::UNKNOWN;
}

}  // namespace vxr::lib
