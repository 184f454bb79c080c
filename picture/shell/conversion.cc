/*
 * Runs one picture conversion from opening the input to the finished store, and draws the progress
 * box the decoder updates on its way. The decoder gets references to the input, store, header and
 * box, so what it sets there is what convert_picture goes on with. The header is written twice:
 * zeros first, to hold its place before the rows, then the real values once the decoder has
 * succeeded.
 */
#include "picture/shell/conversion.h"

#include <cstring>

#include "picture/shell/host_file.h"

namespace vxr::picture {

namespace {

constexpr uint8_t BAR_CELL = 0xF9;
constexpr uint16_t SCAN_ESC = 0x01;

}  // namespace

void ProgressBox::draw_box() {
  uint8_t line[BOX_WIDTH];
  auto put = [&](int row) {
    if (hooks_.write_at) hooks_.write_at(row, BOX_COL, line, BOX_WIDTH, attr_);
  };
  auto framed = [&](const char* text, int at) {
    std::memset(line, ' ', sizeof line);
    line[0] = line[BOX_WIDTH - 1] = 0xB3;
    std::memcpy(line + at, text, std::strlen(text));
  };
  std::memset(line, 0xC4, sizeof line);
  line[0] = 0xDA;
  line[BOX_WIDTH - 1] = 0xBF;
  put(BOX_ROW);
  framed(" Converting graphics file", 1);
  put(BOX_ROW + 1);
  framed(">", BAR_COL - 1 - BOX_COL);
  line[BAR_COL + BAR_CELLS - BOX_COL] = '<';
  put(BAR_ROW);
  // Marks over the bar: 0% at its start, 100% ending at its end.
  framed("0%", BAR_COL - BOX_COL);
  std::memcpy(line + BAR_COL - BOX_COL + 12 - 1, "25%", 3);
  std::memcpy(line + BAR_COL - BOX_COL + 25 - 1, "50%", 3);
  std::memcpy(line + BAR_COL - BOX_COL + 38 - 1, "75%", 3);
  std::memcpy(line + BAR_COL - BOX_COL + BAR_CELLS - 4, "100%", 4);
  put(BOX_ROW + 3);
  std::memset(line, 0xC4, sizeof line);
  line[0] = 0xC0;
  line[BOX_WIDTH - 1] = 0xD9;
  put(BOX_ROW + 4);
}

uint32_t ProgressBox::show_progress(uint32_t current, uint32_t total) {
  // The total counts on the first call alone; progress_step passes 0 later. With 200 rows the tick
  // is 200 / 51 = 3 and each tick adds one cell; with 10 rows the tick is 1 and each adds 51 / 10
  // = 5 cells.
  if (!drawn_) {
    drawn_ = true;
    draw_box();
    tick_ = total / BAR_CELLS;
    if (tick_ < 1) tick_ = 1;
    cells_per_tick_ = total ? BAR_CELLS / total : 0;
    if (cells_per_tick_ < 1) cells_per_tick_ = 1;
  }
  if (current % tick_ == 0 && cells_ < BAR_CELLS) {
    int n = int(cells_per_tick_);
    if (cells_ + n > BAR_CELLS) n = BAR_CELLS - cells_;
    uint8_t run[BAR_CELLS];
    std::memset(run, BAR_CELL, sizeof run);
    if (hooks_.write_at) hooks_.write_at(BAR_ROW, BAR_COL + cells_, run, n, attr_);
    cells_ += n;
  }
  return tick_;
}

bool ProgressBox::escape_pressed() {
  if (!hooks_.read_key_if_ready) return false;
  // Takes at most one key a call. The scan code is the high byte, so the key word 011Bh counts as
  // Esc.
  int key = hooks_.read_key_if_ready();
  return key >= 0 && (uint16_t(key) >> 8) == SCAN_ESC;
}

int convert_picture(const std::string& picture_path, const std::string& converted_path, DecoderEntry decoder,
                    ConvertedPictureStore& store, ProgressBox& progress, size_t memory) {
  ConvertedPictureHeader header;
  uint8_t bytes[CP_HEADER_SIZE] = {};
  PictureInput input;
  if (input.input_open(picture_path) != 0) return PV_INPUT_OPEN;
  if (store.temp_create(converted_path, memory) != 0) return PV_TEMP_CREATE;
  int result = PV_OK;
  if (store.temp_write(bytes, CP_HEADER_SIZE) != CP_HEADER_SIZE) result = PV_HEADER_WRITE;
  if (result == PV_OK) {
    ConversionServices s{input, store, header, progress};
    result = decoder(s);
  }
  if (result == PV_OK) {
    header.pack(bytes);
    if (store.temp_rewind() != 0 || store.temp_write(bytes, CP_HEADER_SIZE) != CP_HEADER_SIZE)
      result = PV_HEADER_REWRITE;
  }
  store.temp_close();
  // Comes after temp_close, so the handle is closed before the file is deleted. A store still in
  // memory has left no file behind.
  if (result != PV_OK && store.on_disk() != 0) file_delete(converted_path);
  input.input_close();
  return result;
}

}  // namespace vxr::picture
