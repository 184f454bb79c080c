// The Word for Windows converter on any bytes.
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/microsoft/winword_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_winword_fuzz", "vxr_vwfw", "t.doc",
                                                        vxr::conv::profile::CC59, &vxr::conv::ms::convertWordForWindows,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
