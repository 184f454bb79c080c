// The Lotus reader over any bytes: open, pre-scan, walk every cell and show
// it, its status line and a seek, as the viewer does.
#include <cstddef>
#include <cstdint>

#include "dataview/lotus/cell_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxr::dataview;
  MemoryFile f({data, size});
  WksReader reader(f);
  if (!reader.open() || reader.prescan() != Prescan::OK) return 0;
  SheetRecord r;
  int cells = 0;
  reader.first_cell();
  while (reader.next_cell(r) > 0 && ++cells < 5000) {
    CellPlace p = reader.place(r);
    CellLook look{effective_format(reader.cell_format(r), reader.default_format), reader.widths[size_t(p.column & 255)],
                  80, {}};
    cell_text(reader, r, look);
    status_line(reader, &r, p.sheet, p.row, p.column);
  }
  reader.seek_cell(r, 0, 3, 2);
  return 0;
}
