// Worksheets made in memory for the tests: records appended one by one.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vxr::dataview::test {

// Each record goes onto `bytes` as a type word, a length word and the body, low byte first, and
// the methods return the builder so that calls can be chained. Nothing is checked against the
// reader's length rules, which lets a test append a faulty record on purpose.
struct WksBuilder {
  std::vector<uint8_t> bytes;

  WksBuilder& record(uint16_t type, const std::vector<uint8_t>& body) {
    put16(type);
    put16(uint16_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  void put16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  // Appends to a body still being built, where put16 writes to the worksheet itself; the body must
  // be complete before record() takes its length.
  static void add16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  // Copies the host's own byte order, as the reader does when it copies the eight bytes back.
  static void add_double(std::vector<uint8_t>& b, double d) {
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
  }
  // 2-D family.
  static WksBuilder wk1(uint16_t version = 0x0406) {
    // The version record must come first, since WksReader::open looks only there for the family.
    WksBuilder w;
    std::vector<uint8_t> v;
    add16(v, version);
    w.record(0, v);
    return w;
  }
  // The five bytes that start a 2-D cell: format, column word, row word.
  static std::vector<uint8_t> place(uint8_t format, int column, int row) {
    std::vector<uint8_t> b{format};
    add16(b, uint16_t(column));
    add16(b, uint16_t(row));
    return b;
  }
  // integer(1, 2, 201, 0) makes a record of type 13 and length 7 with the body 00, 01 00, 02 00,
  // C9 00: the cell B3.
  WksBuilder& integer(int column, int row, int16_t v, uint8_t format = 0xFF) {
    auto b = place(format, column, row);
    add16(b, uint16_t(v));
    return record(13, b);
  }
  WksBuilder& number(int column, int row, double v, uint8_t format = 0xFF) {
    auto b = place(format, column, row);
    add_double(b, v);
    return record(14, b);
  }
  // The caller's text includes the leading prefix character, as in "'the end"; the closing zero is
  // added here.
  WksBuilder& label(int column, int row, const std::string& text, uint8_t format = 0xFF) {
    auto b = place(format, column, row);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return record(15, b);
  }
  // The code's size goes in as a word at byte 13, so the code itself starts at byte 15.
  WksBuilder& formula(int column, int row, double v, const std::vector<uint8_t>& code, uint8_t format = 0xFF) {
    auto b = place(format, column, row);
    add_double(b, v);
    add16(b, uint16_t(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    return record(16, b);
  }
  WksBuilder& end() { return record(1, {}); }

  // WK3 family.
  static WksBuilder wk3(int last_row = 10, int last_sheet = 0, int last_column = 5) {
    WksBuilder w;
    // open() needs the full 26 bytes with the words 1000h and 4 in front. The limits are last
    // indexes, not counts: wk3(3, 2, 2) stands for four rows, three sheets and three columns.
    std::vector<uint8_t> v(26, 0);
    v[0] = 0x00, v[1] = 0x10, v[2] = 4, v[3] = 0;
    v[8] = uint8_t(last_row), v[9] = uint8_t(last_row >> 8), v[10] = uint8_t(last_sheet), v[11] = uint8_t(last_column);
    w.record(0, v);
    return w;
  }
  // The bytes run row, sheet, column, which is not the order of the arguments.
  static std::vector<uint8_t> wk3_place(int sheet, int column, int row) {
    std::vector<uint8_t> b;
    add16(b, uint16_t(row));
    b.push_back(uint8_t(sheet));
    b.push_back(uint8_t(column));
    return b;
  }
  WksBuilder& wk3_label(int sheet, int column, int row, const std::string& text) {
    auto b = wk3_place(sheet, column, row);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return record(22, b);
  }
  // `code` is the packed word, not the value: 84 stands for the integer 42, because bit 0 is a
  // flag.
  WksBuilder& wk3_small(int sheet, int column, int row, uint16_t code) {
    auto b = wk3_place(sheet, column, row);
    add16(b, code);
    return record(24, b);
  }
  // `ten` must hold ten bytes; with the four of the place they make the 14 that type 23 requires.
  // Code after them fits type 25 only.
  WksBuilder& wk3_real(uint16_t type, int sheet, int column, int row, const std::vector<uint8_t>& ten,
                       const std::vector<uint8_t>& code = {}) {
    auto b = wk3_place(sheet, column, row);
    b.insert(b.end(), ten.begin(), ten.end());
    b.insert(b.end(), code.begin(), code.end());
    return record(type, b);
  }
};

}  // namespace vxr::dataview::test
