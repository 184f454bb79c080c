// The Write converter on any bytes.
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/microsoft/write_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_write_fuzz", "vxr_vwwr", "t.wri",
                                                        vxr::conv::profile::CC59, &vxr::conv::ms::convertWindowsWrite,
                                                        {"/B", "/V0", "/G1"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
