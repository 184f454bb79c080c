// The Paradox table reader: the header and its field list, a cache of data
// blocks, records found by number along the table's chain of blocks, and
// the value encodings turned into display texts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataview/shell/record_window.h"
#include "dataview/table/table_model.h"

namespace vxr::dataview {

// Results of the reader's operations.
enum PdxResult : int {
  PDX_OK = 0,
  PDX_BAD_LAYOUT = -1,  // bad header layout or field type
  PDX_BAD_NAME = -2,
  PDX_WRONG_TYPE = -3,  // not a table, or a short field list or names
  PDX_RANGE = -4,
  PDX_PASSWORD = -14,
  PDX_READ = -16,
};

struct PdxField {
  uint8_t code = 0;
  char letter = 0;  // 0: a type this reader does not know
  int size = 0;
  size_t offset = 0;
  std::string name;
};

struct PdxDate {
  int month = 0, day = 0, year = 0;
};

// Value decoders: big-endian with the sign bit flipped; blank when all zero.
double pdx_number(const uint8_t* bytes, bool* blank);
int pdx_short(const uint8_t* bytes, bool* blank);
PdxDate pdx_date(const uint8_t* bytes);
PdxDate pdx_day_to_date(long days);  // day 1 is 1 January of year 1

class PdxTable {
 public:
  static constexpr int SLOTS = 3;

  explicit PdxTable(SheetFile& file) : file_(file) {}

  // Opens the table (keyed ones too): 0 or a result, with `location` set.
  int open();
  // Record r (1-based) into `out`: 0 or a result.
  int get_record(uint32_t r, std::vector<uint8_t>& out);

  uint8_t version = 0, file_type = 0;
  bool keyed = false;
  int record_size = 0, header_size = 0, block_size = 0, per_block = 0, key_fields = 0;
  uint32_t record_count = 0;
  uint16_t block_count = 0, first_block = 0, last_block = 0;
  std::vector<PdxField> fields;
  int location = 0;
  uint64_t block_loads = 0;  // whole blocks read, for the tests

 private:
  struct Slot {
    uint16_t block = 0;
    bool valid = false;
    uint32_t first = 0;  // the block's first record; 0 unknown
    int count = 0;
    uint16_t next = 0, prev = 0;
    std::vector<uint8_t> bytes;
  };
  struct BlockHead {
    uint16_t next = 0, prev = 0;
    int count = 0;
  };

  int fail(int where, int result) {
    location = where;
    return result;
  }
  bool read_at(uint64_t at, uint8_t* to, size_t n, size_t* got);
  int records_in(int16_t last_offset) const;
  bool block_head(uint16_t block, BlockHead& head);
  int load(uint16_t block);  // the slot, or -1
  void to_front(int slot);
  int locate(uint32_t r, uint16_t& block, uint32_t& first);

  SheetFile& file_;
  uint64_t file_size_ = 0;
  std::vector<Slot> slots_;
  std::vector<int> order_;  // slots from most to least recently used
  std::array<uint8_t, 32> hash_{};
};

// The Paradox table for the table viewer.
class PdxModel : public TableModel {
 public:
  // flags: the configuration's byte +10Ah (bit 0 day first, bit 2 decimal comma).
  explicit PdxModel(uint8_t flags) : flags_(flags) {}
  bool accepts_path(std::string_view path) const override;
  TableOpen open(SheetFile& file) override;
  uint32_t record_count() const override { return table_->record_count; }
  const std::vector<TableColumn>& columns() const override { return columns_; }
  bool read(uint32_t k) override { return table_->get_record(k + 1, record_) == 0; }
  std::string display(size_t field) override { return format_field(field); }
  std::string search_text(size_t field) override { return format_field(field); }
  int structure_column() const override { return 12; }
  std::string structure_title() const override;
  std::string structure_heading() const override { return " Field  Name                       Type          Width "; }
  std::string structure_row(size_t field) const override;
  size_t structure_blank() const override { return 54; }
  PdxTable& table() { return *table_; }

  // The display text of field i of the current record, in its column's width.
  std::string format_field(size_t i) const;

 private:
  uint8_t flags_;
  std::unique_ptr<PdxTable> table_;
  std::vector<TableColumn> columns_;
  std::vector<uint8_t> record_;
};

// The display width of a field: its size, more for numbers, a least for the others.
int pdx_display_width(const PdxField& f);

}  // namespace vxr::dataview
