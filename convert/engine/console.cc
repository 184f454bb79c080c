/*
 * Sends text to stdout by length, embedded NULs included, flushing after each write.
 */
#include "convert/engine/console.h"

#include <cstdio>

namespace vxr::conv {

void StdoutConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace vxr::conv
