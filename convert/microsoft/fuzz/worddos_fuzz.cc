// The Word for DOS converter on any bytes.
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/microsoft/worddos_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_worddos_fuzz", "vxr_v_mw", "t.doc",
                                                        vxr::conv::profile::CC42, &vxr::conv::ms::convertMsWordDos,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
