// The program's one formatter, shared by standard output, the screen and
// strings: %c %s %d %u %x (upper-case digits), flags "-" and "0", a width of
// digits or "*", "l" for 32-bit values, "%%". Without "l" a number is taken
// as a 16-bit value, as the program's word-sized arguments are.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vxr::compare {

struct FormatArg {
  FormatArg(int v) : number(v) {}
  FormatArg(unsigned v) : number(v) {}
  FormatArg(long v) : number(v) {}
  FormatArg(unsigned long v) : number(int64_t(v)) {}
  FormatArg(const char* s) : text(s ? s : ""), is_text(true) {}
  FormatArg(const std::string& s) : text(s), is_text(true) {}
  int64_t number = 0;
  std::string_view text;
  bool is_text = false;
};

std::string format_output(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vxr::compare
