#include "zip/deflate/text_check.h"

#include <array>

namespace vxr::deflate {
namespace {

// Weight of each byte value: control codes, DEL and the high bytes that
// rarely occur in text count against it, Ctrl-Z most of all.
constexpr std::array<uint8_t, 256> make_weights() {
  std::array<uint8_t, 256> w{};
  auto set = [&w](unsigned lo, unsigned hi, uint8_t v) {
    for (unsigned b = lo; b <= hi; ++b) w[b] = v;
  };
  set(0x00, 0x08, 1);
  set(0x0B, 0x0C, 1);
  set(0x0E, 0x19, 1);
  set(0x1C, 0x1F, 1);
  set(0x7F, 0x7F, 1);
  set(0x8F, 0x8F, 1);
  set(0x9F, 0x9F, 1);
  set(0xAF, 0xAF, 1);
  set(0x1A, 0x1A, 10);
  set(0x80, 0x88, 2);
  set(0x8B, 0x8C, 2);
  set(0x8E, 0x8E, 2);
  set(0x90, 0x9E, 2);
  set(0xA1, 0xAE, 2);
  set(0xFB, 0xFF, 2);
  return w;
}
constexpr auto WEIGHTS = make_weights();

constexpr size_t SAMPLE = 2048;
constexpr size_t LATE_SAMPLE_FROM = 10240;  // past any header when the buffer is big
constexpr size_t LATE_SAMPLE_MIN = 12288;

}  // namespace

bool is_text_buffer(const uint8_t* first, size_t n) {
  if (n < 2) return true;
  const uint8_t* p = first;
  size_t count = SAMPLE;
  if (n >= LATE_SAMPLE_MIN) {
    p = first + LATE_SAMPLE_FROM;
  } else if (n < SAMPLE) {
    count = n & ~size_t(1);
  }
  // The sum is 8 bits wide: text is a sample whose sum never passes 255.
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) {
    sum += WEIGHTS[p[i]];
    if (sum > 255) return false;
  }
  return true;
}

}  // namespace vxr::deflate
