// idfdump on any bytes: it must not crash or hang, and its text must build
// back into exactly the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "convert/engine/idf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vxr::conv::IdfDump dump = vxr::conv::dumpIntermediate({data, size});
  const vxr::conv::IdfBuild back = vxr::conv::buildIntermediate(dump.text);
  if (!back.ok() || back.bytes.size() != size) std::abort();
  for (size_t i = 0; i < size; ++i)
    if (back.bytes[i] != data[i]) std::abort();
  return 0;
}
