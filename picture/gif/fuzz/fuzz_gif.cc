// Mutated GIF files through the whole conversion.
#include "picture/gif/gif_decoder.h"
#include "picture/shell/fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::picture::fuzz_decoder(data, size, vxr::picture::gif::decode_picture);
}
