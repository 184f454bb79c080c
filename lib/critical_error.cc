/*
 * Answers DOS critical errors on interrupt 24h, either by asking the user in a box or by quietly
 * recording the code and failing. Handler and trap each hook a record whose callback points back
 * at the object, so the object must stay in place while hooked; the destructors unhook. In the
 * asking form, handle settles what it can from flags and calls ask only when no answer is known.
 */
#include "lib/critical_error.h"

#include <algorithm>
#include <vector>

#include "lib/key_ring.h"
#include "lib/screen_wrappers.h"
#include "platform/bios/keys.h"

namespace vxr::lib {

namespace {

// These 21 extended errors match the 21 entries of the text table one for one.
constexpr uint8_t EXT_FIRST = 0x13, EXT_LAST = 0x27;
// From column 32, 28 characters end at column 59, inside the box's right edge at 63.
constexpr size_t ERROR_TEXT_MAX = 28;
// The box inside the save area, and where its texts go.
constexpr uint8_t BOX_TOP = 7, BOX_LEFT = 18, BOX_BOTTOM = 17, BOX_RIGHT = 63;
constexpr uint8_t LABEL_COL = 23, VALUE_COL = 32;
constexpr uint8_t DEVICE_ROW = 10, ERROR_ROW = 12, PRESS_ROW = 14;

void write_hot(host::HostServices& h, char letter, std::string_view rest) {
  h.host_use_highlight_color();
  h.host_write_char(uint8_t(letter));
  h.host_use_text_color();
  h.host_write_string(rest);
}

}  // namespace

std::string critical_device_text(const dos::CritInfo& info) {
  if (!(info.ah & dos::CRIT_CHAR_DEVICE)) {
    std::string s = "Disk drive ?:";
    // Index 11 is the question mark; drive 0 becomes A, drive 2 becomes C.
    s[11] = char('A' + info.drive);
    return s;
  }
  std::string name(info.device, sizeof info.device);
  if (name.find_first_not_of(' ') == std::string::npos) return std::string(BAD_FAT_TEXT);
  return name;
}

// Extended error 15h gives 15h - 13h = 2, "Device not ready". The result is always a valid index,
// which ask relies on.
size_t critical_error_number(const dos::CritInfo& info) {
  if (info.ext_error >= EXT_FIRST && info.ext_error <= EXT_LAST) return size_t(info.ext_error - EXT_FIRST);
  return info.code < CRITICAL_ERROR_TEXTS.size() ? info.code : UNDETERMINED_ERROR;
}

CriticalErrorHandler::CriticalErrorHandler(host::HostServices& host, KeyRing* ring)
    : host_(host), ring_(ring) {
  record_.interrupt_number = 0x24;
  record_.handler = [this](dos::Dos&, const dos::CritInfo& info) { return handle(info); };
}

CriticalErrorHandler::~CriticalErrorHandler() { remove_critical_error_handler(); }

// Clears nesting only; a cancel flag or preset answer the module has set stays in force.
void CriticalErrorHandler::install_critical_error_handler() {
  nesting = 0;
  host_.host_hook_interrupt(record_);
  host_.host_set_hook_segment(0);
  installed_ = true;
}

void CriticalErrorHandler::remove_critical_error_handler() {
  if (!installed_) return;
  host_.host_unhook_interrupt(record_);
  installed_ = false;
}

// The order matters: an error during the box fails at once without marking a cancel, and a
// standing cancel wins over a preset answer without using it up. A preset of 1 retries once, then
// the next error shows the box. Every answer other than retry sets the cancel flag, so later
// errors fail without asking until the module clears it.
dos::CritAnswer CriticalErrorHandler::handle(const dos::CritInfo& info) {
  if (nesting) {
    ++reentries;
    return dos::CritAnswer::FAIL;
  }
  uint16_t answer;
  if (cancel_flag) {
    answer = CRIT_PRESET_CANCEL;
  } else if (preset_answer) {
    answer = preset_answer;
    preset_answer = 0;
  } else {
    nesting = 1;
    answer = ask(info);
    nesting = 0;
  }
  if (answer == CRIT_PRESET_RETRY) return dos::CritAnswer::RETRY;
  cancel_flag = 0xFFFF;
  return dos::CritAnswer::FAIL;
}

uint16_t CriticalErrorHandler::ask(const dos::CritInfo& info) {
  host::HostServices& h = host_;
  CursorStateRecord saved = save_cursor_state(h);
  // Two bytes per cell: 13 * 50 * 2 = 1300. The area constants are 1-based, hence the - 1 in the
  // save and restore calls, which must use the same rectangle.
  std::vector<uint8_t> area(size_t(CRIT_AREA_ROWS) * CRIT_AREA_COLS * 2);
  c_save_rect(h, area, CRIT_AREA_ROW - 1, CRIT_AREA_COL - 1, CRIT_AREA_ROWS, CRIT_AREA_COLS);
  h.host_hide_cursor();

  h.host_draw_box(BOX_TOP, BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, 2, ' ', 0, 1);
  h.host_use_text_color();
  h.host_goto(DEVICE_ROW, LABEL_COL);
  h.host_write_string("Device:");
  h.host_goto(ERROR_ROW, LABEL_COL);
  h.host_write_string(" Error:");
  h.host_goto(PRESS_ROW, LABEL_COL);
  h.host_write_string(" Press:  ");
  write_hot(h, 'C', "ancel or ");
  write_hot(h, 'R', "etry");
  h.host_goto(DEVICE_ROW, VALUE_COL);
  h.host_write_string(critical_device_text(info));
  std::string_view text = CRITICAL_ERROR_TEXTS[critical_error_number(info)];
  h.host_goto(ERROR_ROW, VALUE_COL);
  h.host_write_string(text.substr(0, ERROR_TEXT_MAX));

  // Keys typed ahead into the ring must not answer a question the user has not seen yet.
  if (ring_) ring_->reset_keys();
  uint16_t answer = 0;
  while (!answer) {
    uint16_t k = h.host_wait_key();
    uint8_t c = uint8_t(k);
    // Folds lower case, so r (72h) counts as R (52h). Escape is compared as the whole key word,
    // and other keys keep the loop waiting.
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 0x20);
    if (c == 'R') answer = CRIT_PRESET_RETRY;
    else if (c == 'C' || k == bios::KW_ESC) answer = CRIT_PRESET_CANCEL;
  }

  c_restore_rect(h, area, CRIT_AREA_ROW - 1, CRIT_AREA_COL - 1, CRIT_AREA_ROWS, CRIT_AREA_COLS);
  restore_cursor_state(h, saved);
  return answer;
}

// A repeated install keeps the recorded code. Each new error overwrites it, so the last one
// remains.
void CriticalErrorTrap::install_crit_error_trap() {
  if (installed_) return;
  code = 0xFFFF;
  record_.interrupt_number = 0x24;
  record_.handler = [this](dos::Dos&, const dos::CritInfo& info) {
    code = info.code;
    return dos::CritAnswer::FAIL;
  };
  host_.host_hook_interrupt(record_);
  installed_ = true;
}

// The code survives removal, so a probe can unhook first and read it afterwards.
void CriticalErrorTrap::remove_crit_error_trap() {
  if (!installed_) return;
  host_.host_unhook_interrupt(record_);
  installed_ = false;
}

}  // namespace vxr::lib
