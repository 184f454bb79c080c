// PC Paint / Pictor files built from the format's layout, for the tests and
// the benchmark (no other program reads or writes them).
#pragma once
#include <cstdint>
#include <vector>

namespace vxr::picture::pictor::fixture {

using Bytes = std::vector<uint8_t>;

struct PictorPicture {
  int width = 0, height = 0, bits = 1, planes = 1;
  char mode = 'A';
  Bytes palette;
  // The stream's rows in file order (bottom row first, plane after plane).
  std::vector<Bytes> rows;
  int rows_per_block = 50;
  uint8_t marker = 0xAA;
};

inline PictorPicture make_picture(int width, int height, int bits, int planes, char mode = 'A') {
  PictorPicture p;
  p.width = width;
  p.height = height;
  p.bits = bits;
  p.planes = planes;
  p.mode = mode;
  return p;
}

inline void put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Runs of four or more (and every marker byte) as marker, count, value;
// counts past 255 take the 16-bit form.
inline Bytes pack(const Bytes& data, uint8_t marker) {
  Bytes out;
  for (size_t i = 0; i < data.size();) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 65535) run++;
    if (run >= 4 || data[i] == marker) {
      out.push_back(marker);
      if (run < 256) {
        out.push_back(uint8_t(run));
      } else {
        out.push_back(0);
        put16(out, int(run));
      }
      out.push_back(data[i]);
      i += run;
    } else {
      out.push_back(data[i++]);
    }
  }
  return out;
}

inline Bytes build(const PictorPicture& p) {
  Bytes b;
  put16(b, 0x1234);
  put16(b, p.width);
  put16(b, p.height);
  put16(b, 0);
  put16(b, 0);
  b.push_back(uint8_t(((p.planes - 1) << 4) | p.bits));
  b.push_back(0xFF);
  b.push_back(uint8_t(p.mode));
  put16(b, p.palette.empty() ? 0 : 1);
  put16(b, int(p.palette.size()));
  b.insert(b.end(), p.palette.begin(), p.palette.end());
  std::vector<Bytes> blocks;
  for (size_t r = 0; r < p.rows.size(); r += size_t(p.rows_per_block)) {
    Bytes raw;
    for (size_t k = r; k < r + size_t(p.rows_per_block) && k < p.rows.size(); k++)
      raw.insert(raw.end(), p.rows[k].begin(), p.rows[k].end());
    Bytes packed = pack(raw, p.marker), block;
    put16(block, int(packed.size() + 5));
    put16(block, int(raw.size()));
    block.push_back(p.marker);
    block.insert(block.end(), packed.begin(), packed.end());
    blocks.push_back(block);
  }
  put16(b, int(blocks.size()));
  for (const Bytes& blk : blocks) b.insert(b.end(), blk.begin(), blk.end());
  return b;
}

}  // namespace vxr::picture::pictor::fixture
