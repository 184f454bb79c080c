#include "zip/engine/member_stream.h"

namespace vxr::zip {

void BitReader::refill_slow() {
  while (count <= 56) {
    if (in != end) {
      bits |= uint64_t(*in++) << count;
      count += 8;
    } else if (!ended && source->next_piece(in, end)) {
      continue;
    } else {
      ended = true;
      ++padding;  // a zero byte: the bits above count are already clear
      count += 8;
    }
  }
}

}  // namespace vxr::zip
