/*
 * Prompts for a file name and a line mask, then creates the file and writes the mask's expansion
 * for each tagged file. Control runs in a loop: a device name, a failed create or a full disk
 * shows a message and returns to the name prompt, while a finished file or a cancelled prompt ends
 * it. Whatever the outcome, the command lines are cleared and the host's file window is refreshed
 * before the module returns.
 */
#include "tools/batch_maker.h"

#include <array>
#include <optional>
#include <string>

#include "host/host_state.h"
#include "lib/script_image.h"
#include "platform/dos/dos.h"
#include "tools/batch_mask.h"
#include "zip/front/message_box.h"

namespace vxr::tools {

namespace {

constexpr std::string_view HELP_TOPIC = "93";
constexpr std::string_view NAME_HISTORY = "bn=", MASK_HISTORY = "bm=";
constexpr uint16_t TEXT_MAX = 127;
constexpr std::string_view MASK_MARK = "!!";
constexpr std::string_view INVALID_NAME = "Invalid file name.";
constexpr std::string_view CANNOT_CREATE = "Cannot create file.";
constexpr std::string_view DISK_FULL = "Disk full.";
// Bit 7 of the DOS device information word, set for a character device and clear for a disk file.
constexpr uint16_t DEVICE_BIT = 0x80;

class BatchMaker {
 public:
  explicit BatchMaker(lib::ModuleLink& link) : link_(link), h_(link.host()), d_(*link.dos()) {}
  void run();

 private:
  enum class Written { DONE, AGAIN };
  // The text typed at a prompt; none for Esc or an empty entry.
  std::optional<std::string> ask(std::string_view prompt, std::string_view hint, std::string_view history);
  bool is_device(const std::string& name);
  Written write_batch(const std::string& name, const std::string& mask);
  void message(std::string_view text) { zip::show_message_box(h_, link_.config(), text, true, HELP_TOPIC); }
  std::string full_path(const std::string& name);

  lib::ModuleLink& link_;
  host::HostServices& h_;
  dos::Dos& d_;
};

std::optional<std::string> BatchMaker::ask(std::string_view prompt, std::string_view hint,
                                           std::string_view history) {
  lib::ScriptBuilder b;
  b.label("prompt").go(1, 0xFF).label_color().text(hint);
  zip::command_buttons(b, true, true);
  // The prompt starts in column 1 and the input begins right after it: the 11 characters of "line
  // mask: " put it in column 12.
  b.go(1, 0xFE).label_color().text(prompt).go(uint8_t(prompt.size() + 1), 0xFE).end();
  zip::command_button_zones(b, true, true);
  lib::ScriptImage img = b.build();
  std::array<char, TEXT_MAX + 1> typed{};
  for (;;) {
    uint16_t k = zip::command_line_input(h_, img, typed, TEXT_MAX, history);
    if (zip::is_help_key(k)) {
      zip::show_topic_help(h_, link_.config(), HELP_TOPIC);
      continue;
    }
    h_.host_hide_cursor();
    if (!zip::is_enter_key(k) || !typed[0]) return std::nullopt;
    return std::string(typed.data());
  }
}

// A character device (PRN, CON...) takes no batch file. The DOS layer opens
// only regular files beside its devices, so a FIFO or a socket under a
// drive fails to open and then to be created.
bool BatchMaker::is_device(const std::string& name) {
  // A name that does not open may be a new file still to be created, so a failed open counts as no
  // device and the create decides.
  dos::Result<uint16_t> opened = d_.open(name, 0);
  if (!opened.ok()) return false;
  dos::Result<uint16_t> info = d_.device_info(opened.value);
  d_.close(opened.value);
  return info.ok() && (info.value & DEVICE_BIT);
}

std::string BatchMaker::full_path(const std::string& name) {
  dos::Result<std::string> t = d_.truename(name);
  return t.ok() ? t.value : name;
}

BatchMaker::Written BatchMaker::write_batch(const std::string& name, const std::string& mask) {
  host::HostResult<uint16_t> created = h_.host_create_file(name);
  if (!created.ok()) {
    message(CANNOT_CREATE);
    return Written::AGAIN;
  }
  uint16_t handle = created.value;
  host::TagBuffer tag{};
  bool full = false;
  for (bool more = h_.host_first_tagged(tag); more && !full; more = h_.host_next_tagged(tag)) {
    h_.host_idle();
    std::string lines = expand_batch_mask(mask, tagged_path_parts(host::parse_tag_record(tag).full_path));
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
    host::HostResult<uint16_t> w = h_.host_write_file(handle, bytes);
    // DOS can report success with a short count when the disk fills, so fewer bytes than asked
    // ends the loop too.
    full = !w.ok() || w.value < bytes.size();
  }
  // A close that fails may have lost the last lines as well.
  full = !h_.host_close_file(handle).ok() || full;
  // The handle has been closed by now, also after a failed write, so the delete acts on a closed
  // file and takes the partial batch away.
  if (full) {
    h_.host_delete_file(name);
    message(DISK_FULL);
    return Written::AGAIN;
  }
  h_.host_file_changed(full_path(name));
  return Written::DONE;
}

void BatchMaker::run() {
  for (;;) {
    std::optional<std::string> name = ask("BATCH file name: ", "Enter destination path and file name", NAME_HISTORY);
    if (!name) return;
    std::optional<std::string> mask;
    // The first mark splits the entry and later ones stay in the mask as line breaks:
    // "a.bat!!x!!y" gives the name "a.bat" and the mask "x!!y".
    if (size_t at = name->find(MASK_MARK); at != std::string::npos) {
      mask = name->substr(at + MASK_MARK.size());
      name->resize(at);
    }
    if (is_device(*name)) {
      message(INVALID_NAME);
      continue;
    }
    if (!mask) mask = ask("line mask: ", "Enter batch file line mask", MASK_HISTORY);
    // An entry that ends in the mark, such as "a.bat!!", has an empty mask and ends the run
    // without the second prompt.
    if (!mask || mask->empty()) return;
    if (write_batch(*name, *mask) == Written::DONE) return;
  }
}

}  // namespace

uint16_t run_batch_maker(lib::ModuleLink& link) {
  BatchMaker(link).run();
  zip::clear_command_lines(link.host());
  link.host().host_refresh_files();
  return lib::RESULT_RETURN;
}

}  // namespace vxr::tools
