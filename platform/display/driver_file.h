// Display driver files. A driver file is data only: the fixed header of far
// entry pointers and mode geometry, then a descriptor of the modes it stands
// for. Nothing in it is ever executed, mapped as code or loaded as a library:
// an entry pointer's offset word is a token that selects one of the native
// routines below, which draw into the display state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display/framebuffer.h"

namespace vxr::display {

// ---- Header layout ------------------------------------------------------------
inline constexpr char DRIVER_SIGNATURE[7] = {'V', 'X', 'R', 'D', 'R', 'V', '0'};
inline constexpr size_t DRV_NUMBER = 0x07;
// 256-colour group
inline constexpr size_t DRV_256_INIT = 0x08, DRV_256_PUT_ROW = 0x0C, DRV_256_END = 0x10,
                        DRV_256_SET_PALETTE = 0x14, DRV_256_FIFTH = 0x18;
// 16-colour group
inline constexpr size_t DRV_16_INIT = 0x1C, DRV_16_PUT_ROW = 0x20, DRV_16_END = 0x24,
                        DRV_16_SET_PALETTE = 0x28;
// monochrome group
inline constexpr size_t DRV_MONO_INIT = 0x2C, DRV_MONO_SECOND = 0x30, DRV_MONO_PUT_ROW = 0x34,
                        DRV_MONO_END = 0x38;
// mode geometry
inline constexpr size_t DRV_256_WIDTH = 0x4C, DRV_256_HEIGHT = 0x4E;
inline constexpr size_t DRV_16_WIDTH = 0x52, DRV_16_HEIGHT = 0x54;
inline constexpr size_t DRV_MONO_WIDTH = 0x5A, DRV_MONO_HEIGHT = 0x5C, DRV_MONO_ROW_BYTES = 0x5E;
inline constexpr size_t DRV_HEADER_SIZE = 0x60;

// After the header: "VXRSTUB1", then for each group (256, 16, mono) the BIOS
// mode it stands for; the file is padded to DRV_FILE_SIZE.
inline constexpr size_t DRV_DESCRIPTOR = 0x60;
inline constexpr char DRV_DESCRIPTOR_TAG[8] = {'V', 'X', 'R', 'S', 'T', 'U', 'B', '1'};
inline constexpr size_t DRV_MODE_256 = 0x68, DRV_MODE_16 = 0x69, DRV_MODE_MONO = 0x6A;
inline constexpr size_t DRV_FILE_SIZE = 0x80;

inline constexpr size_t DRIVER_MIN_SIZE = 100, DRIVER_MAX_SIZE = 8000;

// Hercules graphics is below the BIOS: its mode byte marks the mode for the
// rest of the machine while it is on, and its end puts text mode 7 back.
inline constexpr uint8_t HERCULES_GRAPHICS_MODE = 0x08;

enum class DriverGroup : uint8_t { C256 = 0, C16 = 1, MONO = 2 };

// Offsets of the pointers of each group, entry order as in the header.
struct GroupLayout {
  DriverGroup group;
  uint8_t count;
  uint8_t entries[5];
};
inline constexpr GroupLayout GROUP_LAYOUTS[3] = {
    {DriverGroup::C256, 5, {0x08, 0x0C, 0x10, 0x14, 0x18}},
    {DriverGroup::C16, 4, {0x1C, 0x20, 0x24, 0x28, 0}},
    {DriverGroup::MONO, 4, {0x2C, 0x30, 0x34, 0x38, 0}},
};

// ---- The five drivers -----------------------------------------------------------
struct DriverSpec {
  const char* file_name;  // DOS name
  uint8_t number;         // 1 Hercules .. 5 VGA
  ModeSpec c256, c16, mono;  // a width of 0: the group is absent
  uint16_t mono_row_bytes;
};
extern const DriverSpec DRIVER_SPECS[5];
// The installed copy the picture viewers are given by default.
inline constexpr const char* INSTALLED_DRIVER_NAME = "vxr_gdrv.vxp";
inline constexpr int INSTALLED_DRIVER_NUMBER = 5;

// The driver file's bytes (DRV_FILE_SIZE long).
std::vector<uint8_t> build_driver_image(const DriverSpec& spec);

// The token an entry pointer's offset word carries: unique per header slot.
inline constexpr uint16_t entry_token(size_t header_offset) { return uint16_t(0x0100 + header_offset); }

// Arguments of a driver call; which ones count depends on the entry.
struct DriverCallArgs {
  const uint8_t* data = nullptr;  // pixels, planes, bits or palette values
  int count = 0;                  // pixel count, plane bytes, byte count or colours
  int row = 0;
  // Video BIOS mode set (int 10h 00h) that an init makes.
  std::function<void(uint8_t mode)> set_video_mode;
};

// A loaded image: its bytes (relocated in place) and the segment the loader
// wrote into the pointers. A call goes through the pointer at header offset
// `slot`: a pointer that is not relocated to the image's segment or does not
// carry that slot's own token selects nothing, and the call does nothing
// (returns -1).
int driver_call(const uint8_t* image, size_t image_size, uint16_t segment, size_t slot,
                const DriverCallArgs& args, DisplayState& d);

}  // namespace vxr::display
