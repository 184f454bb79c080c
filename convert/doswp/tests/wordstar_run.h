// Runs the WordStar reader in the test's process and gives its output as
// one code or text a line.
#pragma once
#include <span>
#include <string>

#include "convert/doswp/wordstar_reader.h"
#include "convert/engine/idf_text.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp::test {

struct Converted {
  int code = -1;
  std::string dump;  // the intermediate document, one code or text a line
};

inline Converted convert(const std::string& document, const std::string& variant = "/V0") {
  test_support::TempDir dir;
  const std::string in = dir.write("DOC.WS", document), out = dir.file("OUT.TMP");
  std::string args[] = {"vxr_v_ws", in, "/B", variant, "/T=" + out};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
  StringConsole console;
  Converted c;
  c.code = runConverter(5, argv, profile::CC59, &convertWordStar, RunEnvironment{.console = &console});
  const std::string bytes = test_support::read_file(out);
  c.dump = dumpIntermediate(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).text;
  return c;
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
