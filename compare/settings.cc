#include "compare/settings.h"

#include <cstring>

namespace vxr::compare {

namespace {

// Kept in writable initialised data, one byte array, so its layout in the
// file is exactly what the patch tool expects.
alignas(2) uint8_t g_patch_area[PATCH_AREA_SIZE] = {
    0x1F, 0x07, 0x4F,
    'C', 'O', 'N', 'F', 'I', 'G', ':', ' ', 'P', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 't', 'h', 'r',
    'e', 'e', ' ', 'b', 'y', 't', 'e', 's', ' ', 'a', 'r', 'e', ' ', 'c', 'o', 'l', 'o', 'r', ' ', 'p',
    'a', 't', 'c', 'h', ' ', 'p', 'o', 'i', 'n', 't', 's', '.', 0,
    0, 0,       // first comparison done
    4, 0,       // default matching count
    100, 0,     // default resync window
};
static_assert(PATCH_MARKER_SIZE == 53);

uint16_t patch_word(int index) {
  const volatile uint8_t* p = g_patch_area + 3 + PATCH_MARKER_SIZE + 2 * index;
  return uint16_t(p[0] | (p[1] << 8));
}

}  // namespace

const uint8_t* patch_area() { return g_patch_area; }

ColourSet patch_colours() {
  // Read through volatile so a patched file is honoured even though the
  // compiler sees initialised data.
  const volatile uint8_t* p = g_patch_area;
  return ColourSet{p[0], p[1], p[2]};
}

CompareSettings default_settings() {
  CompareSettings s;
  uint16_t k = patch_word(1);
  uint16_t n = patch_word(2);
  if (k >= 1 && k <= 9) s.matching_count = k;
  if (n >= 1 && n <= WINDOW_LONG) s.resync_window = n;
  return s;
}

bool parse_compare_options(CompareSettings& s, char c) {
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (c >= '1' && c <= '9') {
    s.matching_count = uint16_t(c - '0');
    return true;
  }
  switch (c) {
    case 'b': s.black_white = true; return true;
    case 'c': s.case_sensitive = false; return true;
    case 'd': s.differential = true; return true;
    case 'h': s.vertical_split = false; return true;
    case 'l': s.compress_blank = true; return true;
    case 'n': s.line_numbers = false; return true;
    case 'p': s.pause = true; return true;
    case 's': s.resync_window = WINDOW_LONG; return true;
    case 't': s.tall = true; return true;
    case 'w': s.compress_white = true; return true;
    case '~': s.oldest_backup_first = true; return true;
    default: return false;
  }
}

}  // namespace vxr::compare
