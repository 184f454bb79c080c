#include "convert/other/tests/dca_builder.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

namespace vxr::conv::other::test {

std::string ebcdic(std::string_view utf8) {
  iconv_t cd = iconv_open("IBM500", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "no IBM500 converter in the C library\n");
    std::abort();
  }
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  if (iconv(cd, &from, &left, &to, &room) == static_cast<size_t>(-1)) {
    std::fprintf(stderr, "text without an EBCDIC form: %s\n", in.c_str());
    std::abort();
  }
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

std::string word(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)}; }

std::string control(uint8_t kind, uint8_t function, std::string_view parameters) {
  std::string c = {'\x2B', static_cast<char>(kind), static_cast<char>(parameters.size() + 2), static_cast<char>(function)};
  return c.append(parameters);
}

std::string parameter(uint8_t type, std::string_view data) {
  std::string p = {static_cast<char>(data.size() + 2), static_cast<char>(type)};
  return p.append(data);
}

std::string field(uint8_t kind, uint8_t type, uint8_t format, std::string_view data) {
  std::string f = word(static_cast<uint16_t>(data.size() + 5));
  f += static_cast<char>(kind);
  f += static_cast<char>(type);
  f += static_cast<char>(format);
  return f.append(data);
}

std::string rftStream(const std::vector<std::string>& fields) {
  std::string s = field(0xE1, 0x03, 0x00) + field(0xE2, 0x05, 0x00, std::string(4, '\0'));
  for (const std::string& f : fields) s += f;
  return s;
}

}  // namespace vxr::conv::other::test
