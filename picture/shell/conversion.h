// The conversion driver and the services every decoder uses: the picture
// input, the converted picture store with its header buffer, and the
// progress box with its Esc check.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "picture/shell/converted_picture.h"
#include "picture/shell/picture_input.h"

namespace vxr::picture {

// Result codes of the stages (0 success, -1 Esc during the conversion).
enum : int {
  PV_OK = 0,
  PV_ESCAPE = -1,
  PV_TOO_MANY_COLOURS = -3,
  PV_SEEK_FAILED = -4,
  PV_BAD_SIGNATURE = -5,
  PV_SHORT_HEADER = -6,
  PV_TEMP_OPEN = -7,
  PV_DRIVER_LOAD = -8,
  PV_DRIVER_MEMORY = -9,
  PV_DRIVER_INVALID = -10,
  PV_DRIVER_SIZE = -11,
  PV_INPUT_OPEN = -198,
  PV_TEMP_CREATE = -199,
  PV_HEADER_WRITE = -200,
  PV_HEADER_REWRITE = -201,
  PV_NO_DRIVER = -251,
  PV_ROW_TOO_LONG = -255,
};

// Text cells and keys the progress box reaches; the program wires them to
// the screen library.
struct ConsoleHooks {
  // Writes `count` code page 437 characters at a 1-based row and column.
  std::function<void(int row, int col, const uint8_t* chars, int count, uint8_t attr)> write_at;
  // The key word waiting, or -1 when none waits.
  std::function<int()> read_key_if_ready;
};

class ProgressBox {
 public:
  static constexpr int BAR_CELLS = 51;
  static constexpr int BOX_ROW = 9, BOX_COL = 11, BOX_WIDTH = 57, BAR_ROW = 11, BAR_COL = 14;

  ProgressBox(const ConsoleHooks& hooks, uint8_t attr) : hooks_(hooks), attr_(attr) {}
  // Draws the box on the first call; returns the tick count (rows between updates).
  uint32_t show_progress(uint32_t current, uint32_t total);
  // A waiting key, dropped unless it is Esc: true when Esc was pressed.
  bool escape_pressed();
  // After `done` rows (or blocks): on every tick count, the Esc check and
  // the bar's update. True when Esc was pressed.
  bool progress_step(uint32_t done) {
    if (done % tick_ != 0) return false;
    if (escape_pressed()) return true;
    show_progress(done, 0);
    return false;
  }
  int cells_shown() const { return cells_; }

 private:
  void draw_box();

  const ConsoleHooks& hooks_;
  uint8_t attr_;
  bool drawn_ = false;
  uint32_t tick_ = 1, cells_per_tick_ = 1;
  int cells_ = 0;
};

struct ConversionServices {
  PictureInput& input;
  ConvertedPictureStore& store;
  ConvertedPictureHeader& header;
  ProgressBox& progress;
};

// A format's decoder entry: fills the header, writes the rows; 0, -1 or a failure code.
using DecoderEntry = int (*)(ConversionServices& s);

// Converts the picture into the store (and the temporary file when it
// spills). `memory` is the largest free block for the store.
int convert_picture(const std::string& picture_path, const std::string& converted_path, DecoderEntry decoder,
                    ConvertedPictureStore& store, ProgressBox& progress, size_t memory);

}  // namespace vxr::picture
