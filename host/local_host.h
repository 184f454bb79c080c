// The host services as this system's host gives them: over the run's machine
// (text screen, keys, mouse, clock) and the process's DOS layer, with the
// host's own state kept in the arena. Every process of a run makes its own
// LocalHost; they share the state, as modules share the one real host.
#pragma once
#include <array>
#include <optional>
#include <cstdint>
#include <string>

#include "lib/command_line.h"
#include "lib/configuration_record.h"
#include "platform/dos/dos_types.h"
#include "lib/host_services.h"
#include "host/host_state.h"

namespace vxr::bios {
class Machine;
}

namespace vxr::host {

class LocalHost : public HostServices {
 public:
  // dos: the process's DOS for the file services (none: they fail with error 1).
  LocalHost(bios::Machine& machine, dos::Dos* dos);

  HostState& state() { return state_; }
  // The host's configuration record (the one the interface block points at).
  lib::ConfigurationRecord config() const;
  // Before each program of a chain: what one module set for its own screen
  // (an update held open, the colour set, a hidden cursor or pointer, a
  // write past the end) does not carry into the next.
  void start_hop();

  CommandRegs host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) override;
#define VXR_OVERRIDE_HOST_SERVICE(kind, number, ret, name, params, args) ret name params override;
  VXR_HOST_SERVICES(VXR_OVERRIDE_HOST_SERVICE)
#undef VXR_OVERRIDE_HOST_SERVICE

 private:
  uint8_t config_byte(size_t off) const;
  uint8_t attribute_of(uint8_t color_index) const;
  // Writes one cell at the cursor in the current attribute and advances;
  // past the last cell the cursor stays there and nothing more is written.
  void put_at_cursor(uint8_t c);
  void clear_from_cursor(int cells);
  // The library's line editor at the cursor, over this host's keys and the
  // shared history: the key that ended it (Enter, Esc or F1).
  uint16_t edit_at_cursor(std::span<char> text, uint16_t max_length, std::string_view list_key, bool secret = false,
                          const std::function<bool(uint8_t)>& accepts = {});
  // The input dialog's field from the cursor: 1 for Esc, else the key that
  // ended it; after F1 the field is kept for host command 1Fh.
  uint16_t run_input_dialog(std::span<char> text);

  bios::Machine& machine_;
  dos::Dos* dos_;
  HostState state_;
  uint16_t print_handle_ = 0xFFFF;
  // The command line that host command 1Ah drives.
  lib::CommandLine box_;
  // An input dialog that ended with F1 (help wanted): its text as typed and
  // where its field began, for host command 1Fh to go on with.
  struct PendingDialog {
    std::array<char, 256> text{};
    uint16_t at = 0;
  };
  std::optional<PendingDialog> pending_dialog_;
};

}  // namespace vxr::host
