// Mutated display driver files through the loader and the display loop: a
// driver that passes the checks is called through its entries with a small
// picture of each kind; nothing may crash or read outside its buffers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "picture/shell/conversion.h"
#include "picture/shell/display_driver.h"
#include "picture/shell/display_loop.h"
#include "tests/support/fuzz_folder.h"

using namespace vxr::picture;

namespace {

class ScriptedInput : public ViewInput {
 public:
  int next = 0;
  bool key_ready() override { return false; }
  uint16_t read_key() override {
    // The high byte is the scan code: Right, F4, PgDn, F1, F2, Space and Esc. Once the list is
    // used up its last entry repeats, so a view ends however many keys it asks for.
    static constexpr uint16_t KEYS[] = {0x4D00, 0x3E00, 0x5100, 0x3B00, 0x3C00, 0x3920, 0x011B};
    return KEYS[next < 7 ? next++ : 6];
  }
  uint8_t shift_state() override { return 0; }
  bool mouse_installed() override { return false; }
  uint16_t mouse_reset() override { return 0; }
  uint16_t mouse_buttons() override { return 0; }
  void idle() override {}
  void set_video_mode(uint8_t) override {}
};

// key_ready() is false, so every wait goes to idle() and then reads a key.
class WaitingInput : public ScriptedInput {
 public:
  bool pending = false;
  bool key_ready() override { return pending; }
  uint16_t read_key() override {
    pending = false;
    return ScriptedInput::read_key();
  }
  // One key becomes ready for each wait and none during a draw, so no draw is stopped halfway.
  void idle() override { pending = true; }
};

struct Dir {
  std::string path;
  Dir() {
    path = vxr::test_support::make_fuzz_folder("vxr_driver_fuzz");
  }
  // rmdir fails on a folder that still holds files, so the driver file goes first.
  ~Dir() {
    std::remove((path + "/vxr_gdrv.vxp").c_str());
    rmdir(path.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Dir dir;
  const std::string drv = dir.path + "/vxr_gdrv.vxp";
  FILE* f = std::fopen(drv.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static const char* PROFILES[] = {"vga", "mcga", "ega", "cga", "herc"};
  // The input's length picks the adapter here and the colour depth below: 7003 bytes give 7003 % 5
  // = 3, the "cga" profile, and 1400 % 3 = 2, which is 8 bits.
  const vxr::display::AdapterProfile& p = *vxr::display::find_adapter_profile(PROFILES[size % 5]);
  vxr::display::VideoBios bios(p, p.text_mode);
  LoadedDriver d;
  if (load_display_driver(drv, bios, d) != 0) return 0;
  static const int BITS[3] = {1, 4, 8};
  int bits = BITS[(size / 5) % 3];
  ConvertedPictureHeader h;
  std::memcpy(h.signature, CP_SIGNATURE, 8);
  // A width one above a multiple of 8 leaves the last byte of a packed row partly used: 808 / 8 =
  // 101 bytes.
  h.width = 801;
  h.height = 530;
  h.colour_bits = uint16_t(bits);
  h.storage = bits == 1 ? 1 : 8;
  h.bytes_per_row = int16_t(bits == 1 ? (801 + 7) / 8 : 801);
  h.total_bytes = uint32_t(h.bytes_per_row) * 530;
  ConvertedPictureStore store;
  if (store.temp_create(dir.path + "/unused.tmp", 1 << 20) != 0) return 0;
  uint8_t head[CP_HEADER_SIZE];
  h.pack(head);
  store.temp_write(head, sizeof head);
  for (int r = 0; r < 530; r++) {
    uint8_t row[801];
    // The mask keeps values within the colour count: at 4 bits, x 10 in row 9 gives 19 & 15 = 3.
    for (int x = 0; x < 801; x++) row[x] = uint8_t((x + r) & ((1 << bits) - 1));
    store.temp_write(row, size_t(h.bytes_per_row));
  }
  store.temp_close();
  // The screen is created once and keeps its state from one input to the next.
  static auto screen = std::make_unique<vxr::display::DisplayState>();
  WaitingInput in;
  display_picture(dir.path + "/unused.tmp", store, d, in, *screen);
  return 0;
}
