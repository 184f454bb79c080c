// dBase tables made in memory for the tests: a header, descriptors, a CR,
// records; the layout knobs the reader's checks look at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vxr::dataview::test {

struct DbfBuilder {
  struct Field {
    std::string name;
    char type;
    int width, decimals;
  };
  std::vector<Field> fields;
  std::vector<std::string> records;  // each with its deletion byte first
  int spare_descriptors = 0;         // room for more descriptors than fields (a CR descriptor ends them)
  int record_length_delta = 0;
  uint8_t date[3] = {124, 3, 9};     // 2024-03-09

  DbfBuilder& field(const std::string& name, char type, int width, int decimals = 0) {
    fields.push_back({name, type, width, decimals});
    return *this;
  }
  // A record of the fields' values, each padded (or cut) to its width.
  DbfBuilder& record(const std::vector<std::string>& values, bool deleted = false) {
    std::string r(1, deleted ? '*' : ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < values.size() ? values[i] : "";
      v.resize(size_t(fields[i].width), ' ');
      r += v;
    }
    records.push_back(r);
    return *this;
  }
  int record_length() const {
    int n = 1;
    for (const Field& f : fields) n += f.width;
    return n;
  }
  std::vector<uint8_t> bytes() const {
    const size_t n = fields.size() + size_t(spare_descriptors);
    const size_t header = 32 * (n + 1) + 1;
    std::vector<uint8_t> b(header, 0);
    b[0] = 0x03;
    b[1] = date[0], b[2] = date[1], b[3] = date[2];
    const uint32_t count = uint32_t(records.size());
    for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(count >> (8 * i));
    b[8] = uint8_t(header), b[9] = uint8_t(header >> 8);
    const int length = record_length() + record_length_delta;
    b[10] = uint8_t(length), b[11] = uint8_t(length >> 8);
    for (size_t i = 0; i < fields.size(); ++i) {
      uint8_t* d = b.data() + 32 * (i + 1);
      for (size_t k = 0; k < fields[i].name.size() && k < 11; ++k) d[k] = uint8_t(fields[i].name[k]);
      d[11] = uint8_t(fields[i].type);
      d[16] = uint8_t(fields[i].width);
      d[17] = fields[i].type == 'C' ? uint8_t(fields[i].width >> 8) : uint8_t(fields[i].decimals);
    }
    b[32 * (fields.size() + 1)] = 0x0D;  // a CR descriptor, or the CR after the last one
    b[header - 1] = 0x0D;
    for (const std::string& r : records) b.insert(b.end(), r.begin(), r.end());
    b.push_back(0x1A);
    return b;
  }
};

}  // namespace vxr::dataview::test
