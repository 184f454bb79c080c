// A floppy that starts a volume of a spanned archive: its FATs cleared but
// for the clusters marked bad, its root directory zeroed, and the label
// "PKBACK# nnn" that marks it. Only a FAT disk the run was given as an image
// can be written so: absolute writes never reach a device.
#pragma once
#include <cstdint>
#include <string>

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

inline constexpr unsigned SPANNED_VOLUMES_MAX = 256;

// The label's name as DOS creates it: "PKBACK#." and the disk number + 1 in
// three digits (disk 0 is "PKBACK#.001"); DOS keeps it as "PKBACK# 001".
std::string spanned_label(unsigned disk_number);

// Drive 1 = A. 0, or 1 when the parameter block, a sector or a chunk
// larger than the work buffer stops it.
int wipe_spanned_disk(dos::Dos& d, uint8_t drive);

// The wipe, then the label; 0, or 1 (nothing more is written after a failure).
int prepare_spanned_volume(dos::Dos& d, uint8_t drive, unsigned disk_number);

}  // namespace vxr::zip
