// The DCA documents of the test kit that the fuzz seeds, dcafixtures and the
// end-to-end tests share, each with the text a reader must show of it.
#pragma once
#include <string>
#include <vector>

namespace vxr::conv::other::test {

struct Sample {
  std::string name;      // a file name, its extension the format's
  std::string document;
  std::string words;     // the text the formatted view shows of it, as words in order
};

std::vector<Sample> fftSamples();
// RFT documents: a stream (the viewer's form, with its E2 05 field) and a block document.
std::vector<Sample> rftSamples();

// Large documents for the benchmarks: an RFT stream of text fields with
// attributes, and a Final-Form Text of lines with blank and backspace
// centring, word underscores and tabs; each at least `size` bytes.
std::string largeRftStream(size_t size);
std::string largeFinalFormText(size_t size);

}  // namespace vxr::conv::other::test
