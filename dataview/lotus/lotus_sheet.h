// The Lotus worksheet as the data viewer shell reads it.
#pragma once
#include <memory>

#include "dataview/lotus/cell_display.h"
#include "dataview/shell/data_viewer.h"

namespace vxr::dataview {

// Call open() before anything but fault(): the other public methods dereference reader_, which is
// null until then.
class LotusSheet : public SheetModel {
 public:
  explicit LotusSheet(SheetPunctuation punctuation) : punctuation_(punctuation) {}
  OpenResult open(SheetFile& file) override;
  int last_row() const override { return reader_->last_row; }
  int last_column() const override { return reader_->last_column; }
  int last_sheet() const override { return reader_->wk3() ? reader_->last_sheet : 0; }
  // The mask keeps the index within 0 to 255, so column 256 takes the width of column 0.
  int width(int column) const override { return reader_->widths[size_t(column & 255)]; }
  int seek(const GridPlace& at) override;
  int next() override;
  GridPlace place() const override;
  std::string text() override;
  std::string status(const GridPlace& at, bool with_cell) override;
  OpenResult fault() const override;

 private:
  int result(int n);

  SheetPunctuation punctuation_;
  std::unique_ptr<WksReader> reader_;
  SheetRecord record_;
  // Set by a negative seek or next and not cleared by later successes, so fault() still reports an
  // earlier failure.
  bool failed_ = false;
};

}  // namespace vxr::dataview
