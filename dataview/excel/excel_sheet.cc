/*
 * Opens a worksheet through a BIFF reader, fills the context that the cell texts need, and turns
 * the reader's pre-scan and fault states into the viewer's results.
 */
#include "dataview/excel/excel_sheet.h"

namespace vxr::dataview {

OpenResult ExcelSheet::open(SheetFile& file) {
  reader_ = std::make_unique<BiffReader>(file);
  if (!reader_->open()) return OpenResult::INVALID;
  BiffPrescan p = reader_->prescan();
  context_.version = reader_->version();
  context_.date_1904 = reader_->date_1904();
  context_.reader = reader_.get();
  if (p == BiffPrescan::PASSWORD) return OpenResult::PASSWORD;
  return p == BiffPrescan::OK ? OpenResult::OK : OpenResult::INVALID;
}

// Reports a fault only after a seek or step has returned a negative number, which sets failed_.
OpenResult ExcelSheet::fault() const {
  if (!failed_ || !reader_) return OpenResult::OK;
  return reader_->fault() == ReadFault::CANNOT_READ ? OpenResult::CANNOT_READ : OpenResult::INVALID_DATA;
}

}  // namespace vxr::dataview
