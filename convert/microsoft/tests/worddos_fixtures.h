// The named documents of the Word for DOS and Works test kits: what the
// peer tests compare with wps2text and what `worddosfixtures` writes out.
#pragma once
#include <string>
#include <vector>

namespace vxr::conv::ms::test {

struct NamedDocument {
  std::string name;       // file name with its extension
  std::string bytes;
  bool peerReads = true;  // compared with wps2text (no peer reads a style sheet)
};

std::vector<NamedDocument> wordDosFixtures();  // NAME.doc and the NORMAL.STY they name
std::vector<NamedDocument> worksFixtures();    // NAME.wps

}  // namespace vxr::conv::ms::test
