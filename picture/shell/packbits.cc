/*
 * Expands run-length data from the picture input into a caller's buffer until the buffer is full
 * or the input ends.
 */
#include "picture/shell/packbits.h"

#include <cstring>

namespace vxr::picture {

size_t unpack_packbits(PictureInput& in, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    int n = in.input_get_byte();
    if (n < 0) break;
    if (n < 0x80) {
      // With n = 4 and 3 bytes of room, run is 5, take 3, and 2 are skipped.
      size_t run = size_t(n) + 1, take = run < count - done ? run : count - done;
      size_t got = in.input_read(out + done, take);
      done += got;
      if (got < take) break;
      if (run > take && in.input_seek(int64_t(run - take), 1) < 0) break;
    } else if (n > 0x80) {
      int v = in.input_get_byte();
      if (v < 0) break;
      size_t run = size_t(257 - n), take = run < count - done ? run : count - done;
      std::memset(out + done, v, take);
      done += take;
    }
  }
  return done;
}

}  // namespace vxr::picture
