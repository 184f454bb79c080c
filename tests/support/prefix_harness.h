// A converter on every prefix of a document: each cut-off copy is run as a
// program under a time limit, and what it did is kept (exit status, time,
// files it left beside the document and its target). Truncated input must
// end with the converter's own code, in time, leaving nothing behind.
#pragma once
#include <string>
#include <vector>

namespace vxr::test_support {

struct PrefixRun {
  size_t length = 0;       // bytes of the document given
  bool exited = false;     // ended by exit, not by a signal or the time limit
  int status = -1;         // exit status, or 128 + signal
  double seconds = 0;
  std::vector<std::string> leftOver;  // names left in the folder but the document and the target
  bool targetLeft = false;
};

struct PrefixHarness {
  std::string program;                  // path of the converter
  std::vector<std::string> options;     // after the document, e.g. {"/B", "/V2"}; /T= is added
  double timeLimitSeconds = 10;
  size_t step = 1;                      // every step-th length (1: every one), the whole document always
};

// Runs the converter on lengths 0, step, 2 x step, ... and the whole
// document, each in a fresh folder; the document is "DOC" + extension.
std::vector<PrefixRun> runOnPrefixes(const PrefixHarness& harness, const std::string& document,
                                     const std::string& extension);

// The runs that broke the rules: not an exit, a status outside `allowed`, or
// files left; one line each, empty when all is well.
std::string prefixFaults(const std::vector<PrefixRun>& runs, const std::vector<int>& allowed);

}  // namespace vxr::test_support
