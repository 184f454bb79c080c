/*
 * Drives a WksReader for the viewer shell, holding one current cell. A successful open() builds
 * the reader and runs its prescan; seek() and next() then load record_, which place(), text() and
 * status() describe. Negative reader results also set failed_, and fault() uses it to report an
 * error kind afterwards.
 */
#include "dataview/lotus/lotus_sheet.h"

namespace vxr::dataview {

OpenResult LotusSheet::open(SheetFile& file) {
  reader_ = std::make_unique<WksReader>(file);
  if (!reader_->open()) return OpenResult::INVALID;
  switch (reader_->prescan()) {
    case Prescan::OK: return OpenResult::OK;
    case Prescan::PASSWORD: return OpenResult::PASSWORD;
    default: return OpenResult::INVALID;
  }
}

int LotusSheet::result(int n) {
  if (n < 0) failed_ = true;
  // Byte counts or other positive results become 1, while 0 and negative codes pass through.
  return n > 0 ? 1 : n;
}

int LotusSheet::seek(const GridPlace& at) { return result(reader_->seek_cell(record_, at.sheet, at.row, at.column)); }
int LotusSheet::next() { return result(reader_->next_cell(record_)); }

GridPlace LotusSheet::place() const {
  CellPlace p = reader_->place(record_);
  return {p.sheet, p.row, p.column};
}

std::string LotusSheet::text() {
  CellPlace p = reader_->place(record_);
  CellLook look{effective_format(reader_->cell_format(record_), reader_->default_format), width(p.column), 80,
                punctuation_};
  return cell_text(*reader_, record_, look);
}

std::string LotusSheet::status(const GridPlace& at, bool with_cell) {
  return status_line(*reader_, with_cell ? &record_ : nullptr, at.sheet, at.row, at.column);
}

OpenResult LotusSheet::fault() const {
  if (!failed_ || !reader_) return OpenResult::OK;
  return reader_->fault() == ReadFault::CANNOT_READ ? OpenResult::CANNOT_READ : OpenResult::INVALID_DATA;
}

}  // namespace vxr::dataview
