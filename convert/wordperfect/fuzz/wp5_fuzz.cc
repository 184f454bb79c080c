// Mutated WordPerfect 5 documents through the reader.
#include "convert/wordperfect/fuzz/reader_fuzz.h"
#include "convert/wordperfect/wp5_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::wp::fuzz::runReaderOnce("vxr_wp5_fuzz", "vxr_vwp5.vxp", &vxr::wp::convertWordPerfect5, data, size);
}
