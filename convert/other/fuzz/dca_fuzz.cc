// The DCA/RFT converter on any bytes, in either input form: no crash, no
// hang, and no file left but the document and a finished output.
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/other/dca_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_dca_fuzz", "vxr_v_dc", "t.rft", vxr::conv::profile::CC43,
                                                        &vxr::conv::other::dcaMain, {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
