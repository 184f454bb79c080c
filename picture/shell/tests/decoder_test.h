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

// Set bits (ink) are palette entry 0, clear bits entry 1.
inline Image to_image(const Decoded& d) { return to_rgb(d, d.header.palette, d.header.palette + 3); }

}  // namespace vxr::picture::testing_support
