// A module's link to its host: finding the interface block from the command
// line, the table copies, the configuration record, the host service entry and
// the results of the last host command. One ModuleLink is the module's attach
// state; nothing here is global.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/configuration_record.h"
#include "lib/interface_block.h"
#include "lib/host_services.h"
#include "platform/memory/arena.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::lib {

class CriticalErrorHandler;

// The DOS command tail as the PSP holds it at 80h: a length byte, then the
// text, normally ended by CR.
struct CommandTail {
  uint8_t length = 0;
  std::array<char, 127> text{};

  static CommandTail from_text(std::string_view s);  // cut at 126 bytes, CR added
  std::string_view view() const { return {text.data(), length}; }
};

// How the argument ends: form 1 at the first byte below blank, form 2 at a
// CR or at the first byte up to blank.
enum class ArgumentRule : uint8_t { BELOW_BLANK = 1, BLANK_OR_CR = 2 };

// Skips leading bytes up to blank and cuts the first argument out of the
// tail. None (the carry) when the tail holds nothing but blanks.
std::optional<std::string> take_first_argument(const CommandTail& tail, ArgumentRule rule);

struct BlockAddress {
  uint16_t segment = 0, offset = 0;
  bool operator==(const BlockAddress&) const = default;
};

// Decimal segment, one character of any kind, decimal offset; each number
// wraps in 16 bits and a missing one reads as 0.
BlockAddress parse_block_address(std::string_view text);

// Exit codes the link ends a module with.
inline constexpr int EXIT_BAD_BLOCK = 1;

// Written by detach when the block or the module's state no longer match.
inline constexpr std::string_view MANGLE_MESSAGE = "\r\nError283CodeMangle";

class ModuleLink {
 public:
  // print: DOS print-string, where the mangle message goes.
  ModuleLink(mem::Arena& arena, host::HostServices& host,
             std::function<void(std::string_view)> print = {});

  // Parses the address, checks the signature and copies the tables in.
  // Returns 0, or EXIT_BAD_BLOCK (block untouched, nothing printed), with
  // which the module must end at once.
  [[nodiscard]] int attach_interface_block(std::string_view address_text);
  // The block's tables into the module's copies (again after a child ran).
  void copy_tables_in();
  // Rechecks, writes the result and the three tables back. Returns 0, or
  // EXIT_BAD_BLOCK after printing the mangle message.
  [[nodiscard]] int detach_interface_block(uint16_t result);

  // The 271-byte record; -1 (buffer untouched) unless length is 271.
  int get_configuration_record(std::span<uint8_t> buffer) const;
  int put_configuration_record(std::span<const uint8_t> buffer);

  // Host command through service ACh; keeps all four reply registers.
  uint16_t call_host(uint16_t command, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
  const host::CommandRegs& last_host_command() const { return last_; }

  bool attached() const { return attached_; }
  BlockAddress block() const { return block_; }
  BlockAddress config_address() const { return config_; }
  uint32_t service_entry() const { return service_entry_; }

  ModuleTables& tables() { return tables_; }
  const ModuleTables& tables() const { return tables_; }
  // The module's own copy of the record (filled by the start-up).
  ConfigurationRecord& config() { return config_copy_; }
  const ConfigurationRecord& config() const { return config_copy_; }

  host::HostServices& host() { return host_; }
  mem::Arena& arena() { return arena_; }
  // The process's DOS, for EXEC of children and the start-up's DOS calls;
  // none in tests that run a module's life without one.
  dos::Dos* dos() const { return dos_; }
  void set_dos(dos::Dos* d) { dos_ = d; }
  // The tail the module was started with, handed on to a child on the block.
  CommandTail& command_tail() { return tail_; }
  const CommandTail& command_tail() const { return tail_; }

  void print(std::string_view text) const;

  // Kept by the gate form's start-up for the line editor and for restoring
  // the host's drive and directory.
  uint16_t history_segment = 0;
  std::string host_directory;
  // The gate form's critical-error box, installed for the module's work.
  CriticalErrorHandler* critical_errors = nullptr;

 private:
  bool signature_ok() const;
  uint16_t block_word(size_t field) const;
  // Copies within the block's segment; offsets wrap at 64 KiB as on DOS.
  void read_segment(uint16_t seg, uint16_t off, std::span<uint8_t> out) const;
  void write_segment(uint16_t seg, uint16_t off, std::span<const uint8_t> in);

  mem::Arena& arena_;
  host::HostServices& host_;
  dos::Dos* dos_ = nullptr;
  std::function<void(std::string_view)> print_;
  BlockAddress block_{}, config_{};
  uint32_t service_entry_ = 0;
  uint32_t state_token_ = 0;  // stands for the data segment checked at detach
  bool attached_ = false;
  host::CommandRegs last_{};
  ModuleTables tables_{};
  ConfigurationRecord config_copy_{};
  CommandTail tail_{};
};

}  // namespace vxr::lib
