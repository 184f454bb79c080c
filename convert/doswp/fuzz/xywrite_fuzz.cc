// The XyWrite converter on any bytes: no crash, no hang, and no file left
// but the document and a finished output. Inputs of odd length are read as
// a later variant (units, the FEh notation, the character table).
#include "convert/doswp/xywrite_reader.h"
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vxr::conv::ms::fuzz::FuzzedReader;
  static const FuzzedReader early{"vxr_xywrite_fuzz", "vxr_v_xy", "t.xy", vxr::conv::profile::CC54,
                                  &vxr::conv::doswp::convertXyWrite, {"/B", "/V0"}};
  static const FuzzedReader late{"vxr_xywrite_fuzz", "vxr_v_xy", "t.xy", vxr::conv::profile::CC54,
                                 &vxr::conv::doswp::convertXyWrite, {"/B", "/V3"}};
  return vxr::conv::ms::fuzz::runReaderOnce(size % 2 == 0 ? early : late, data, size);
}
