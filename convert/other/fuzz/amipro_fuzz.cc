// The Ami Pro converter on any bytes: no crash, no hang, and no file left
// but the document and a finished output.
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/other/amipro_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_amipro_fuzz", "vxr_vami", "t.sam",
                                                        vxr::conv::profile::CC42, &vxr::conv::other::convertAmiPro,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
