// The parts of a decoder's unit test that every format writes the same: a
// folder per test, a shell command, one conversion checked to leave nothing
// behind when it fails, and two-colour pictures through their palette.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "picture/shell/tests/picture_check.h"
#include "picture/shell/tests/test_dir.h"

namespace vxr::picture::testing_support {

inline std::filesystem::path work() {
  return test_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
}

inline bool run(const std::string& cmd) { return std::system(("(" + cmd + ") 2>/dev/null").c_str()) == 0; }

inline Decoded decode_with(DecoderEntry decoder, const std::filesystem::path& p, size_t memory,
                           const ConsoleHooks& hooks) {
  Decoded d = decode_file(p, decoder, work(), memory, hooks);
  if (d.result != 0) {
    EXPECT_FALSE(std::filesystem::exists(work() / "vxr_view.tmp")) << p << ": a failed conversion leaves no file";
  }
  return d;
}

// Esc at the first progress tick ends the conversion with -1 and leaves no
// file, in memory, after a spill and on disk from the start; other keys are dropped.
inline void expect_escape_leaves_nothing(DecoderEntry decoder, const std::filesystem::path& p) {
  ConsoleHooks esc, other;
  esc.read_key_if_ready = [] { return 0x011B; };
  other.read_key_if_ready = [] { return 0x1C0D; };
  for (size_t memory : {size_t(1) << 20, size_t(1024), size_t(0)}) {
    EXPECT_EQ(decode_file(p, decoder, work(), memory, esc).result, PV_ESCAPE) << p << " " << memory;
    EXPECT_FALSE(std::filesystem::exists(work() / "vxr_view.tmp")) << p << " " << memory;
  }
  EXPECT_EQ(decode_file(p, decoder, work(), size_t(1) << 20, other).result, 0) << p;
}

// Set bits (ink) are palette entry 0, clear bits entry 1.
inline Image to_image(const Decoded& d) { return to_rgb(d, d.header.palette, d.header.palette + 3); }

}  // namespace vxr::picture::testing_support
