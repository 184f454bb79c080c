// Which display adapter is active, which driver it needs, and loading the
// driver file: size and signature checks, the number check, relocation.
// The driver file is data; its entries are called through
// vxr::display::driver_call, which runs our own routines.
#pragma once
#include <cstdint>
#include <string>

#include "picture/shell/dos_memory.h"
#include "platform/display/video_bios.h"

namespace vxr::picture {

struct DisplayAdapterRecord {
  uint16_t primary = 0;  // type in the low byte, display kind in the high byte
  uint16_t secondary = 0;
};

inline constexpr uint8_t adapter_type(uint16_t slot) { return uint8_t(slot); }
inline constexpr uint8_t display_kind(uint16_t slot) { return uint8_t(slot >> 8); }

// Adapter types and driver numbers.
enum : uint8_t { ADAPTER_NONE = 0, ADAPTER_MDA = 1, ADAPTER_CGA = 2, ADAPTER_EGA = 3, ADAPTER_MCGA = 4,
                 ADAPTER_VGA = 5, ADAPTER_HGC = 0x80, ADAPTER_HGC_PLUS = 0x81, ADAPTER_INCOLOR = 0x82 };
enum : uint8_t { DRIVER_NONE = 0, DRIVER_HERC = 1, DRIVER_CGA = 2, DRIVER_EGA = 3, DRIVER_MCGA = 4,
                 DRIVER_VGA = 5 };

uint8_t detect_display_adapter(display::VideoBios& bios, DisplayAdapterRecord& record);
uint8_t choose_driver_number(display::VideoBios& bios);
// The default driver file of a driver number ("VXR_VGA.DRV"), or "" for none.
const char* default_driver_file(uint8_t number);

// A driver image in its DOS memory block ((size + 400h) / 16 paragraphs,
// the file at offset 0).
struct LoadedDriver {
  MemoryBlock block;
  uint8_t* data = nullptr;  // the block's bytes
  size_t bytes = 0;         // the block's size
  size_t size = 0;          // bytes of the file
  uint16_t segment = 0;     // the block's segment, written into the entry pointers
  uint8_t number = 0;
  std::string used_name;    // file-name part of the path that was loaded
  bool loaded() const { return data != nullptr; }
};

// 0, or -8, -9, -10, -11 or -251.
int load_display_driver(const std::string& path, display::VideoBios& bios, LoadedDriver& out);
int read_driver_image(int handle, uint8_t chosen_number, LoadedDriver& out);
void free_display_driver(LoadedDriver& d);

// Whether a group of the loaded driver is present (its init pointer is not 0).
bool driver_group_present(const LoadedDriver& d, size_t init_slot);
uint16_t driver_word(const LoadedDriver& d, size_t offset);

}  // namespace vxr::picture
