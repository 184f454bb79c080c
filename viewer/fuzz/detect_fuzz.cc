// Any bytes through the document and picture detectors: no read past the buffer, no endless
// walk, and a version only with a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "viewer/document_format.h"
#include "viewer/picture_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the given length, so the sanitizer sees any overread.
  std::vector<uint8_t> copy(data, data + (size > 4096 ? 4096 : size));
  int version = 12345;
  int code = vxr::viewer::detect_document_format(copy.data(), int(copy.size()), &version);
  if (code == 0 && version != 0) std::abort();
  vxr::viewer::PictureFacts facts;
  vxr::viewer::detect_picture_format(copy.data(), int(copy.size()), &facts);
  return 0;
}
