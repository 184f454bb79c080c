// The Works converter on any bytes.
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/microsoft/works_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_works_fuzz", "vxr_vwor", "t.wps",
                                                        vxr::conv::profile::CC42, &vxr::conv::ms::convertWorks,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
