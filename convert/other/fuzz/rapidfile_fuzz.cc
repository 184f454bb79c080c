// The RapidFile converter on any bytes: no crash, no hang, and no file left
// but the document and a finished output.
#include "convert/engine/fuzz/fuzz_folder.h"
#include "convert/microsoft/fuzz/reader_fuzz.h"
#include "convert/other/rapidfile_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vxr::conv::ms::fuzz::FuzzedReader reader{"vxr_rapidfile_fuzz", "vxr_vrap", "t.rpf",
                                                        vxr::conv::profile::CC53, &vxr::conv::other::convertRapidFile,
                                                        {"/B", "/V0"}};
  return vxr::conv::ms::fuzz::runReaderOnce(reader, data, size);
}
