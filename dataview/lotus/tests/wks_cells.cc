// wks_cells FILE: the cells of a Lotus worksheet in file order, one a line:
// sheet, row, column, kind and value (a tool for the tests and for looking).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "dataview/lotus/wks_reader.h"
#include "platform/tools/tool_usage.h"

using namespace vxr::dataview;

// The exit status is 1 for a file that cannot be read, is no worksheet or fails the pre-scan.
// Those last two messages go to standard output, where the cell list would be.
int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wks_cells FILE\n"
      "  the cells of a Lotus worksheet in file order: sheet,row,column,kind,value,format\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return std::fprintf(stderr, "wks_cells: cannot read %s\n", argv[1]), 1;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryFile f(bytes);
  WksReader r(f);
  if (!r.open()) return std::puts("not a worksheet"), 1;
  // The pre-scan has to run before the cells are listed: it collects the WK3 format records that
  // cell_format looks up for each line.
  if (r.prescan() != Prescan::OK) return std::puts("prescan failed"), 1;
  std::printf("rows %d-%d columns %d-%d sheets %d\n", r.first_row, r.last_row, r.first_column, r.last_column, r.last_sheet);
  SheetRecord rec;
  r.first_cell();
  while (r.next_cell(rec) > 0) {
    WksCell c;
    CellPlace p = r.place(rec);
    // A limit of 2049 lets up to 2048 bytes of text through. For a WK3 formula with a string
    // result this call also reads the string record, so that string gets no line of its own.
    r.cell_value(rec, c, 2049);
    std::printf("%d,%d,%d,%c,", p.sheet, p.row, p.column, c.kind);
    // A formula prints its stored number; its code is not shown.
    if (c.kind == 'i') std::printf("%d", c.integer);
    else if (c.kind == 'd' || c.kind == 'f') std::printf("%.15g", c.number);
    else std::printf("%s", c.text.c_str());
    std::printf(",fmt=%02X\n", r.cell_format(rec));
  }
  return 0;
}
