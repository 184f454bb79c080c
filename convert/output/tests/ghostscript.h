// Ghostscript (Debian package ghostscript) run on a PostScript program
// from a test: whether it runs without an error, and the text it prints
// (made a PDF file, then read by pdftotext of poppler-utils, which keeps
// raised and lowered letters in their line).
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/engine/tests/test_support.h"
#include "tests/support/spawn.h"

namespace vxr::conv::test {

inline constexpr const char* GS = "/usr/bin/gs";
inline constexpr const char* PDFTOTEXT = "/usr/bin/pdftotext";
inline bool haveGhostscript() { return access(GS, X_OK) == 0; }
inline bool havePdfToText() { return access(PDFTOTEXT, X_OK) == 0; }

struct GsRun {
  int status = -1;
  std::string out, err;
};

inline GsRun runTool(std::vector<std::string> argv) {
  test_support::Spawn spawn;
  spawn.argv = std::move(argv);
  spawn.err = test_support::Stream::CAPTURE;
  spawn.time_limit_s = 60;
  const test_support::SpawnRun run = test_support::spawn_program(spawn);
  return {run.exited ? run.status : -1, run.out, run.err};
}

// gs on a program with a device: "nullpage" only runs it, "txtwrite" prints
// its text, line by line as the pages show it.
inline GsRun runGhostscript(const TempDir& dir, const std::string& program, const std::string& device) {
  const std::string file = dir.file("out.ps");
  writeAll(file, program);
  return runTool({GS, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=" + device, "-sOutputFile=-", file});
}

// The text of the pages as pdftotext -layout reads the program made a PDF.
// The paper is twice as wide as a letter page, so that a line longer than
// the page (as the layout lets it be) is read whole rather than cut.
inline GsRun printedText(const TempDir& dir, const std::string& program) {
  const std::string file = dir.file("out.ps"), pdf = dir.file("out.pdf");
  writeAll(file, program);
  GsRun made = runTool({GS, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dDEVICEWIDTHPOINTS=1224",
                        "-dDEVICEHEIGHTPOINTS=792", "-dFIXEDMEDIA", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, file});
  if (made.status != 0) return made;
  return runTool({PDFTOTEXT, "-layout", "-enc", "UTF-8", pdf, "-"});
}

// The smart ASCII text as the PostScript prints it: box drawing (437
// B0h-DFh) has no glyph in the printer's fonts and prints blank.
inline std::string withoutBoxDrawing(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 0xB0 && static_cast<unsigned char>(c) <= 0xDF) c = ' ';
  return text;
}

}  // namespace vxr::conv::test
