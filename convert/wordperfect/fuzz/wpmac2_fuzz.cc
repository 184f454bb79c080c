// Mutated WordPerfect 2.x Macintosh documents through the reader.
#include "convert/wordperfect/fuzz/reader_fuzz.h"
#include "convert/wordperfect/wpmac2_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vxr::wp::fuzz::runReaderOnce("vxr_wpmac2_fuzz", "vxr_vwp2.vxp", &vxr::wp::convertWordPerfectMac2, data, size,
                                      vxr::conv::profile::CC53);
}
