// A table as the table viewer reads it: its fields with their column
// widths, its records by number, each field's display and search text, and
// the lines of its structure view. The dBase and Paradox readers give it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/shell/record_window.h"

namespace vxr::dataview {

enum class TableOpen : int8_t {
  OK = 0,
  INVALID = -1,      // not a table of this format
  PASSWORD = -2,     // a protected Paradox table
  CANNOT_READ = -4,  // a read, position or seek error of the file
  MEMORY = 1,
};

struct TableColumn {
  std::string name;
  int width = 0;  // the larger of the field's display width and its name's length
};

class TableModel {
 public:
  virtual ~TableModel() = default;
  // Whether the reader takes the path without its extension (Paradox: at
  // most 85 characters, no "." in the last name).
  virtual bool accepts_path(std::string_view) const { return true; }
  // Opens the table on the file (the viewer has checked the extension).
  virtual TableOpen open(SheetFile& file) = 0;
  virtual uint32_t record_count() const = 0;
  virtual const std::vector<TableColumn>& columns() const = 0;
  // Makes record k (0-based) the current one; false on a read error.
  virtual bool read(uint32_t k) = 0;
  // A field of the current record: as the grid shows it (the column's
  // width, or shorter) and as the search looks at it.
  virtual std::string display(size_t field) = 0;
  virtual std::string search_text(size_t field) = 0;
  // dBase: the current record is marked deleted ("DELETED" on the title row).
  virtual bool has_deleted_mark() const { return false; }
  virtual bool deleted() const { return false; }
  // The structure view: its screen column, title, column line and field rows.
  virtual int structure_column() const = 0;
  virtual std::string structure_title() const = 0;
  virtual std::string structure_heading() const = 0;
  virtual std::string structure_row(size_t field) const = 0;
  virtual size_t structure_blank() const = 0;  // how wide a row past the last field is
  // Whether a file of this size shows the "Please wait" box while it opens.
  virtual bool slow_start(uint32_t /*file_size*/) const { return false; }
};

}  // namespace vxr::dataview
