// The dBase reader over any bytes: open, then records forwards, backwards
// and here and there with every field's texts, as the table viewer reads them.
#include <cstddef>
#include <cstdint>

#include "dataview/dbase/dbf_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxr::dataview;
  MemoryFile f({data, size});
  DbfModel m;
  if (m.open(f) != TableOpen::OK) return 0;
  const uint32_t n = m.record_count();
  auto show = [&](uint32_t k) {
    if (!m.read(k)) return;
    for (size_t i = 0; i < m.columns().size(); ++i) m.display(i), m.search_text(i);
  };
  for (uint32_t k = 0; k < n && k < 200; ++k) show(k);
  for (uint32_t k = n; k > 0 && n - k < 200; --k) show(k - 1);
  for (uint64_t k = 1; k < n; k += 1 + n / 64) show(uint32_t(k));
  m.structure_title();
  for (size_t i = 0; i < m.columns().size(); ++i) m.structure_row(i);
  return 0;
}
