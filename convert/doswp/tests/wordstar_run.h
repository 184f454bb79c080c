// Runs the WordStar reader in the test's process and gives its output as
// one code or text a line.
#pragma once
#include <string>

#include "convert/doswp/tests/converter_run.h"
#include "convert/doswp/wordstar_reader.h"

namespace vxr::conv::doswp::test {

inline Converted convert(const std::string& document, const std::string& variant = "/V0") {
  return runDosConverter({"vxr_v_ws", profile::CC59, &convertWordStar, "DOC.WS"}, document, variant);
}

// What follows the opening codes, without the default foot that the first
// text brings.
inline std::string body(std::string dump) {
  const size_t foot = dump.find("FOOTER 03 ");
  const std::string footEnd = "END_OF_HEADER_FOOTER 2 06\n";
  if (foot != std::string::npos) dump.erase(foot, dump.find(footEnd, foot) + footEnd.size() - foot);
  const size_t at = dump.find("UNDERLINE_MODE 0 0\n");
  return at == std::string::npos ? dump : dump.substr(at + 19);
}

inline size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace vxr::conv::doswp::test
