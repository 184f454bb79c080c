/*
 * Shows a converted picture through the entries of a loaded driver until Esc, Enter or a mouse
 * button ends the view. run opens the temporary store, set_up checks the header and picks a driver
 * group, and then redraw and wait_view_key take turns. Movement keys change the view position and
 * set redraw_, and the next pass draws from them. A key met while drawing reaches the wait through
 * pending_. Once set_up has succeeded, leaving the loop calls the group's end entry and closes the
 * store.
 */
#include "picture/shell/display_loop.h"

#include <cstring>
#include <vector>

#include "picture/shell/conversion.h"
#include "platform/display/driver_file.h"

namespace vxr::picture {

namespace dsp = vxr::display;

// The weights add up to 100, so pure red at 255 gives 7650 / 100 = 76. Entries past count keep
// what out held.
void grey_palette(const uint8_t* rgb, int count, uint8_t out[768]) {
  if (count > 256) return;
  for (int i = 0; i < count; i++) {
    uint32_t g = (30u * rgb[3 * i] + 59u * rgb[3 * i + 1] + 11u * rgb[3 * i + 2]) / 100u;
    std::memset(out + 3 * i, g > 255 ? 255 : int(g), 3);
  }
}

// Each channel falls into one of four levels, split at 51, 119 and 187. The colour (170, 85, 0)
// sets the high red bit and the low green bit: 04h | 10h = 14h.
void map_ega_palette(uint8_t* out, const uint8_t* rgb, int count) {
  // Low-intensity bit first, high-intensity bit second, per channel.
  static constexpr uint8_t LOW[3] = {0x20, 0x10, 0x08}, HIGH[3] = {0x04, 0x02, 0x01};
  for (int i = 0; i < count; i++) {
    uint8_t v = 0;
    for (int c = 0; c < 3; c++) {
      int x = rgb[3 * i + c];
      if (x > 187)
        v |= LOW[c] | HIGH[c];
      else if (x > 119)
        v |= HIGH[c];
      else if (x > 51)
        v |= LOW[c];
    }
    out[i] = v;
  }
}

// The leftmost pixel takes the top bit: pixel 10 with value 5 sets bit 20h of byte 1 in planes 0
// and 2. Clearing first leaves pixels past count at 0. A plane needs at least count / 8 bytes,
// rounded up.
void pack_row_planes(const uint8_t* pixels, uint8_t* planes, int count, int plane_bytes) {
  std::memset(planes, 0, size_t(plane_bytes) * 4);
  for (int i = 0; i < count; i++) {
    uint8_t p = pixels[i], bit = uint8_t(0x80 >> (i & 7));
    for (int k = 0; k < 4; k++)
      if (p & (1 << k)) planes[k * plane_bytes + (i >> 3)] |= bit;
  }
}

namespace {

constexpr uint8_t SCAN_ESC = 0x01, SCAN_ENTER = 0x1C, SCAN_SPACE = 0x39, SCAN_F1 = 0x3B, SCAN_F2 = 0x3C,
                  SCAN_F3 = 0x3D, SCAN_F4 = 0x3E, SCAN_UP = 0x48, SCAN_DOWN = 0x50, SCAN_LEFT = 0x4B,
                  SCAN_RIGHT = 0x4D, SCAN_HOME = 0x47, SCAN_PGUP = 0x49, SCAN_END = 0x4F, SCAN_PGDN = 0x51;

enum class Mode { MONO, C16, C256 };

struct GroupSlots {
  size_t init, put_row, end, set_palette;
};
// The monochrome group has no palette entry; its 0 is not called, since palette calls are made for
// C16 and C256 only.
constexpr GroupSlots SLOTS_MONO = {dsp::DRV_MONO_INIT, dsp::DRV_MONO_PUT_ROW, dsp::DRV_MONO_END, 0};
constexpr GroupSlots SLOTS_16 = {dsp::DRV_16_INIT, dsp::DRV_16_PUT_ROW, dsp::DRV_16_END, dsp::DRV_16_SET_PALETTE};
constexpr GroupSlots SLOTS_256 = {dsp::DRV_256_INIT, dsp::DRV_256_PUT_ROW, dsp::DRV_256_END,
                                  dsp::DRV_256_SET_PALETTE};

class DisplayRun {
 public:
  DisplayRun(ConvertedPictureStore& store, const LoadedDriver& drv, ViewInput& in, dsp::DisplayState& screen)
      : store_(store), drv_(drv), in_(in), screen_(screen) {}
  int run(const std::string& path, DisplayStats* stats);

 private:
  void call(size_t slot, const uint8_t* data = nullptr, int count = 0, int row = 0) {
    dsp::DriverCallArgs a;
    a.data = data;
    a.count = count;
    a.row = row;
    a.set_video_mode = [this](uint8_t m) { in_.set_video_mode(m); };
    dsp::driver_call(drv_.data, drv_.bytes, drv_.segment, slot, a, screen_);
  }
  int set_up();
  int redraw();  // 0 complete, 1 stopped by a key, -4 failed seek
  bool poll_draw_key();
  uint8_t wait_view_key();
  bool move_view(int x, int y);
  uint16_t mouse_buttons();
  bool read_row(uint8_t* buf) { return store_.temp_read(buf, size_t(h_.bytes_per_row)) == size_t(h_.bytes_per_row); }

  ConvertedPictureStore& store_;
  const LoadedDriver& drv_;
  ViewInput& in_;
  dsp::DisplayState& screen_;
  ConvertedPictureHeader h_;
  Mode mode_ = Mode::C256;
  GroupSlots slots_ = SLOTS_256;
  int screen_w_ = 0, screen_h_ = 0, mono_row_bytes_ = 0;
  int view_x_ = 0, view_y_ = 0, max_x_ = 0, max_y_ = 0;
  bool redraw_ = true, centre_ = true, fit_ = false, diagonal_ = false, any_key_ = true;
  uint8_t pending_ = 0;
  std::vector<uint8_t> row_ = std::vector<uint8_t>(CP_MAX_ROW_BYTES);
  std::vector<uint8_t> planes_ = std::vector<uint8_t>(CP_MAX_ROW_BYTES / 2);
  uint8_t ega_colour_[256] = {}, ega_grey_[256] = {}, grey_rgb_[768] = {};
  int colours_ = 0;
  int mouse_state_ = -1;  // unknown, 0 absent, 1 present
  uint16_t mouse_seen_ = 0;
};

// Every failure returns before the first driver call, so run then only has to close the store.
int DisplayRun::set_up() {
  uint8_t head[CP_HEADER_SIZE];
  if (store_.temp_read(head, sizeof head) != sizeof head) return PV_SHORT_HEADER;
  h_.unpack(head);
  if (!h_.signature_ok()) return PV_BAD_SIGNATURE;
  if (h_.bytes_per_row > CP_MAX_ROW_BYTES) return PV_ROW_TOO_LONG;
  // A negative row length would become a huge size_t in read_row, and more than 8 bits would give
  // more colours than the 256 entries of the palette arrays.
  if (h_.bytes_per_row < 0 || h_.width < 0 || h_.height < 0 || h_.colour_bits > 8) return PV_ROW_TOO_LONG;
  colours_ = 1 << h_.colour_bits;
  bool mono = driver_group_present(drv_, dsp::DRV_MONO_INIT);
  bool c16 = driver_group_present(drv_, dsp::DRV_16_INIT);
  bool c256 = driver_group_present(drv_, dsp::DRV_256_INIT);
  if (h_.colour_bits == 1 && mono) {
    mode_ = Mode::MONO;
    slots_ = SLOTS_MONO;
    call(slots_.init);
    screen_w_ = driver_word(drv_, dsp::DRV_MONO_WIDTH);
    screen_h_ = driver_word(drv_, dsp::DRV_MONO_HEIGHT);
    mono_row_bytes_ = driver_word(drv_, dsp::DRV_MONO_ROW_BYTES);
  } else if (h_.colour_bits <= 4 && c16 && drv_.data[dsp::DRV_NUMBER] != DRIVER_MCGA) {
    mode_ = Mode::C16;
    slots_ = SLOTS_16;
    call(slots_.init);
    map_ega_palette(ega_colour_, h_.palette, colours_);
    call(slots_.set_palette, ega_colour_, colours_);
    uint8_t grey[768];
    std::memcpy(grey, h_.palette, sizeof grey);
    grey_palette(h_.palette, colours_, grey);
    map_ega_palette(ega_grey_, grey, colours_);
    screen_w_ = driver_word(drv_, dsp::DRV_16_WIDTH);
    screen_h_ = driver_word(drv_, dsp::DRV_16_HEIGHT);
  } else {
    // The MCGA driver's pictures of 16 colours or fewer take its 256-colour
    // mode too; a driver without that group cannot show them.
    if (!c256) return PV_TOO_MANY_COLOURS;
    mode_ = Mode::C256;
    slots_ = SLOTS_256;
    call(slots_.init);
    call(slots_.set_palette, h_.palette, colours_);
    std::memcpy(grey_rgb_, h_.palette, sizeof grey_rgb_);
    grey_palette(h_.palette, colours_, grey_rgb_);
    screen_w_ = driver_word(drv_, dsp::DRV_256_WIDTH);
    screen_h_ = driver_word(drv_, dsp::DRV_256_HEIGHT);
  }
  // The header's geometry comes from a file: no screen is larger than the
  // adapter's, and a row handed over never runs past the row buffer.
  if (screen_w_ > dsp::FB_MAX_WIDTH) screen_w_ = dsp::FB_MAX_WIDTH;
  if (screen_h_ > dsp::FB_MAX_HEIGHT) screen_h_ = dsp::FB_MAX_HEIGHT;
  return 0;
}

// The mouse is looked for and reset once, on the first call. Presses collect in mouse_seen_, so a
// button once seen stays seen.
uint16_t DisplayRun::mouse_buttons() {
  if (mouse_state_ < 0) mouse_state_ = in_.mouse_installed() && in_.mouse_reset() != 0 ? 1 : 0;
  if (mouse_state_ == 1) mouse_seen_ |= uint16_t(in_.mouse_buttons() & 3);
  return mouse_seen_;
}

// The key leaves the queue here even when it does not stop the draw, so it is kept for
// wait_view_key. Scan code 0 is stored as 1, because 0 in pending_ means no key. While any_key_ is
// false, only Esc stops a draw.
bool DisplayRun::poll_draw_key() {
  if (!in_.key_ready()) return false;
  uint8_t scan = uint8_t(in_.read_key() >> 8);
  pending_ = scan ? scan : 1;
  return any_key_ || scan == SCAN_ESC;
}

// Queued keys replace the pending one, and the last of them counts, so a held key does not pile up
// moves. An Esc ends the draining at once.
uint8_t DisplayRun::wait_view_key() {
  if (in_.key_ready()) {
    uint8_t scan = 0;
    while (in_.key_ready()) {
      scan = uint8_t(in_.read_key() >> 8);
      if (scan == SCAN_ESC) break;
    }
    pending_ = 0;
    return scan;
  }
  if (pending_) {
    uint8_t p = pending_;
    pending_ = 0;
    return p;
  }
  for (;;) {
    if (in_.key_ready()) return uint8_t(in_.read_key() >> 8);
    if (mouse_buttons()) return SCAN_ESC;
    in_.idle();
  }
}

bool DisplayRun::move_view(int x, int y) {
  int nx = x < 0 ? 0 : x > max_x_ ? max_x_ : x;
  int ny = y < 0 ? 0 : y > max_y_ ? max_y_ : y;
  // An axis is at its edge when the target was clamped or the axis did not move, so this must be
  // worked out before the view changes. With max_x_ 100, a step right from 90 asks for 114 and
  // lands on 100; y did not move, so both axes count and only Esc can stop the draw that follows.
  bool edge_x = nx != x || nx == view_x_, edge_y = ny != y || ny == view_y_;
  bool changed = nx != view_x_ || ny != view_y_;
  view_x_ = nx;
  view_y_ = ny;
  if (changed && edge_x && edge_y) any_key_ = false;
  return changed;
}

int DisplayRun::redraw() {
  max_x_ = h_.width - screen_w_ > 0 ? h_.width - screen_w_ : 0;
  max_y_ = h_.height - screen_h_ > 0 ? h_.height - screen_h_ : 0;
  if (centre_) {
    centre_ = false;
    view_x_ = max_x_ / 2;
    view_y_ = max_y_ / 2;
  }
  const int64_t bpr = h_.bytes_per_row;
  if (store_.temp_seek_for_read(int64_t(CP_HEADER_SIZE) + view_y_ * bpr, 0) < 0) return PV_SEEK_FAILED;
  int w = screen_w_ < h_.width ? screen_w_ : h_.width;
  int h = screen_h_ < h_.height ? screen_h_ : h_.height;
  // Packed rows on a colour group hold fewer bytes than pixels.
  int in_row = int(bpr) - view_x_;
  int w_row = w < in_row ? w : (in_row > 0 ? in_row : 0);
  uint8_t* row = row_.data();
  switch (mode_) {
    case Mode::MONO: {
      // From the byte that holds the view's first pixel, never past the row.
      int skip = view_x_ / 8;
      // The view moves by whole bytes here. With 101-byte rows, view_x_ 40 skips 5 bytes, and 90
      // of the remaining 96 fill a 90-byte screen row.
      int count = mono_row_bytes_ < bpr - skip ? mono_row_bytes_ : int(bpr) - skip;
      for (int i = 0; i < h; i++) {
        // A short read ends the draw but counts as complete, so run waits for a key instead of
        // drawing again.
        if (!read_row(row)) return 0;
        if ((i & 7) == 0 && poll_draw_key()) return 1;
        for (int b = 0; b < bpr; b++) row[b] ^= 0xFF;
        if (count > 0) call(slots_.put_row, row + skip, count, i);
      }
      break;
    }
    case Mode::C16: {
      // The plane size comes from w and not w_row, so a row too short for the window is filled up
      // with colour 0.
      int n = (w + 7) / 8;
      for (int i = 0; i < h; i++) {
        if (!read_row(row)) return 0;
        if ((i & 15) == 0 && poll_draw_key()) return 1;
        pack_row_planes(row + view_x_, planes_.data(), w_row, n);
        call(slots_.put_row, planes_.data(), n, i);
      }
      break;
    }
    case Mode::C256:
      if (fit_) {
        if (w <= 0 || h <= 0) break;
        // 16.16 steps over the whole picture.
        int32_t x_step = int32_t((int64_t(bpr) * 65536) / w);
        int32_t y_step = int32_t((int64_t(h_.height) * 65536) / h);
        int64_t y = 0;
        for (int i = 0; i < h; i++) {
          if ((i & 7) == 0 && poll_draw_key()) return 1;
          if (store_.temp_seek_for_read(int64_t(CP_HEADER_SIZE) + (y >> 16) * bpr, 0) < 0) return PV_SEEK_FAILED;
          if (!read_row(row)) return 0;
          y += y_step;
          int64_t x = 0;
          for (int j = 0; j < w; j++) {
            // The row shrinks in place. While bpr is at least w, the step is 1.0 or more, so the
            // source index is not below j and reads no byte already overwritten by an earlier
            // pixel.
            row[j] = row[x >> 16];
            x += x_step;
          }
          call(slots_.put_row, row, w, i);
        }
      } else {
        for (int i = 0; i < h; i++) {
          if ((i & 15) == 0 && poll_draw_key()) return 1;
          if (!read_row(row)) return 0;
          call(slots_.put_row, row + view_x_, w_row, i);
        }
      }
      break;
  }
  return 0;
}

int DisplayRun::run(const std::string& path, DisplayStats* stats) {
  if (store_.temp_open_for_display(path) != 0) return PV_TEMP_OPEN;
  int result = set_up();
  if (result != 0) {
    store_.temp_finish();
    return result;
  }
  for (;;) {
    if (redraw_) {
      int r = redraw();
      if (r < 0) {
        result = r;
        break;
      }
      // Only a complete draw clears these flags. After a stopped one redraw_ and fit_ stay set, so
      // the picture is drawn again once the key has been handled.
      if (r == 0) {
        redraw_ = fit_ = false;
        any_key_ = true;
        if (stats) stats->redraws_completed++;
      } else if (stats) {
        stats->redraws_stopped++;
      }
    }
    uint8_t scan = wait_view_key();
    int step = (in_.shift_state() & 0x03) ? 1 : 24;
    bool moved = false;
    switch (scan) {
      case SCAN_ESC:
      case SCAN_ENTER:
        goto done;
      case SCAN_SPACE:
        centre_ = redraw_ = true;
        break;
      case SCAN_F1:
        // A palette change shows without a redraw, and since redraw sends no palette, the greys
        // last until F2.
        if (mode_ == Mode::C16) call(slots_.set_palette, ega_grey_, colours_);
        if (mode_ == Mode::C256) call(slots_.set_palette, grey_rgb_, colours_);
        break;
      case SCAN_F2:
        if (mode_ == Mode::C16) {
          map_ega_palette(ega_colour_, h_.palette, colours_);
          call(slots_.set_palette, ega_colour_, colours_);
        }
        if (mode_ == Mode::C256) call(slots_.set_palette, h_.palette, colours_);
        break;
      case SCAN_F3:
        diagonal_ = !diagonal_;
        break;
      case SCAN_F4:
        fit_ = redraw_ = true;
        break;
      case SCAN_UP: moved = move_view(view_x_, view_y_ - step); break;
      case SCAN_DOWN: moved = move_view(view_x_, view_y_ + step); break;
      case SCAN_LEFT: moved = move_view(view_x_ - step, view_y_); break;
      case SCAN_RIGHT: moved = move_view(view_x_ + step, view_y_); break;
      case SCAN_HOME: moved = diagonal_ ? move_view(view_x_ - step, view_y_ - step) : move_view(0, 0); break;
      case SCAN_PGUP: moved = diagonal_ ? move_view(view_x_ + step, view_y_ - step) : move_view(max_x_, 0); break;
      case SCAN_END: moved = diagonal_ ? move_view(view_x_ - step, view_y_ + step) : move_view(0, max_y_); break;
      case SCAN_PGDN: moved = diagonal_ ? move_view(view_x_ + step, view_y_ + step) : move_view(max_x_, max_y_); break;
      default: break;
    }
    // Sets redraw_ but does not clear it, because a stopped draw may still be owed.
    if (moved) redraw_ = true;
  }
done:
  call(slots_.end);
  store_.temp_finish();
  if (stats) {
    stats->view_x = view_x_;
    stats->view_y = view_y_;
  }
  return result;
}

}  // namespace

int display_picture(const std::string& converted_path, ConvertedPictureStore& store, const LoadedDriver& driver,
                    ViewInput& input, dsp::DisplayState& screen, DisplayStats* stats) {
  // A fresh DisplayRun for each call starts centred, with the mouse not yet looked for and the
  // corner keys jumping to corners.
  DisplayRun run(store, driver, input, screen);
  return run.run(converted_path, stats);
}

}  // namespace vxr::picture
