/*
 * Takes a viewer from its command line to process exit. picture_viewer_main starts the process,
 * loads the display driver, converts the picture, displays it and turns the outcome into one
 * result code. Viewer carries the screen state through all of this: prepare_text_screen runs
 * before the driver is loaded and again on the way out, and its first run records the colour and
 * error row that the second reuses. Once the Viewer exists, success and failure alike end in
 * show_viewer_error, which does not return.
 */
#include "picture/shell/viewer_program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "picture/shell/display_driver.h"
#include "picture/shell/display_loop.h"
#include "picture/shell/host_file.h"
#include "config/screen_library.h"
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "platform/display/framebuffer.h"
#include "platform/display/video_bios.h"
#include "platform/terminal/front_end.h"

namespace vxr::picture {

namespace {

struct MessageRow {
  int code;
  const char* text;
};
// Searched by code, so the order of rows does not matter. Codes without a row, such as a decoder's
// own refusals, get GENERIC instead.
constexpr MessageRow MESSAGES[] = {
    {PV_OK, ""},
    {PV_ESCAPE, ""},
    {PV_TOO_MANY_COLOURS, "Picture has too many colors for the active display adaptor"},
    {PV_TEMP_OPEN, "Cannot open temporary file"},
    {PV_DRIVER_LOAD, "Cannot load graphics driver"},
    {PV_DRIVER_MEMORY, "Out of memory processing picture"},
    {PV_DRIVER_INVALID, "Invalid graphics driver"},
    {PV_DRIVER_SIZE, "Cannot load graphics driver"},
    {PV_NO_DRIVER, "Cannot locate the graphics driver for the active display adaptor."},
};
constexpr const char* GENERIC = "Unable to convert/display graphics file";

// Passes the display code's input requests straight on to the machine. It keeps only a reference,
// so the machine must outlive it.
class MachineInput : public ViewInput {
 public:
  explicit MachineInput(bios::Machine& m) : m_(m) {}
  bool key_ready() override { return m_.keyboard().ready(); }
  uint16_t read_key() override { return m_.keyboard().read(); }
  uint8_t shift_state() override { return m_.keyboard().shift_state(); }
  bool mouse_installed() override { return m_.mouse().vector_state() == bios::MouseVector::DRIVER; }
  uint16_t mouse_reset() override { return m_.mouse().reset(); }
  uint16_t mouse_buttons() override { return m_.mouse().status().buttons; }
  void idle() override { m_.idle_wait(); }
  void set_video_mode(uint8_t mode) override { m_.screen().set_mode(mode); }

 private:
  bios::Machine& m_;
};

// The program's one record.
struct Viewer {
  bios::Machine& m;
  // Started on its own in a terminal, the viewer owns it (nothing when
  // headless or run by the host). The record lives until exit.
  std::unique_ptr<terminal::FrontEnd> front_end;
  // Members are built in declaration order, so the front end is started before the screen and
  // video objects are made.
  config::ScreenLibrary screen;
  display::VideoBios video;
  // False until the first prepare_text_screen has finished; it guards the steps that may happen
  // only once.
  bool prepared = false;
  uint8_t attr = 7;
  int error_row = 23;

  Viewer(bios::Machine& machine, const display::DisplayState& picture)
      : m(machine),
        front_end(terminal::start_front_end(machine, picture)),
        screen(machine),
        video(display::machine_adapter_profile(), machine.screen().mode_info().mode) {}

  // BL goes in as 0x10 and is passed by reference; if it is still 0x10 after the call, no EGA
  // answered.
  bool has_ega() {
    uint8_t bl = 0x10, cl = 0;
    video.ega_information(bl, cl);
    return bl != 0x10;
  }

  void prepare_text_screen() {
    if (!prepared) screen.swap_tall_screen_flag(true);
    screen.save_video_state();
    screen.open_text_screen();
    screen.hide_cursor();
    if (!prepared) {
      // The host's colours, as found where its panels stand.
      screen.goto_row_col(9, 11);
      // A screen cell has its attribute in the high byte and its character in the low one: 0x1F41
      // gives 0x1F.
      attr = uint8_t(screen.read_screen_cell() >> 8);
      // Attribute 0 is black on black and would make the program's text invisible, so 7, light
      // grey on black, replaces it.
      if (attr == 0) attr = 7;
      // On a 25-row screen the error goes on row 23 and the key prompt on row 25.
      error_row = screen.rows() - 2;
    }
    screen.set_blink_off(has_ega());
    screen.set_write_attribute(attr);
    // Set last, because both tests above must still see the first call as the first.
    prepared = true;
  }

  // Also the normal way out: code 0 restores the text screen and exits without a message or a key
  // wait.
  [[noreturn]] void show_viewer_error(int code, const char* message) {
    prepare_text_screen();
    screen.show_cursor_normal();
    if (code != 0) {
      screen.goto_row_col(error_row, 1);
      screen.clear_to_screen_end();
      screen.write_string("Error: ");
      screen.write_string(message);
      screen.goto_row_col(screen.rows(), 1);
      screen.write_string("Strike any key . . . ");
      screen.wait_key();
    }
    std::fflush(nullptr);
    // exit does not unwind the stack, so the locals of picture_viewer_main, the Viewer among them,
    // are not destroyed. Cleanup they need has to happen before this call.
    std::exit(0);
  }
};

}  // namespace

// Returns a string constant for whatever code it is given, never null.
const char* viewer_message(int code) {
  for (const MessageRow& r : MESSAGES)
    if (r.code == code) return r.text;
  return GENERIC;
}

void picture_viewer_main(int argc, char** argv, DecoderEntry decoder) {
  // Answered before start_process, so the usage goes to plain standard output with no machine set
  // up.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: %s PICTURE CONVERTED-FILE DRIVER\n"
                "Shows PICTURE on the graphics screen through the display driver file DRIVER\n"
                "(vxr_gdrv.vxp, or the adapter's default driver beside it); CONVERTED-FILE is\n"
                "the temporary converted picture, deleted at the end.\n",
                argv[0]);
    std::exit(0);
  }
  // A run this program sets up itself starts as the adapter profile's machine.
  const display::AdapterProfile& profile = display::machine_adapter_profile();
  // The final 0 keeps a value already in the environment. Both settings must be in place before
  // start_process.
  if (profile.text_mode == 7) setenv("VXR_MONO", "1", 0);
  if (!profile.ega_info) setenv("VXR_EGA", "0", 0);
  dos::ProcessParts run = dos::start_process(argc, argv);
  bios::Machine& m = run.machine;
  display::DisplayState& ds = run.display;
  Viewer v(m, ds);
  // A snapshot in a graphics mode is the screen as shown, at the mode's resolution.
  m.set_graphics_snapshot([&ds](const std::string& path) { return display::write_png(ds, path + ".png"); });
  // argc counts the program name, so 4 means three arguments. The call does not return, so argv[1]
  // to argv[3] exist below.
  if (argc != 4) v.show_viewer_error(1, "Invalid command line parameters");
  v.prepare_text_screen();

  LoadedDriver driver;
  // The mode is read again here because preparing the text screen may have changed it since the
  // Viewer was built.
  v.video.set_video_mode(m.screen().mode_info().mode);
  int result = load_display_driver(argv[3], v.video, driver);
  if (result == PV_OK) {
    v.screen.goto_row_col(v.screen.rows(), 1);
    v.screen.write_string(driver.used_name.c_str());
    ConsoleHooks hooks;
    hooks.write_at = [&m](int row, int col, const uint8_t* chars, int count, uint8_t a) {
      // The hook counts rows and columns from 1 and the machine from 0, so (1, 1) becomes cell (0,
      // 0).
      for (int i = 0; i < count; i++) m.screen().put(row - 1, col - 1 + i, chars[i], a);
    };
    hooks.read_key_if_ready = [&v]() { return v.screen.read_key_if_ready(); };
    ProgressBox progress(hooks, v.attr);
    ConvertedPictureStore store;
    result = convert_picture(argv[1], argv[2], decoder, store, progress, SIZE_MAX);
    if (result == PV_OK) {
      MachineInput input(m);
      result = display_picture(argv[2], store, driver, input, ds);
      // Removed only after display_picture, which is given the file's name, and only if the store
      // put something on disk.
      if (store.on_disk() != 0) file_delete(argv[2]);
    }
    // Leaving with Escape is a normal end; as a nonzero code it would bring up an empty error
    // message and a key wait.
    if (result == PV_ESCAPE) result = PV_OK;
    free_display_driver(driver);
  }
  v.show_viewer_error(result, viewer_message(result));
}

}  // namespace vxr::picture
