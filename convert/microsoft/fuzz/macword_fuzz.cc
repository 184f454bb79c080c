// The Word for the Macintosh converter on any bytes.
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/microsoft/winword_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_macword_fuzz", "vxr_vwm4", "t.doc",
                                                        vxr::conv::profile::CC43, &vxr::conv::ms::convertWordForMacintosh,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
