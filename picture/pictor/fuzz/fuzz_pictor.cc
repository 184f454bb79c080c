// Mutated PC Paint / Pictor files through the whole conversion.
#include "picture/pictor/pictor_decoder.h"
#include "picture/shell/fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::picture::fuzz_decoder(data, size, vxr::picture::pictor::decode_pictor);
}
