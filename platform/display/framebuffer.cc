/*
 * Opens, fills and snapshots a display record that lives in a memory mapping, either shared
 * through a descriptor or private to the process. graphics_init must set the geometry first,
 * because the row writers clip against the current width and height and use the width as their
 * stride. The row writers store palette indices, and colours appear only when pixel_rgb looks them
 * up, as write_png does for each pixel. Visible changes move the generation counter through touch,
 * and lost pixels are counted through clip.
 */
#include "platform/display/framebuffer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vxr::display {

namespace {

// The power-on EGA palette registers: the sixteen CGA colours.
constexpr uint8_t EGA_DEFAULT[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// MAP_SHARED lets other processes that map the same descriptor see the writes. The mapping stays
// valid after fd is closed.
DisplayState* map_display(int fd) {
  void* p = mmap(nullptr, sizeof(DisplayState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<DisplayState*>(p);
}

void clip(DisplayState& d, int n) { d.clipped += uint32_t(n); }

void touch(DisplayState& d) { d.generation++; }

}  // namespace

DisplayState* open_display() {
  if (const char* s = std::getenv("VXR_DISPLAY_FD")) {
    char* end = nullptr;
    long fd = std::strtol(s, &end, 10);
    // The whole value must be a number, so "5x" is refused. The size is tested before mapping
    // because touching pages past the end of a shorter file would raise SIGBUS.
    if (end != s && *end == 0 && fd >= 0 && lseek(int(fd), 0, SEEK_END) >= off_t(sizeof(DisplayState))) {
      if (DisplayState* d = map_display(int(fd))) {
        if (std::memcmp(d->magic, DISPLAY_MAGIC, sizeof d->magic) == 0) return d;
        munmap(d, sizeof(DisplayState));
      }
    }
  }
  // Anonymous memory starts zeroed, so a private display begins inactive with a width and height
  // of 0.
  void* p = mmap(nullptr, sizeof(DisplayState), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  auto* d = static_cast<DisplayState*>(p);
  std::memcpy(d->magic, DISPLAY_MAGIC, sizeof d->magic);
  return d;
}

void close_display(DisplayState* d) {
  if (d) munmap(d, sizeof(DisplayState));
}

int display_create_shared() {
  int fd = memfd_create("vxr-display", 0);
  if (fd < 0) return -1;
  if (ftruncate(fd, sizeof(DisplayState)) != 0) {
    close(fd);
    return -1;
  }
  DisplayState* d = map_display(fd);
  if (!d) {
    close(fd);
    return -1;
  }
  // ftruncate has filled the record with zeros, so only the magic needs writing. The descriptor
  // keeps the memory alive after the unmap.
  std::memcpy(d->magic, DISPLAY_MAGIC, sizeof d->magic);
  munmap(d, sizeof(DisplayState));
  return fd;
}

void graphics_init(DisplayState& d, const ModeSpec& m) {
  // The clamp keeps width times height within pixels, which the row writers rely on for their
  // offsets.
  d.width = uint16_t(m.width > FB_MAX_WIDTH ? FB_MAX_WIDTH : m.width);
  d.height = uint16_t(m.height > FB_MAX_HEIGHT ? FB_MAX_HEIGHT : m.height);
  d.bios_mode = m.bios_mode;
  d.palette_model = uint8_t(m.palette);
  d.clipped = 0;
  std::memset(d.pixels, 0, sizeof d.pixels);
  std::memset(d.palette, 0, sizeof d.palette);
  switch (m.palette) {
    case PaletteModel::MONO:
      std::memset(d.palette[1], 0xFF, 3);
      break;
    case PaletteModel::EGA:
    case PaletteModel::VGA_DAC:
      // Only entries 0 to 15 get colours here; in a DAC mode 16 to 255 stay black until
      // set_palette_rgb loads them. Entry 6 is 0x14, which gives brown (0xAA, 0x55, 0).
      for (int i = 0; i < 16; i++) ega_value_to_rgb(EGA_DEFAULT[i], d.palette[i]);
      break;
  }
  d.active = 1;
  touch(d);
}

// Geometry, palette and pixels stay as they were, so write_png can still save the last picture.
void graphics_end(DisplayState& d) {
  d.active = 0;
  touch(d);
}

void put_row_indices(DisplayState& d, const uint8_t* pixels, int count, int row) {
  if (count <= 0) return;
  if (row < 0 || row >= d.height) return clip(d, count);
  int n = count > d.width ? d.width : count;
  std::memcpy(d.pixels + size_t(row) * d.width, pixels, size_t(n));
  if (n < count) clip(d, count - n);
  touch(d);
}

void put_row_planes(DisplayState& d, const uint8_t* planes, int plane_bytes, int row) {
  if (plane_bytes <= 0) return;
  int count = plane_bytes * 8;
  if (row < 0 || row >= d.height) return clip(d, count);
  int n = count > d.width ? d.width : count;
  uint8_t* out = d.pixels + size_t(row) * d.width;
  // Pixel x takes its bit k from plane k. With 3 bytes a plane, x = 15 reads bit 0 of bytes 1, 4,
  // 7 and 10.
  for (int x = 0; x < n; x++) {
    int byte = x >> 3, bit = 7 - (x & 7);
    uint8_t v = 0;
    for (int k = 0; k < 4; k++) v |= uint8_t(((planes[k * plane_bytes + byte] >> bit) & 1) << k);
    out[x] = v;
  }
  if (n < count) clip(d, count - n);
  touch(d);
}

void put_row_mono(DisplayState& d, const uint8_t* bits, int row, int byte_count) {
  if (byte_count <= 0) return;
  int count = byte_count * 8;
  if (row < 0 || row >= d.height) return clip(d, count);
  int n = count > d.width ? d.width : count;
  uint8_t* out = d.pixels + size_t(row) * d.width;
  for (int x = 0; x < n; x++) out[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
  if (n < count) clip(d, count - n);
  touch(d);
}

void set_palette_rgb(DisplayState& d, const uint8_t* rgb, int count) {
  if (count > 256) count = 256;
  if (count <= 0) return;
  std::memcpy(d.palette, rgb, size_t(count) * 3);
  touch(d);
}

void ega_value_to_rgb(uint8_t v, uint8_t rgb[3]) {
  // Per channel: the high-intensity bit is worth two levels, the low one one.
  static constexpr uint8_t HIGH[3] = {0x04, 0x02, 0x01}, LOW[3] = {0x20, 0x10, 0x08};
  for (int c = 0; c < 3; c++) {
    int level = ((v & HIGH[c]) ? 2 : 0) + ((v & LOW[c]) ? 1 : 0);
    rgb[c] = uint8_t(level * 0x55);
  }
}

void set_palette_ega(DisplayState& d, const uint8_t* values, int count) {
  if (count > 16) count = 16;  // an EGA has sixteen palette registers
  if (count <= 0) return;
  for (int i = 0; i < count; i++) ega_value_to_rgb(values[i], d.palette[i]);
  touch(d);
}

// There is no bounds check: x and y must lie within the current width and height.
void pixel_rgb(const DisplayState& d, int x, int y, uint8_t rgb[3]) {
  const uint8_t* c = d.palette[d.pixels[size_t(y) * d.width + x]];
  rgb[0] = c[0];
  rgb[1] = c[1];
  rgb[2] = c[2];
}

int write_png(const DisplayState& d, const std::string& path) {
  if (d.width == 0 || d.height == 0) return -1;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(d.width) * 3);
  bool ok = png && info;
  // libpng reports errors by a longjmp to this point. row is built before it, so its destructor
  // still runs on the error path.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, d.width, d.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < d.height; y++) {
      for (int x = 0; x < d.width; x++) pixel_rgb(d, x, y, &row[size_t(x) * 3]);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing flushes the last buffered bytes, so a full disk may show only now. A failed snapshot
  // is removed rather than left half written.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok ? 0 : -1;
}

}  // namespace vxr::display
