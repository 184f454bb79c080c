/*
 * Packs an archive path and a password into table 1 as two NUL-ended strings, reads them back and
 * clears the password. Reader and wiper both find the password by the first NUL, so the path
 * itself must not hold one.
 */
#include "zip/front/compress_handoff.h"

#include <algorithm>
#include <cstring>

namespace vxr::zip {

bool write_handoff(std::span<uint8_t, HANDOFF_TABLE1_SIZE> table1, std::string_view path,
                   std::string_view password) {
  // An 8-character path with a 3-character password needs 8 + 1 + 3 + 1 = 13 bytes.
  size_t need = path.size() + 1 + (password.empty() ? 0 : password.size() + 1);
  if (need > table1.size()) return false;
  std::fill(table1.begin(), table1.end(), uint8_t(0));
  std::copy(path.begin(), path.end(), table1.begin());
  std::copy(password.begin(), password.end(), table1.begin() + long(path.size() + 1));
  return true;
}

Handoff read_handoff(std::span<const uint8_t, HANDOFF_TABLE1_SIZE> table1) {
  Handoff h;
  auto nul = std::find(table1.begin(), table1.end(), uint8_t(0));
  h.path.assign(table1.begin(), nul);
  if (nul == table1.end() || nul + 1 == table1.end()) return h;
  auto start = nul + 1;
  auto end = std::find(start, table1.end(), uint8_t(0));
  // When no password was written, the cleared rest of the table gives an empty string here, not an
  // absent one.
  h.password.emplace(start, end);
  return h;
}

void wipe_handoff_password(std::span<uint8_t, HANDOFF_TABLE1_SIZE> table1) {
  auto nul = std::find(table1.begin(), table1.end(), uint8_t(0));
  if (nul == table1.end()) return;
  volatile uint8_t* p = table1.data();
  for (size_t i = size_t(nul - table1.begin()); i < table1.size(); ++i) p[i] = 0;
}

void wipe_secret(std::span<char> text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

void wipe_secret(std::string& text) {
  wipe_secret(std::span<char>(text.data(), text.size()));
  text.clear();
}

}  // namespace vxr::zip
