// Mutated WordPerfect Graphics files through the whole conversion.
#include "picture/shell/fuzz/fuzz_decoder.h"
#include "picture/wpg/wpg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::picture::fuzz_decoder(data, size, vxr::picture::wpg::decode_wpg);
}
