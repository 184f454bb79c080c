// The data viewer shell and the worksheet window the worksheet viewers
// share: start and hand-back through the interface block, the embedded
// mode, the command keys and the command bar with its zones, the grid with
// its column labels, row numbers, status line and position indicator, and
// the moves through the sheet. A viewer gives the shell its sheet as a
// SheetModel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "dataview/shell/record_window.h"
#include "lib/module_link.h"

namespace vxr::dataview {

// Where a cell of the walk stands.
struct GridPlace {
  int sheet = 0, row = 0, column = 0;
};

enum class OpenResult : uint8_t { OK, INVALID, PASSWORD, INVALID_DATA, CANNOT_READ };

// A worksheet as the window reads it.
class SheetModel {
 public:
  virtual ~SheetModel() = default;
  // Opens and pre-scans the file.
  virtual OpenResult open(SheetFile& file) = 0;
  virtual int last_row() const = 0;
  virtual int last_column() const = 0;
  virtual int last_sheet() const = 0;  // 0 for one sheet
  virtual int width(int column) const = 0;
  // The first cell at or after the place in file order, then the next ones:
  // 1 with a cell, 0 at the end, -1 on an error.
  virtual int seek(const GridPlace& at) = 0;
  virtual int next() = 0;
  virtual GridPlace place() const = 0;
  // The current cell's screen text (its width wide; labels may be longer),
  // and how many screen columns left of its column it starts (after text()).
  virtual std::string text() = 0;
  virtual int lead() const { return 0; }
  // The status line for the cursor place; with_cell: the current cell is there.
  virtual std::string status(const GridPlace& at, bool with_cell) = 0;
  virtual OpenResult fault() const = 0;
};

// The viewer's work: the shell over the model the factory makes.
uint16_t run_data_viewer(lib::ModuleLink& link, SheetModel& model);

}  // namespace vxr::dataview
