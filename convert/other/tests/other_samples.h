// The Enable and RapidFile documents of the test kit that the fuzz seeds,
// otherfixtures, the benchmarks and the end-to-end tests share, each with the
// text the formatted view shows of it.
#pragma once
#include <string>
#include <vector>

#include "convert/other/tests/dca_samples.h"

namespace vxr::conv::other::test {

std::vector<Sample> enableSamples();
std::vector<Sample> rapidFileSamples();

// Large documents for the benchmarks, each at least `size` bytes: Enable
// lines with attributes, blank runs and centred lines; RapidFile paragraphs
// of `paragraph` bytes wrapped at the line width.
std::string largeEnable(size_t size);
std::string largeRapidFile(size_t size, size_t paragraph = 2000);

}  // namespace vxr::conv::other::test
