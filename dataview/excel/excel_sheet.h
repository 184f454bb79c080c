// The Excel worksheet as the data viewer shell reads it (one sheet).
#pragma once
#include <memory>

#include "dataview/excel/cell_formats.h"
#include "dataview/shell/data_viewer.h"

namespace vxr::dataview {

// Keeps one current record, which seek() and next() move and place(), text() and status() read.
// Most calls dereference reader_, so open() has to come first.
class ExcelSheet : public SheetModel {
 public:
  explicit ExcelSheet(SheetPunctuation punctuation) { context_.punctuation = punctuation; }
  OpenResult open(SheetFile& file) override;
  int last_row() const override { return reader_->last_row; }
  int last_column() const override { return reader_->last_column; }
  int last_sheet() const override { return 0; }
  // The mask keeps the index within 0 to 255.
  int width(int column) const override { return reader_->widths[size_t(column & 255)]; }
  int seek(const GridPlace& at) override { return result(reader_->seek_cell(record_, at.row, at.column)); }
  int next() override { return result(reader_->next_cell(record_)); }
  GridPlace place() const override { return {0, reader_->row_of(record_), reader_->column_of(record_)}; }
  // Also sets lead_, so lead() speaks of the cell whose text was made last.
  std::string text() override {
    return xls_cell_text(*reader_, record_, width(reader_->column_of(record_)), context_, &lead_);
  }
  int lead() const override { return lead_; }
  std::string status(const GridPlace& at, bool with_cell) override {
    return xls_status_line(*reader_, with_cell ? &record_ : nullptr, at.row, at.column, context_);
  }
  OpenResult fault() const override;

 private:
  // Folds a positive count to 1 and passes 0 and negative numbers on; a negative one also sets
  // failed_ for fault().
  int result(int n) {
    if (n < 0) failed_ = true;
    return n > 0 ? 1 : n;
  }

  // Its reader pointer is borrowed from reader_, which owns the object.
  XlsContext context_;
  std::unique_ptr<BiffReader> reader_;
  SheetRecord record_;
  bool failed_ = false;
  int lead_ = 0;
};

}  // namespace vxr::dataview
