// Writes the test kit's WordPerfect 4 and Macintosh documents into a folder,
// one file a fixture (NAME.wp, mac1-NAME.wpd), to look at them with other
// tools or to seed a fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "convert/wordperfect/tests/wp4_builder.h"
#include "convert/wordperfect/tests/wpmac_builder.h"
#include "platform/tools/tool_usage.h"

namespace {

// Dumps the WordPerfect 4 and Macintosh test documents as files, one for each fixture. main checks
// the arguments, then walks the three fixture lists and hands each document to writeFile, which
// prints the path and returns false when the stream has failed. The first failure ends the run
// with exit code 1, and the files written before it stay in the folder.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) return true;
  std::fprintf(stderr, "wpoldfixtures: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr char USAGE[] =
      "usage: wpoldfixtures FOLDER\n"
      "  writes the test kit's WordPerfect 4 and Macintosh documents into FOLDER:\n"
      "  NAME.wp (4.x), mac1-NAME.wpd (Macintosh 1.0), mac2-NAME.wpd (Macintosh 2.x)\n";
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  // A leading dash is taken for an option, so a folder named -out has to be given as ./-out.
  if (argc != 2 || argv[1][0] == '-') return vxr::tools::usage_error(USAGE);
  const std::string dir = argv[1];
  for (const vxr::wp::test::Wp4Fixture& f : vxr::wp::test::wp4Fixtures())
    if (!writeFile(dir + "/" + f.name + ".wp", f.document)) return 1;
  for (const vxr::wp::test::MacFixture& f : vxr::wp::test::mac1Fixtures()) {
    std::string name = f.name;
    // Names of 1.0 fixtures can hold spaces: "long functions" becomes mac1-long-functions.wpd.
    for (char& c : name)
      if (c == ' ') c = '-';
    if (!writeFile(dir + "/mac1-" + name + ".wpd", f.document)) return 1;
  }
  for (const vxr::wp::test::MacFixture& f : vxr::wp::test::mac2Fixtures())
    if (!writeFile(dir + "/mac2-" + f.name + ".wpd", f.document)) return 1;
  return 0;
}
