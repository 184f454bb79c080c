// Keys of a module: the 64-key ring the gate modules fill from the BIOS
// keyboard and from clicks on the command-line zones, the waiting loop with
// its idle hook, the Esc tests of long operations, the error beep and the
// yes/no question. Modules that take their keys from the host use the same
// routines over host commands 0Ch/0Dh.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "lib/configuration_record.h"
#include "lib/host_services.h"

namespace vxr::bios {
class Keyboard;
class Speaker;
}  // namespace vxr::bios

namespace vxr::lib {

class CommandLine;
class TrapFrames;

inline constexpr size_t KEY_RING_SIZE = 64;
// Polls in a row that must find no key before a flush ends.
inline constexpr int FLUSH_EMPTY_POLLS = 283;

struct KeyRing {
  std::array<uint16_t, KEY_RING_SIZE> keys{};
  uint16_t write = 0, read = 0, count = 0;

  // E0h prefixes lose their character, 0000h becomes Esc, Esc empties the
  // ring first; a full ring drops the key.
  void push_key(uint16_t key);
  uint16_t pop_key();  // 0 when empty
  uint16_t peek_key() const { return count ? keys[read] : 0; }
  void reset_keys() { write = read = count = 0; }
};

// Where the keys come from: the BIOS (int 16h 01h/00h) or the host.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool key_ready() = 0;
  virtual uint16_t read_key() = 0;
};

class BiosKeySource : public KeySource {
 public:
  explicit BiosKeySource(bios::Keyboard& kb) : kb_(kb) {}
  bool key_ready() override;
  uint16_t read_key() override;

 private:
  bios::Keyboard& kb_;
};

class HostKeySource : public KeySource {
 public:
  explicit HostKeySource(host::HostServices& h) : h_(h) {}
  bool key_ready() override { return h_.host_key_waiting(); }
  uint16_t read_key() override { return h_.host_read_key(); }

 private:
  host::HostServices& h_;
};

enum class YesNo : uint8_t { YES, NO, CANCELLED };

class KeyInput {
 public:
  // speaker: port 61h for the error beep (none: no sound, still timed).
  KeyInput(host::HostServices& host, KeySource& source, bios::Speaker* speaker,
           const ConfigurationRecord& config);

  KeyRing& ring() { return ring_; }
  void push_key(uint16_t key) { ring_.push_key(key); }
  uint16_t pop_key() { return ring_.pop_key(); }
  uint16_t peek_key() const { return ring_.peek_key(); }
  void reset_keys() { ring_.reset_keys(); }

  // The module's own pieces: its idle routine, its command line (the zones
  // that clicks are read on) and its help hand-off with the topic word.
  void set_idle_hook(std::function<void()> hook) { idle_ = std::move(hook); }
  void set_command_line(CommandLine* cl) { command_line_ = cl; }
  void set_help_handoff(std::function<void(uint16_t topic)> handoff) { help_ = std::move(handoff); }
  uint16_t help_context = 0;  // two ASCII characters, 0 = none

  // Moves the BIOS's keys into the ring; true when the ring is still empty.
  bool drain_bios_keys();
  // One idle step; true when no key waits.
  bool poll_idle();
  uint16_t get_key();
  uint16_t get_key_upper();
  uint16_t get_key_nonzero();
  uint16_t wait_key_upper_with_cursor();
  bool key_waiting();
  void flush_keys();

  static bool is_escape_key(uint16_t key) { return (key >> 8) == 0x01; }
  // True (the key taken) when the next key is Esc; a click outside the
  // zones counts as Esc.
  bool poll_escape();
  // When Esc waits, the current trap frame decides.
  void check_user_abort(TrapFrames& frames);

  void command_zones_on() { zones_active_ = 0xFF; }
  void command_zones_off() { zones_active_ = 0; }
  uint8_t swap_command_zones_flag(uint8_t value);
  // The one-shot click read: a key found is pushed.
  void read_click_once();

  void error_beep();
  void error_beep_flush();
  YesNo ask_yes_no_default_no() { return ask_yes_no('N'); }
  YesNo ask_yes_no_default_yes() { return ask_yes_no('Y'); }

  host::HostServices& host() { return host_; }
  const ConfigurationRecord& config() const { return config_; }

 private:
  uint16_t click_key();
  void wait_ticks(int n);
  YesNo ask_yes_no(char default_letter);

  host::HostServices& host_;
  KeySource& source_;
  bios::Speaker* speaker_;
  const ConfigurationRecord& config_;
  KeyRing ring_;
  std::function<void()> idle_;
  CommandLine* command_line_ = nullptr;
  std::function<void(uint16_t)> help_;
  uint8_t zones_active_ = 0;
  uint8_t wait_release_ = 0xFF;
};

}  // namespace vxr::lib
