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

// About `textBytes` of text in paragraphs of a few lines, a character run
// every 40 bytes (Works: 120, as its index is one table of at most 64 KB)
// and a paragraph run a paragraph: property pages all along.
std::string largeWordDos(size_t textBytes);
std::string largeWorks(size_t textBytes);

}  // namespace vxr::conv::ms::test
