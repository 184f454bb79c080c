// The DCA documents of the test kit that the fuzz seeds, dcafixtures and the
// end-to-end tests share, each with the text a reader must show of it.
#pragma once
#include <string>
#include <vector>

namespace vxr::conv::other::test {

struct Sample {
  std::string name;      // a file name, its extension the format's
  std::string document;
  std::string words;     // the text it holds, as words in order
};

std::vector<Sample> fftSamples();

}  // namespace vxr::conv::other::test
