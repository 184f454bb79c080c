#include "picture/pcx/pcx_decoder.h"

#include <cstring>
#include <vector>

#include "picture/shell/pixel_rows.h"
#include "picture/shell/row_output.h"

namespace vxr::picture::pcx {

namespace {

constexpr size_t HEADER_BYTES = 128;
constexpr uint8_t MANUFACTURER = 10, PALETTE_MARK = 0x0C;
constexpr size_t HEADER_PALETTE_AT = 16;

// Used when a file gives no palette of its own.
constexpr uint8_t FIXED_PALETTE[16][3] = {
    {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 170, 0},   {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// How the bytes of a line make pixels.
enum class Layout { BITS, PLANES, PACKED, BYTES };

struct Geometry {
  int width = 0, height = 0, colour_bits = 0, bytes_per_row = 0;
  int planes = 0, bits = 0, plane_bytes = 0;
  size_t line_bytes = 0;
  Layout layout = Layout::BITS;
};

int read_geometry(const uint8_t* h, Geometry& g) {
  g.width = int(le16(h + 8)) - int(le16(h + 4)) + 1;
  g.height = int(le16(h + 10)) - int(le16(h + 6)) + 1;
  if (g.width < 1 || g.height < 1 || g.height > 0x7FFF) return PCX_BAD_SIZE;
  if (g.width > PCX_MAX_WIDTH) return PCX_TOO_WIDE;
  g.bits = h[3];
  g.planes = h[65];
  g.plane_bytes = le16(h + 66);
  if (g.bits == 1 && g.planes >= 1 && g.planes <= 8) {
    g.layout = g.planes == 1 ? Layout::BITS : Layout::PLANES;
    g.colour_bits = g.planes;
  } else if ((g.bits == 2 || g.bits == 4 || g.bits == 8) && g.planes == 1) {
    // 24-bit pictures (8 bits in three planes) have no layout here.
    g.layout = g.bits == 8 ? Layout::BYTES : Layout::PACKED;
    g.colour_bits = g.bits;
  } else {
    return PCX_UNSUPPORTED;
  }
  // Every plane line must hold the width's pixels.
  if (int64_t(g.plane_bytes) * 8 / g.bits < g.width) return PCX_BAD_SIZE;
  g.bytes_per_row = g.colour_bits == 1 ? g.plane_bytes : g.width;
  if (g.bytes_per_row > PCX_MAX_ROW_BYTES) return PCX_TOO_WIDE;
  g.line_bytes = size_t(g.layout == Layout::PLANES ? g.planes : 1) * size_t(g.plane_bytes);
  if (g.line_bytes > PCX_MAX_LINE_BYTES) return PCX_LINE_TOO_LONG;
  return 0;
}

void set_palette(uint8_t* palette, const uint8_t* rgb, size_t entries) { std::memcpy(palette, rgb, entries * 3); }

// The palette comes after the rows: the 256 colours behind the 0Ch mark at
// the end of 8-bit pictures of version 5 and later, else the header's 16
// (the fixed ones for version 3). Only an 8-bit picture looks at the end of
// the file, so a small file of fewer colours keeps the header's colours.
void read_palette(PictureInput& in, const uint8_t* h, const Geometry& g, uint8_t* palette) {
  int version = h[1];
  const uint8_t* header_palette = h + HEADER_PALETTE_AT;
  if (version < 5 || g.layout != Layout::BYTES) {
    set_palette(palette, version == 3 ? &FIXED_PALETTE[0][0] : header_palette, 16);
    return;
  }
  if (in.input_seek(-768, 2) < 0) {
    set_palette(palette, &FIXED_PALETTE[0][0], 16);
    return;
  }
  if (in.input_get_byte() != PALETTE_MARK) {
    set_palette(palette, header_palette, 16);
    return;
  }
  uint8_t rgb[768];
  if (in.input_read(rgb, sizeof rgb) == sizeof rgb)
    set_palette(palette, rgb, 256);
  else
    set_palette(palette, &FIXED_PALETTE[0][0], 16);
}

}  // namespace

size_t unpack_pcx_line(PictureInput& in, uint8_t* line, size_t count) {
  size_t done = 0;
  while (done < count) {
    int b = in.input_get_byte();
    if (b < 0) break;
    if (b < 0xC0) {
      line[done++] = uint8_t(b);
      continue;
    }
    int v = in.input_get_byte();
    if (v < 0) break;
    size_t run = size_t(b & 0x3F);
    if (run > count - done) run = count - done;
    std::memset(line + done, v, run);
    done += run;
  }
  return done;
}

int decode_pcx(ConversionServices& s) {
  std::memcpy(s.header.signature, CP_SIGNATURE, sizeof CP_SIGNATURE);
  PictureInput& in = s.input;
  uint8_t h[HEADER_BYTES];
  if (in.input_read(h, HEADER_BYTES) != HEADER_BYTES || h[0] != MANUFACTURER) return PCX_NOT_A_PCX;
  Geometry g;
  if (int r = read_geometry(h, g)) return r;

  RowOutput out(s);
  out.begin(g.width, g.height, g.colour_bits, g.bytes_per_row);
  std::vector<uint8_t> line(g.line_bytes), row(static_cast<size_t>(g.bytes_per_row));
  for (int y = 0; y < g.height; y++) {
    // A line cut short by the end of the data is passed over; the rows from
    // there on stay blank.
    if (unpack_pcx_line(in, line.data(), g.line_bytes) != g.line_bytes) break;
    switch (g.layout) {
      case Layout::BITS:
        std::memcpy(row.data(), line.data(), size_t(g.bytes_per_row));
        invert_bytes(row.data(), size_t(g.bytes_per_row));
        break;
      case Layout::PLANES:
        gather_planes(line.data(), size_t(g.plane_bytes), g.planes, g.width, row.data());
        break;
      case Layout::PACKED:
        unpack_samples(line.data(), g.bits, g.width, row.data());
        break;
      case Layout::BYTES:
        std::memcpy(row.data(), line.data(), size_t(g.width));
        break;
    }
    if (!out.append_row(row.data())) return PCX_WRITE_FAILED;
    if (s.progress.progress_step(uint32_t(y + 1))) return PV_ESCAPE;
  }
  if (!out.complete()) return PCX_WRITE_FAILED;
  read_palette(in, h, g, s.header.palette);
  return PV_OK;
}

}  // namespace vxr::picture::pcx
