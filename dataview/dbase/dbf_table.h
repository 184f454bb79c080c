// The dBase table reader: the 32-byte header and the field descriptors as
// the table viewer checks them, records by number through a file window of
// up to 98304 bytes, and the field texts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataview/shell/record_window.h"
#include "dataview/table/table_model.h"

namespace vxr::dataview {

// The reader's error numbers.
enum DbfError : int {
  DBF_OK = 0,
  DBF_BAD_FIELD = 8,
  DBF_DECIMALS = 9,         // a decimal count on a field that is neither "C" nor "N"
  DBF_READ = 10,
  DBF_SHORT = 16,           // a short read of the header or a descriptor
  DBF_BYTE15 = 17,
  DBF_LAYOUT = 19,          // header length, record length, or the widths' sum
  DBF_NO_CR = 20,
  DBF_SEEK = 22,
};

// Whether an error ends the viewer with "Error: Cannot read file".
bool dbf_error_is_read(int error);

struct DbfField {
  std::string name;
  char type = ' ';
  int width = 0;
  int decimals = 0;
  size_t offset = 0;  // in the record; field 0 is the deletion flag
};

class DbfTable {
 public:
  static constexpr size_t WINDOW_MAX = 98304, WINDOW_LEAST = 4096, READ_PIECE = 32768;

  explicit DbfTable(SheetFile& file) : file_(file) {}

  // Reads the header and the descriptors: 0 or an error number.
  int open();
  // Record k (0-based) into the record buffer: true, or false with error set.
  bool read_record(uint32_t k);
  // Kind 0: the bytes without trailing blanks; kind 1 the same for "C" and
  // "D" (the typed values of the other types are not asked for here).
  std::string field_text(size_t field) const;
  bool deleted() const { return !record_.empty() && record_[0] == '*'; }

  uint32_t record_count = 0;
  uint32_t header_length = 0, record_length = 0;
  uint8_t updated[3] = {};  // year - 1900, month, day
  std::vector<DbfField> fields;  // [0] is "deleted?"
  int error = 0;
  uint64_t window_loads = 0;  // for the tests: how often the window was filled

 private:
  int read_header();
  bool read_at(uint64_t at, uint8_t* to, size_t n, size_t* got);

  SheetFile& file_;
  uint64_t file_size_ = 0;
  std::vector<uint8_t> record_;
  std::vector<uint8_t> window_;
  uint64_t window_start_ = 0, window_length_ = 0, last_wanted_ = 0;
  bool window_valid_ = false;
};

// The dBase table for the table viewer.
class DbfModel : public TableModel {
 public:
  TableOpen open(SheetFile& file) override;
  uint32_t record_count() const override { return table_->record_count; }
  const std::vector<TableColumn>& columns() const override { return columns_; }
  bool read(uint32_t k) override { return table_->read_record(k); }
  std::string display(size_t field) override;
  std::string search_text(size_t field) override;
  bool has_deleted_mark() const override { return true; }
  bool deleted() const override { return table_->deleted(); }
  int structure_column() const override { return 17; }
  std::string structure_title() const override;
  std::string structure_heading() const override { return " Field  Name         Type       Width    Dec "; }
  std::string structure_row(size_t field) const override;
  size_t structure_blank() const override { return 45; }
  bool slow_start(uint32_t file_size) const override { return file_size >= 32769; }
  DbfTable& table() { return *table_; }

 private:
  std::unique_ptr<DbfTable> table_;
  std::vector<TableColumn> columns_;
};

}  // namespace vxr::dataview
