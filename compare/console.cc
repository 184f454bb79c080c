#include "compare/console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/bios/machine.h"
#include "platform/bios/text_screen.h"
#include "platform/dos/run_context.h"

namespace vxr::compare {

void write_console(const Console& console, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  if (console.screen) {
    for (char c : out) console.screen->teletype(uint8_t(c));
    return;
  }
  // Under a host that owns the terminal: onto the run's screen, and kept for
  // the host to leave on the terminal when the run ends.
  bios::Machine& m = dos::run_context().machine();
  if (m.console_on_screen()) {
    m.console_write(reinterpret_cast<const uint8_t*>(out.data()), out.size());
    return;
  }
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(1, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

}  // namespace vxr::compare
