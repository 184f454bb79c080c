// The BIFF reader over any bytes: open, pre-scan, every cell's text and
// status line, and a seek, as the viewer does.
#include <cstddef>
#include <cstdint>

#include "dataview/excel/cell_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxr::dataview;
  MemoryFile f({data, size});
  BiffReader reader(f);
  if (!reader.open() || reader.prescan() != BiffPrescan::OK) return 0;
  XlsContext c;
  c.version = reader.version();
  c.date_1904 = reader.date_1904();
  c.reader = &reader;
  SheetRecord r;
  int cells = 0;
  reader.first_cell();
  while (reader.next_cell(r) > 0 && ++cells < 5000) {
    int w = reader.widths[size_t(reader.column_of(r) & 255)];
    xls_cell_text(reader, r, w, c);
    xls_status_line(reader, &r, reader.row_of(r), reader.column_of(r), c);
  }
  reader.seek_cell(r, 3, 2);
  return 0;
}
