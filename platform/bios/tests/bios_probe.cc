// A small program for the tests: it joins or sets up a machine the way any
// program of the set does, then follows its arguments:
//   tty:TEXT   teletype TEXT     read:N   read N keys, print them in hex
//   poll       poll for a key until one comes (never blocks)
//   ticks      print the tick count
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios/machine.h"
#include "platform/dos/run_context.h"

using namespace vxr::bios;

int main(int argc, char** argv) {
  Machine& m = vxr::dos::run_context().machine();
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strncmp(a, "tty:", 4)) {
      for (const char* p = a + 4; *p; ++p) m.screen().teletype(uint8_t(*p));
    } else if (!std::strncmp(a, "read:", 5)) {
      for (int n = std::atoi(a + 5); n > 0; --n) std::printf("%04X\n", m.keyboard().read());
      std::fflush(stdout);
    } else if (!std::strcmp(a, "poll")) {
      KeyWord k;
      while (!m.keyboard().ready(&k)) {
      }
      std::printf("%04X\n", m.keyboard().read());
    } else if (!std::strcmp(a, "ticks")) {
      std::printf("%u\n", m.clock().ticks());
    }
  }
  return 0;
}
