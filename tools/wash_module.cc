/*
 * Overwrites the free space of the current drive by growing a temporary file until the disk is
 * full and then deleting it, once or six times over. The entry function builds one object per
 * call, whose run() sets the file path and the saved pass switch and turns away drives that are
 * neither images nor capped. Only a confirmed dialog leads on to the wash, which works out the
 * progress total and starts the passes in turn. They share the path, the switch and the progress
 * record, so run() has to come first.
 */
#include "tools/wash_module.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/dialog_library.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/run_context.h"
#include "zip/front/message_box.h"

extern const unsigned char vxr_dialogs_tools[];
extern const std::size_t vxr_dialogs_tools_size;

namespace vxr::tools {

namespace {

constexpr std::string_view HELP_TOPIC = "E0";
constexpr std::string_view TEMP_NAME = "\\x$temp$x.$$$";
constexpr size_t BLOCK = 16384, SMALL_BLOCK = 2048, LAST_BLOCK = 512;
// Progress counts units of 8 bytes, so a full block adds 2048. Six passes over 4 GiB make
// 3221225472 units, which still fits 32 bits.
constexpr uint32_t UNITS_PER_BLOCK = BLOCK / 8;
constexpr int SIX = 6;
constexpr uint8_t SWITCH_BYTE = 0;  // table 3: the six-pass switch, kept for the next run
constexpr std::string_view CANNOT_CREATE = "Unable to create file";
constexpr std::string_view WRITE_FAILURE = "Write failure";
// The wash fills a disk to its last byte: only a disk image or a drive
// whose size the run caps, never the host's own file system.
constexpr std::string_view NOT_HERE = "Disk wash works only on disk images and capped drives";
constexpr uint16_t KEY_F2 = 0x3C00;
constexpr uint8_t OK_ITEM = 3;  // after the drive text and the F2 item
constexpr uint8_t BOX_TOP = 9, BOX_LEFT = 18, BOX_BOTTOM = 15, BOX_RIGHT = 62;

class DiskWash {
 public:
  explicit DiskWash(lib::ModuleLink& link) : link_(link), h_(link.host()), d_(*link.dos()) {}
  void run();

 private:
  enum class Pass { DONE, CANCELLED, FAILED };
  bool dialog();
  void wash();
  Pass pass(int number, uint8_t fill);
  void show_written(uint64_t bytes, int number);
  void error(std::string_view text) { zip::show_message_box(h_, link_.config(), text, true, HELP_TOPIC); }

  lib::ModuleLink& link_;
  host::HostServices& h_;
  dos::Dos& d_;
  // Loaded from table 3 and flipped by F2, but stored again only when the wash starts, so leaving
  // the dialog with Esc keeps the old setting.
  bool six_ = false;
  std::string temp_;
  // Runs on through all passes of a wash; its total is already multiplied by their number.
  host::ProgressRecord progress_;
};

// The dialog on the dialog library: its items, hot keys and moves; the
// drive and the pass switch are written into it.
bool DiskWash::dialog() {
  config::ScreenLibrary screen(dos::run_context().machine());
  screen.open_text_screen();
  const lib::ConfigurationRecord& cfg = link_.config();
  std::copy_n(cfg.bytes.begin(), screen.colour_table().size(), screen.colour_table().begin());
  config::DialogEngine engine(screen);
  std::vector<uint8_t> library(vxr_dialogs_tools, vxr_dialogs_tools + vxr_dialogs_tools_size);
  std::optional<lib::WindowRecord> d = config::find_dialog(library, "WASH");
  if (!d) return false;
  const int top = d->top(), left = d->left();
  auto draw = [&] {
    h_.host_hide_cursor();
    engine.draw_dialog(*d);
    screen.use_colour(0);
    screen.goto_row_col(top + 1, left + 18);
    screen.write_string(std::string(1, char('A' + d_.current_drive())) + ":");
    screen.use_colour(1);
    screen.goto_row_col(top + 3, left + 29);
    // Both texts are 15 characters long, so either one fully covers the other after a toggle.
    screen.write_string(six_ ? "(six passes   )" : "(DoD overwrite)");
  };
  draw();
  for (;;) {
    uint16_t chosen = engine.run_dialog(*d);
    if (chosen == config::DLG_HELP || chosen == bios::KW_F1) {
      zip::show_topic_help(h_, cfg, HELP_TOPIC);
      draw();
    } else if (chosen == KEY_F2) {
      // Enter starts the wash after a toggle too: "ok" is current again.
      six_ = !six_;
      d->set_current(OK_ITEM);
      draw();
    } else if (chosen == bios::KW_ENTER) {
      return true;
    } else if (chosen == 0 || chosen == bios::KW_ESC) {
      return false;
    }
  }
}

void DiskWash::show_written(uint64_t bytes, int number) {
  std::string text = std::to_string(bytes / 1024) + " kbytes";
  if (six_) text += ", pass " + std::to_string(number) + " of " + std::to_string(SIX);
  // The padding wipes what a longer text left behind. "4194304 kbytes, pass 6 of 6" takes 27 of
  // the 30 columns.
  text.resize(30, ' ');
  h_.host_use_text_color();
  h_.host_write_chars_at(text, BOX_TOP + 3, BOX_LEFT + 3);
}

// One temporary file of the byte until the disk is full: 16384-byte
// blocks, then 2048 and 512 so the last clusters fill too. A key cancels.
DiskWash::Pass DiskWash::pass(int number, uint8_t fill) {
  // Never a user's file of that name: made new, or the wash stops.
  dos::Result<uint16_t> made = d_.create_new(temp_, 0, dos::NewFile::ORDINARY);
  if (!made.ok()) {
    error(CANNOT_CREATE);
    return Pass::FAILED;
  }
  const uint16_t handle = made.value;
  std::vector<uint8_t> buffer(BLOCK, fill);
  uint64_t written = 0;
  Pass result = Pass::DONE;
  // A short write only means that this block size no longer fits: the next smaller one takes over,
  // and after 512 the pass is done. Only a write that returns an error makes it fail here.
  for (size_t size : {BLOCK, SMALL_BLOCK, LAST_BLOCK}) {
    for (;;) {
      dos::Result<uint32_t> w = d_.write(handle, buffer.data(), uint32_t(size));
      if (!w.ok()) {
        result = Pass::FAILED;
        break;
      }
      written += w.value;
      if (w.value < size) {
        if (size == BLOCK) {
          h_.host_use_text_color();
          h_.host_write_chars_at("removing temp file", BOX_TOP + 4, BOX_LEFT + 3);
        }
        break;
      }
      // The small blocks skip the progress update and the key check, so a key can cancel only
      // while full blocks are written.
      if (size != BLOCK) continue;
      progress_.done += UNITS_PER_BLOCK;
      h_.host_query_show_progress(progress_);
      show_written(written, number);
      h_.host_idle();
      if (h_.host_key_waiting()) {
        h_.host_read_key();
        result = Pass::CANCELLED;
        break;
      }
    }
    if (result != Pass::DONE) break;
  }
  // Both calls run whatever the result, so a cancelled or failed pass also tries to give the space
  // back; their outcomes are tested afterwards.
  const bool closed = d_.close(handle).ok();
  const bool removed = d_.remove(temp_).ok();
  if (result == Pass::FAILED || !closed || !removed) {
    error(WRITE_FAILURE);
    return Pass::FAILED;
  }
  return result;
}

void DiskWash::wash() {
  link_.tables().table3[SWITCH_BYTE] = six_ ? 1 : 0;
  h_.host_draw_box(BOX_TOP, BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, 2, ' ', 0, 1);
  h_.host_use_frame_color();
  h_.host_write_chars_at("Washing drive ", BOX_TOP + 1, BOX_LEFT + 3);
  h_.host_write_chars(std::string(1, char('A' + d_.current_drive())) + ":");
  zip::clear_command_lines(h_);
  h_.host_use_highlight_color();
  h_.host_write_chars_at("ESC", h_.host_get_screen_size().rows, 52);
  h_.host_use_text_color();
  h_.host_write_chars(" cancel");
  dos::Result<dos::DiskFree> f = d_.disk_free(0);
  // The cast comes first so that the product is formed in 64 bits. With 4 sectors of 512 bytes and
  // 1000 free clusters it is 2048000 bytes, or 256000 units: 125 full blocks of 2048 units.
  uint64_t units = f.ok() ? uint64_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector * f.value.free_clusters / 8 : 0;
  if (uint64_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector * f.value.free_clusters > 0xFFFFFFFFu)
    units = 0xFFFFFFFFu;
  units *= six_ ? SIX : 1;
  progress_ = {0, uint32_t(std::min<uint64_t>(units, 0xFFFFFFFFu))};
  h_.host_query_show_progress(progress_);
  // Six passes invert this before each write, so the fill goes 00h, FFh, 00h and so on, ending
  // with FFh. A single pass leaves it alone and writes FFh.
  uint16_t pattern = 0xFFFF;
  for (int number = 1; number <= (six_ ? SIX : 1); ++number) {
    if (six_) pattern = uint16_t(~pattern);
    if (pass(number, uint8_t(pattern)) != Pass::DONE) break;
  }
}

void DiskWash::run() {
  const uint8_t drive = d_.current_drive();
  temp_ = std::string(1, char('A' + drive)) + ":" + std::string(TEMP_NAME);
  six_ = link_.tables().table3[SWITCH_BYTE] != 0;
  const uint8_t flags = d_.drives().drive(drive).flags;
  if (!(flags & (dos::DRIVE_IMAGE | dos::DRIVE_QUOTA))) {
    error(NOT_HERE);
    return;
  }
  if (dialog()) wash();
}

}  // namespace

// The clean-up below follows every outcome, and the return value is the same for a finished,
// cancelled or refused wash.
uint16_t run_disk_wash(lib::ModuleLink& link) {
  DiskWash(link).run();
  link.host().host_box(host::BOX_SET_ZONES, {});
  zip::clear_command_lines(link.host());
  link.host().host_refresh_files();
  return lib::RESULT_RETURN;
}

}  // namespace vxr::tools
