// The graphics adapter's visible state: the mode's geometry, a live palette
// and one palette index a pixel. A palette change recolours the whole screen
// as the hardware does, so grey and colour views never redraw.
//
// The record is plain data so that it can live in a shared mapping: the
// program that owns the terminal shows what a child program draws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxr::display {

inline constexpr int FB_MAX_WIDTH = 720;   // Hercules
inline constexpr int FB_MAX_HEIGHT = 480;  // VGA mode 12h

// How the mode's palette registers turn into colours.
enum class PaletteModel : uint8_t {
  MONO = 0,     // index 0 dark, 1 lit
  EGA = 1,      // 16 registers of rgbRGB values
  VGA_DAC = 2,  // 256 registers of 8-bit red, green, blue
};

// A graphics mode as a driver group sets it up.
struct ModeSpec {
  uint16_t width;
  uint16_t height;
  uint8_t bios_mode;  // the video BIOS mode it stands for (Hercules: 0)
  PaletteModel palette;
};

inline constexpr char DISPLAY_MAGIC[8] = {'V', 'X', 'R', 'V', 'I', 'D', 'E', 'O'};

struct DisplayState {
  char magic[8];
  uint32_t generation;  // bumped after every change that shows
  uint8_t active;       // 1 while a graphics mode is on the screen
  uint8_t bios_mode;
  uint8_t palette_model;
  uint8_t reserved;
  uint16_t width;
  uint16_t height;
  uint32_t clipped;  // pixels that fell outside the screen
  uint8_t palette[256][3];
  uint8_t pixels[FB_MAX_WIDTH * FB_MAX_HEIGHT];
};

// A program's display (the run context keeps it): the shared one named by
// VXR_DISPLAY_FD when a run has one, else a private one. Never null.
DisplayState* open_display();
void close_display(DisplayState* d);

// A new shared display for a run (the terminal owner makes it); returns the
// descriptor (close-on-exec cleared) or -1. The child's environment entry is
// "VXR_DISPLAY_FD=<fd>".
int display_create_shared();

// Mode operations, what a driver's entries do.
void graphics_init(DisplayState& d, const ModeSpec& m);
void graphics_end(DisplayState& d);
void put_row_indices(DisplayState& d, const uint8_t* pixels, int count, int row);
void put_row_planes(DisplayState& d, const uint8_t* planes, int plane_bytes, int row);
void put_row_mono(DisplayState& d, const uint8_t* bits, int row, int byte_count);
void set_palette_rgb(DisplayState& d, const uint8_t* rgb, int count);
void set_palette_ega(DisplayState& d, const uint8_t* values, int count);

// The colour of one EGA palette register value (bits 5-0 = r g b R G B).
void ega_value_to_rgb(uint8_t value, uint8_t rgb[3]);

// Colour of the pixel at (x, y) through the live palette.
void pixel_rgb(const DisplayState& d, int x, int y, uint8_t rgb[3]);

// PNG snapshot of the screen at the mode's resolution (RGB, 8 bits a channel).
// Returns 0, or -1 when the file cannot be written.
int write_png(const DisplayState& d, const std::string& path);

}  // namespace vxr::display
