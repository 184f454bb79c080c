// The XyWrite converter on any bytes: no crash, no hang, and no file left
// but the document and a finished output.
#include "convert/doswp/xywrite_reader.h"
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_xywrite_fuzz", "vxr_v_xy", "t.xy", vxr::conv::profile::CC54,
                                                        &vxr::conv::doswp::convertXyWrite, {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
