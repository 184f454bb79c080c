// Mutated WordPerfect 1.0 Macintosh documents through the reader.
#include "convert/wordperfect/fuzz/reader_fuzz.h"
#include "convert/wordperfect/wpmac1_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::wp::fuzz::runReaderOnce("vxr_wpmac1_fuzz", "vxr_vwp1.vxp", &vxr::wp::convertWordPerfectMac1, data, size);
}
