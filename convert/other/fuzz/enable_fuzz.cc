// The Enable converter on any bytes: no crash, no hang, and no file left but
// the document and a finished output.
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/other/enable_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_enable_fuzz", "vxr_v_en", "t.wpf", vxr::conv::profile::CC39,
                                                        &vxr::conv::other::convertEnable, {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
