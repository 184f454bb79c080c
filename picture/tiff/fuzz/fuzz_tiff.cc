// Mutated TIFF and EPS files through the whole conversion.
#include "picture/shell/fuzz/fuzz_decoder.h"
#include "picture/tiff/tiff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::picture::fuzz_decoder(data, size, vxr::picture::tiff::decode_tiff);
}
