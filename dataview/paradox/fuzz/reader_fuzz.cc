// The Paradox reader over any bytes: open, then records forwards, backwards
// and here and there with every field's text, as the table viewer reads them.
#include <cstddef>
#include <cstdint>

#include "dataview/paradox/pdx_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxr::dataview;
  if (size < 1) return 0;
  MemoryFile f({data + 1, size - 1});
  PdxModel m(data[0]);  // the first byte: the configuration's flags
  if (m.open(f) != TableOpen::OK) return 0;
  const uint32_t n = m.record_count();
  auto show = [&](uint32_t k) {
    if (!m.read(k)) return;
    for (size_t i = 0; i < m.columns().size(); ++i) m.display(i);
  };
  for (uint32_t k = 0; k < n && k < 200; ++k) show(k);
  for (uint32_t k = n; k > 0 && n - k < 200; --k) show(k - 1);
  for (uint64_t k = 1; k < n; k += 1 + n / 64) show(uint32_t(k));
  m.structure_title();
  for (size_t i = 0; i < m.columns().size(); ++i) m.structure_row(i);
  return 0;
}
