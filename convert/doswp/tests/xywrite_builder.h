// XyWrite documents for the tests, the fuzz seeds and xyfixtures: commands
// between AEh and AFh, CR LF line ends, and the 1Ah that ends the file (as
// libwps wants it).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::doswp::test {

// AEh, the command and its argument, AFh.
std::string xyCommand(std::string_view command);

// Lines joined by CR LF, then 1Ah.
std::string xyDocument(const std::vector<std::string>& lines);

struct XySample {
  std::string name, document;
};
// The kit's documents: a letter with modes and alignment; a long
// paragraph that wraps; tabs and margins; two styles used in turn; snaking
// columns.
std::vector<XySample> xySamples();
// Wrapping paragraphs with modes, at least `size` bytes, for the benchmark:
// as they are, with two styles used by turns and right tabs, or all of it
// inside one comment (PR).
enum class XyLarge { PLAIN, STYLED, COMMENT };
std::string xyLargeDocument(size_t size, XyLarge kind = XyLarge::PLAIN);

}  // namespace vxr::conv::doswp::test
