// Start-up over any command tail and any bytes where the block should be:
// parsing, the signature check, the table and record copies and detach must
// stay inside the arena whatever the tail and the block's offsets say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lib/module_startup.h"
#include "host/recording_host.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mem::Arena arena;
  if (!arena.valid() && arena.create(mem::ArenaMode::HEADLESS) != 0) return 0;
  if (size < 1) return 0;
  // First byte: form; then up to 126 bytes of tail up to a NUL; the rest is
  // the block (signature forced on when the input asks) at the parsed address.
  lib::StartupForm form = lib::StartupForm((data[0] % 3) + 1);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t nul = rest.find('\0');
  std::string_view tail = rest.substr(0, nul);
  std::string_view block = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  lib::ModuleArgs args{lib::CommandTail::from_text(tail), {"m", std::string(tail)}};
  lib::BlockAddress at = lib::parse_block_address(lib::take_first_argument(args.tail, lib::ArgumentRule::BLANK_OR_CR)
                                                      .value_or(std::string()));
  for (size_t i = 0; i < block.size() && i < 0x10000; ++i)
    arena.wr8(mem::linear(at.segment, uint16_t(at.offset + i)), uint8_t(block[i]));
  host::RecordingHost host;
  lib::ModuleLink link(arena, host, [](std::string_view) {});
  lib::run_module(link, {form, true}, args, [](lib::ModuleLink& l) {
    l.tables().table1[0] ^= 1;
    return uint16_t(0);
  });
  return 0;
}
