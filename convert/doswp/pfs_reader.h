// The PFS reader: First Choice, Professional Write and Type 3 documents, the
// entry of vxr_vpfs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::doswp {

inline constexpr uint16_t PFS_SOURCE_FORMAT = 8;

// The kinds the markers at 8 and 640 tell apart; the number is the one the
// viewer passes as the version digit.
enum PfsKind : int {
  PFS_PRO_WRITE = 0,  // Professional Write
  PFS_TYPE3 = 1,      // Type 3, version 0
  PFS_FIRST0 = 2,     // First Choice, versions 0 to 3
  PFS_FIRST1 = 3,
  PFS_TYPE4 = 4,      // Type 3, version 1
  PFS_FIRST2 = 5,
  PFS_FIRST3 = 6,
};

// The kind of a document from its first bytes, or -1 (fewer than 1024 bytes
// are no document).
int pfsKindOf(const uint8_t* first, size_t size);
// The same from an open document, which is left at its start again; -2
// when it cannot be read.
inline constexpr int PFS_UNREADABLE = -2;
int detectPfsKind(Engine& eng, int handle);

int convertPfs(Engine& eng, int argc, char** argv);

}  // namespace vxr::conv::doswp
