// The picture display loop: the driver's mode group chosen by the picture's
// colours, the palette (EGA values in 16-colour modes), the window of the
// picture that fits, pan, corners, centre, fit, grey and colour views.
#pragma once
#include <cstdint>
#include <string>

#include "picture/shell/converted_picture.h"
#include "picture/shell/display_driver.h"
#include "platform/display/framebuffer.h"

namespace vxr::picture {

// The keyboard, mouse and video mode calls the loop makes (BIOS interrupts
// 16h, 33h and 10h on the machine).
class ViewInput {
 public:
  virtual ~ViewInput() = default;
  virtual bool key_ready() = 0;           // int 16h 01h
  virtual uint16_t read_key() = 0;        // int 16h 00h
  virtual uint8_t shift_state() = 0;      // int 16h 02h
  virtual bool mouse_installed() = 0;     // the int 33h vector holds a driver, not null or IRET
  virtual uint16_t mouse_reset() = 0;     // int 33h 00h
  virtual uint16_t mouse_buttons() = 0;   // int 33h 03h, BX
  virtual void idle() = 0;                // nothing to do until input arrives
  virtual void set_video_mode(uint8_t mode) = 0;  // int 10h 00h, as a driver's init and end do it
};

// Grey rendering of a palette: (30 R + 59 G + 11 B) / 100, at most 255.
// A count above 256 leaves `out` unchanged.
void grey_palette(const uint8_t* rgb, int count, uint8_t out[768]);
// One EGA palette register value a colour, four levels a channel.
void map_ega_palette(uint8_t* out, const uint8_t* rgb, int count);
// Four planes of plane_bytes each from one pixel a byte.
void pack_row_planes(const uint8_t* pixels, uint8_t* planes, int count, int plane_bytes);

// What a test may look at after a run.
struct DisplayStats {
  int redraws_completed = 0;
  int redraws_stopped = 0;
  int view_x = 0, view_y = 0;
};

// Shows the converted picture; 0, or -3, -4, -5, -6, -7, -255.
int display_picture(const std::string& converted_path, ConvertedPictureStore& store, const LoadedDriver& driver,
                    ViewInput& input, display::DisplayState& screen, DisplayStats* stats = nullptr);

}  // namespace vxr::picture
