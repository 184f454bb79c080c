// Mutated WordPerfect 4 documents through the reader.
#include "convert/wordperfect/fuzz/reader_fuzz.h"
#include "convert/wordperfect/wp4_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::wp::fuzz::runReaderOnce("vxr_wp4_fuzz", "vxr_vwp4.vxp", &vxr::wp::convertWordPerfect4, data, size);
}
