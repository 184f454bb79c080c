// The host's own prompts: line input (1Ch), the input dialog (1Bh) and the
// pick-directory question, on the library's line editor and the history
// the modules share.
#include <algorithm>
#include <string>

#include "host/host_strings.h"
#include "host/local_host.h"
#include "lib/history.h"
#include "lib/key_ring.h"
#include "lib/line_editor.h"
#include "lib/text_script.h"
#include "platform/bios/keys.h"
#include "platform/bios/machine.h"
#include "platform/memory/memory_map.h"

namespace vxr::host {

namespace {

// The input dialog's answers go to a list of the host's own.
constexpr std::string_view DIALOG_HISTORY = "ed=";
constexpr std::string_view PICK_PROMPT = "Directory: ";
constexpr uint16_t DIALOG_CANCELLED = 1;

// List names are keys ending with "="; a caller's bare name gets one.
std::string list_key_of(std::string_view name) {
  std::string k(until_nul(name));
  if (!k.empty() && k.back() != '=') k += '=';
  return k;
}

}  // namespace

uint16_t LocalHost::edit_at_cursor(std::span<char> text, uint16_t max_length, std::string_view list_key, bool secret,
                                   const std::function<bool(uint8_t)>& accepts) {
  lib::ConfigurationRecord cfg = config();
  lib::HostKeySource source(*this);
  lib::KeyInput keys(*this, source, &machine_.speaker(), cfg);
  keys.set_command_line(&box_);
  keys.command_zones_on();
  std::span<uint8_t> block(machine_.arena().at(mem::linear(mem::HISTORY_SEG, 0)), size_t(mem::HISTORY_PARAS) * 16);
  lib::History history(block);
  lib::LineEditor editor(keys, &history);
  editor.secret = secret;
  uint16_t col = uint16_t(host_read_cursor() & 0xFF);
  uint16_t room = uint16_t(std::max(1, int(host_get_screen_size().cols) - col + 1));
  uint16_t ended = bios::KW_ESC;
  lib::EditKeyHook hook = [&]() -> std::optional<uint16_t> {
    uint16_t k = keys.get_key();
    while (accepts && uint8_t(k) >= 0x20 && uint8_t(k) != 0x7F && uint8_t(k) != 0xE0 && !accepts(uint8_t(k)))
      k = keys.get_key();
    ended = k;
    if (k == bios::KW_F1) return std::nullopt;  // help wanted: the caller asks again
    return k;
  };
  bool cancelled = editor.edit_line(text, max_length, std::min(room, max_length), list_key, hook, true);
  if (ended == bios::KW_F1 && cancelled && !text.empty()) {  // help wanted: keep what was typed
    std::fill(text.begin(), text.end(), '\0');
    std::copy_n(editor.text().begin(), std::min(editor.text().size(), text.size() - 1), text.begin());
  }
  if (!cancelled) {
    ended = bios::KW_ENTER;
    editor.history_add_edit_line();
  }
  return ended;
}

uint16_t LocalHost::host_line_input(const LineInputParams& p) {
  box_.show_command_line_zones(p.prompt, p.zones);
  if (!p.field.image.empty()) lib::draw_text_script(*this, p.field);
  uint16_t k = edit_at_cursor(p.answer, p.max_length, p.secret ? std::string() : list_key_of(p.history_list), p.secret,
                              p.accepts);
  box_.swap_hot_zones({});
  box_.click_command_line();  // takes a highlight away
  return k;
}

uint16_t LocalHost::host_input_dialog(ScriptRef first, ScriptRef second) {
  lib::draw_text_script(*this, first);
  lib::draw_text_script(*this, second);
  char text[256] = {};
  copy_text(state_.edit_text(), text);
  return run_input_dialog(text);
}

uint16_t LocalHost::run_input_dialog(std::span<char> text) {
  uint16_t at = host_read_cursor();
  uint16_t k = edit_at_cursor(text, 255, DIALOG_HISTORY);
  pending_dialog_.reset();
  if (k == bios::KW_F1) {
    pending_dialog_ = PendingDialog{};
    std::copy_n(text.begin(), std::min(text.size(), pending_dialog_->text.size()), pending_dialog_->text.begin());
    pending_dialog_->at = at;
  }
  if (k == bios::KW_ENTER) state_.set_edit_text(until_nul(std::string_view(text.data(), text.size())));
  return k == bios::KW_ESC ? DIALOG_CANCELLED : k;
}

// After help the dialog goes on where its field was, with the text typed
// before F1; with no dialog waiting it answers as cancelled.
uint16_t LocalHost::host_resume_dialog() {
  if (!pending_dialog_) return DIALOG_CANCELLED;
  PendingDialog d = *pending_dialog_;
  host_goto(uint8_t(d.at >> 8), uint8_t(d.at));
  return run_input_dialog(d.text);
}

// Headless, a `pickdir` that is due is the user's answer; otherwise the user
// types the directory on the bottom line (Enter chooses, Esc cancels).
bool LocalHost::host_query_pick_directory(std::span<char> path) {
  if (path.empty()) return false;
  std::string answer;
  if (machine_.take_pick_directory(&answer)) {
    copy_text(answer, path);
    return true;
  }
  ScreenSize size = host_get_screen_size();
  std::vector<uint8_t> line(size_t(size.cols) * 2);
  uint16_t at = uint16_t((size.rows - 1) * 160);
  host_read_cells(at, line);
  CursorState cursor = host_get_cursor();
  host_goto(size.rows, 1);
  host_use_text_color();
  host_write_string(PICK_PROMPT);
  host_clear_to_line_end();
  std::vector<char> text(path.size() + 1, '\0');
  bool chosen = edit_at_cursor(text, uint16_t(std::min<size_t>(path.size() - 1, lib::EDIT_MAX_LENGTH)), "") ==
                bios::KW_ENTER && text[0];
  host_write_cells(line, at);
  host_set_cursor(cursor);
  if (chosen) copy_text(text.data(), path);
  return chosen;
}

}  // namespace vxr::host
