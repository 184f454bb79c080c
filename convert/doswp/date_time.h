// The date-time field code the DOS word-processor readers write for their
// date and time merge fields: the picture ("3 1, 4" a date, "7:9" a time)
// as 30 hex bytes, padded with zero bytes. Readers write pictures, never a
// time, so a conversion gives the same file on every day.
#pragma once
#include <string_view>

#include "convert/engine/idf_write.h"

namespace vxr::conv::doswp {

inline constexpr size_t DATE_TIME_PICTURE_BYTES = 30;
inline constexpr std::string_view DATE_PICTURE = "3 1, 4";
inline constexpr std::string_view TIME_PICTURE = "7:9";

// A picture longer than 30 bytes is cut there.
template <ByteWriter Out>
void writeDateTimeCode(Out& out, std::string_view picture) {
  beginCode(out, Code::DATE_TIME);
  for (size_t i = 0; i < DATE_TIME_PICTURE_BYTES; ++i)
    writeHexByteParam(out, i < picture.size() ? static_cast<uint8_t>(picture[i]) : 0);
  endCode(out);
}

}  // namespace vxr::conv::doswp
