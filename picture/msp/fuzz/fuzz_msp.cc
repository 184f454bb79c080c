// Mutated Microsoft Paint files through the whole conversion.
#include "picture/msp/msp_decoder.h"
#include "picture/shell/fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::picture::fuzz_decoder(data, size, vxr::picture::msp::decode_msp);
}
