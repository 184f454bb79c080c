/*
 * Turns BIOS keystrokes and mouse clicks on command-line zones into one stream of 16-bit key
 * words. drain_bios_keys and poll_idle fill ring_, and get_key polls until the ring holds
 * something, so the readers built on it, down to the yes/no prompt, take keys and clicks from the
 * same queue. zones_active_ decides whether zone clicks count; poll_escape switches it off for its
 * own poll, so that a click there can mean Escape instead.
 */
#include "lib/key_ring.h"

#include "lib/command_line.h"
#include "lib/trap_frame.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/keys.h"
#include "platform/bios/speaker.h"

namespace vxr::lib {

namespace {

constexpr uint8_t SPEAKER_BITS = 0x03;  // timer gate and speaker data of port 61h
constexpr uint8_t SPEAKER_DATA = 0x02;

uint16_t upper_key(uint16_t key) {
  uint8_t c = uint8_t(key);
  if (c >= 'a' && c <= 'z') key = uint16_t((key & 0xFF00) | uint8_t(c - 0x20));
  return key;
}

}  // namespace

void KeyRing::push_key(uint16_t key) {
  // Extended keys may carry E0h as their character; clearing it gives them one form, so 48E0h
  // becomes 4800h. With a zero high byte, E0h is kept as a character.
  if ((key >> 8) && (key & 0xFF) == 0xE0) key &= 0xFF00;
  // 0 is pop_key's answer for an empty ring, so it must not be stored as a key.
  if (key == 0) key = bios::KW_ESC;
  if (key == bios::KW_ESC) reset_keys();
  if (count >= KEY_RING_SIZE) return;
  keys[write] = key;
  write = uint16_t((write + 1) % KEY_RING_SIZE);
  ++count;
}

uint16_t KeyRing::pop_key() {
  if (!count) return 0;
  uint16_t k = keys[read];
  read = uint16_t((read + 1) % KEY_RING_SIZE);
  --count;
  return k;
}

bool BiosKeySource::key_ready() { return kb_.ready(); }
uint16_t BiosKeySource::read_key() { return kb_.read(); }

KeyInput::KeyInput(host::HostServices& host, KeySource& source, bios::Speaker* speaker,
                   const ConfigurationRecord& config)
    : host_(host), source_(source), speaker_(speaker), config_(config) {}

bool KeyInput::drain_bios_keys() {
  while (source_.key_ready()) {
    // Typing hides the pointer, once the buttons are up.
    host_.host_wait_button_release();
    host_.host_pointer_hide();
    ring_.push_key(source_.read_key());
  }
  return ring_.count == 0;
}

// The key a click on a command-line zone stands for, or 0.
uint16_t KeyInput::click_key() {
  if (!zones_active_ || !command_line_) return 0;
  uint16_t zone = command_line_->click_command_line();
  if ((host_.host_mouse_info().ax & 0xFF) == 0xFF) return 0;
  host::CommandRegs m = host_.host_mouse_position();
  bool down = (m.bx & 3) != 0;
  if (down && wait_release_) host_.host_wait_button_release();
  if (!down || !zone) return 0;
  if (zone == ZONE_KEY_HISTORY) return bios::KW_UP;
  if (zone == ZONE_KEY_CLEAR_ENTER) {
    // This click stands for two keys. Ctrl-Backspace is queued here and the callers queue the
    // returned Enter after it, so the clearing comes first.
    ring_.push_key(bios::KW_CTRL_BACKSPACE);
    return bios::KW_ENTER;
  }
  return zone;
}

bool KeyInput::poll_idle() {
  if (idle_) idle_();
  if (uint16_t k = click_key()) ring_.push_key(k);
  return drain_bios_keys();
}

void KeyInput::read_click_once() {
  zones_active_ = 0xFF;
  wait_release_ = 0;
  if (uint16_t k = click_key()) ring_.push_key(k);
  zones_active_ = 0;
  wait_release_ = 0xFF;
}

uint8_t KeyInput::swap_command_zones_flag(uint8_t value) {
  uint8_t old = zones_active_;
  zones_active_ = value;
  return old;
}

uint16_t KeyInput::get_key() {
  while (ring_.count == 0) {
    if (drain_bios_keys()) poll_idle();
  }
  uint16_t key = ring_.pop_key();
  // Needs both a help context and a help callback; F1 is then used up and 0 returned, which
  // get_key_nonzero skips.
  if (key == bios::KW_F1 && help_context && help_) {
    help_(help_context);
    return 0;
  }
  return key;
}

uint16_t KeyInput::get_key_upper() { return upper_key(get_key()); }

uint16_t KeyInput::get_key_nonzero() {
  for (;;)
    if (uint16_t k = get_key()) return k;
}

uint16_t KeyInput::wait_key_upper_with_cursor() {
  host_.host_show_cursor();
  uint16_t k = get_key_upper();
  host_.host_hide_cursor();
  return k;
}

bool KeyInput::key_waiting() { return ring_.count != 0 || !drain_bios_keys(); }

void KeyInput::flush_keys() {
  // Ends only after FLUSH_EMPTY_POLLS empty polls in a row, since each key found sets the count
  // back to 0.
  for (int empty = 0; empty < FLUSH_EMPTY_POLLS;) {
    ring_.reset_keys();
    if (source_.key_ready()) {
      source_.read_key();
      empty = 0;
    } else {
      ++empty;
    }
  }
  ring_.reset_keys();
}

bool KeyInput::poll_escape() {
  uint8_t zones = swap_command_zones_flag(0);
  bool empty = poll_idle();
  zones_active_ = zones;
  if (empty) {
    if ((host_.host_mouse_info().ax & 0xFF) == 0xFF) return false;
    if (!(host_.host_mouse_position().bx & 3)) return false;
    host_.host_wait_button_release();
    ring_.push_key(bios::KW_ESC);
  }
  // Only Escape is taken off the ring; another key stays queued for the next reader.
  if (!is_escape_key(ring_.peek_key())) return false;
  ring_.pop_key();
  return true;
}

void KeyInput::check_user_abort(TrapFrames& frames) {
  if (poll_escape()) frames.trapped_call();
}

void KeyInput::wait_ticks(int n) {
  for (int i = 0; i < n; ++i)
    while (!host_.host_tick_elapsed()) {
    }
}

void KeyInput::error_beep() {
  if (!config_.error_beep()) return;
  wait_ticks(1);
  if (speaker_) speaker_->out61(uint8_t(speaker_->in61() | SPEAKER_BITS));
  wait_ticks(2);
  // Clears bit 1 alone: a port value ending in binary 11 goes to 01, so the gate bit stays set and
  // the other bits are written back as read.
  if (speaker_) speaker_->out61(uint8_t(speaker_->in61() & ~SPEAKER_DATA));
}

void KeyInput::error_beep_flush() {
  error_beep();
  flush_keys();
}

YesNo KeyInput::ask_yes_no(char default_letter) {
  host_.host_show_cursor();
  YesNo answer;
  for (;;) {
    uint16_t k = get_key_upper();
    uint8_t c = uint8_t(k);
    if (is_escape_key(k)) {
      answer = YesNo::CANCELLED;
      break;
    }
    // default_letter must be an upper-case 'Y' or 'N', because it is not folded; with 'y', Enter
    // would only beep and wait again.
    if (k == bios::KW_ENTER) c = uint8_t(default_letter);
    if (c == 'Y' || c == 'N') {
      answer = c == 'Y' ? YesNo::YES : YesNo::NO;
      break;
    }
    error_beep();
  }
  host_.host_hide_cursor();
  return answer;
}

}  // namespace vxr::lib
