// What a module reads of DOS's drive tables to tell what a drive is: the
// current directory structure entry of a drive from the list of lists, and
// the kind its flags word names.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/dos/dos.h"

namespace vxr::lib {

// The entry of drive (0 = A): 81 bytes an entry below DOS 4, 88 from DOS 4.
// None (the carry) below DOS 3.10, which has no such tables, or for a drive
// at or beyond LASTDRIVE.
std::optional<dos::FarPointer> drive_cds_entry(dos::Dos& dos, uint8_t drive);

enum class DriveKind : uint8_t { UNKNOWN, LOCAL, SUBSTITUTED, JOINED, NETWORK };

// The kind the entry's flags word (offset 43h) names.
DriveKind drive_kind_of(uint16_t cds_flags);

}  // namespace vxr::lib
