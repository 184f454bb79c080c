// Writes the test kits' Word for DOS documents (with the style sheet they
// name) and Works documents into a folder, one file a fixture, to look at
// them with other tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "convert/microsoft/tests/worddos_fixtures.h"
#include "platform/tools/tool_usage.h"

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: worddosfixtures FOLDER\n"
      "  writes the test kits' Word for DOS documents (NAME.doc, NORMAL.STY) and Works documents (NAME.wps)\n"
      "  into FOLDER, one file a fixture\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  std::vector<vxr::conv::ms::test::NamedDocument> all = vxr::conv::ms::test::wordDosFixtures();
  for (auto& d : vxr::conv::ms::test::worksFixtures()) all.push_back(std::move(d));
  {
    for (const vxr::conv::ms::test::NamedDocument& d : all) {
      const std::string path = std::string(argv[1]) + "/" + d.name;
      std::ofstream out(path, std::ios::binary);
      out.write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
      if (!out) {
        std::fprintf(stderr, "worddosfixtures: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
