// The viewer family's small formatting engine: a format string with "%"
// conversions over a list of arguments, sent to the screen at the cursor, to
// DOS standard output, or into a buffer of known size. Decimal numbers always
// carry "," every three digits and hexadecimal ones every four.
//
// Conversions: %[-][0][width|*][l|L]letter with c s d u x o (upper case
// letters C S D U X O make a-z of the output upper case); "%%" is "%". An
// unknown letter writes nothing and skips its argument.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vxr::host {
class HostServices;
}
namespace vxr::dos {
class Dos;
}

namespace vxr::lib {

// One argument: a number (a word, or a long for "l") or a text for "s".
// A text read where a number is wanted counts as 0, a number read as a text
// as the empty text.
struct PrintArg {
  uint32_t value = 0;
  std::string_view text;
  bool is_text = false;

  PrintArg(int v) : value(uint32_t(v)) {}
  PrintArg(unsigned v) : value(v) {}
  PrintArg(long v) : value(uint32_t(v)) {}
  PrintArg(unsigned long v) : value(uint32_t(v)) {}
  PrintArg(std::string_view t) : text(t), is_text(true) {}
  PrintArg(const char* t) : text(t), is_text(true) {}
};
using PrintArgs = std::initializer_list<PrintArg>;

// The engine over any character sink.
void print_format_to(const std::function<void(char)>& put, std::string_view format,
                     std::span<const PrintArg> args);

// Destination 0: the screen at the cursor, one character at a time (2Eh).
void print_screen(host::HostServices& host, std::string_view format, PrintArgs args);
// Destination 1: DOS standard output (02h); a line feed goes out after a CR.
void print_stdout(dos::Dos& dos, std::string_view format, PrintArgs args);
// A buffer: filled from its start and always ended with a NUL; what does not
// fit is cut. Returns the characters stored before the NUL.
size_t print_to_buffer(std::span<char> buffer, std::string_view format, PrintArgs args);
// The same into a string (no bound but memory).
std::string print_to_string(std::string_view format, PrintArgs args);

}  // namespace vxr::lib
