// The WordPerfect 6 test kit's documents: each one a real document whose
// words wpd2text shows (peerWords), used by the peer tests, the fuzz seeds
// and the tool wp6fixtures.
#pragma once
#include <vector>

#include "convert/wordperfect/tests/wp6_builder.h"

namespace vxr::wp::test {

struct Wp6Fixture {
  const char* name;
  Bytes (*make)();
  std::vector<const char*> peerWords;
};

const std::vector<Wp6Fixture>& wp6Fixtures();

}  // namespace vxr::wp::test
