// The viewer end to end: `vxr view FILE` headless, fed by a key script, in a
// folder of its own (the work directory, the snapshots, the report), and
// what the run left: its status, the final screen and each snapshot as rows
// of text, the report, the table 3 bytes and the files left in the work
// directory. A converter's end-to-end test runs its document through here
// and compares the formatted view's rows with `formatted_rows`.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace vxr::test_support {

struct ViewRunOptions {
  std::string keys;                // the key script ("key F; snap formatted; key Esc")
  std::string program_directory;   // empty: the build's bin folder
  std::vector<std::string> vxr_options;  // more options for vxr (--t3 ..., --rows 50)
  std::string word = "view";       // vxr's word before the file ("hex": the hex editor)
  double time_limit_s = 60;
};

struct ViewRun {
  int status = -1;                  // vxr's exit status
  std::string err, report;          // its standard error, the JSON report
  std::vector<std::string> screen;  // the final screen, one UTF-8 string a row
  std::map<std::string, std::vector<std::string>> snaps;  // each `snap NAME` the same way
  std::vector<std::string> work_files;  // names left in the work directory
  std::vector<std::string> snap_files;  // every file of the snapshot folder (a picture's .png too)
  std::string table3;               // the 32 hex digits of table 3 at the end

  // Row r (1-based) of a snapshot or of the final screen ("" for the final one).
  std::string row(const std::string& snap, int r) const;
  // Whether any row of that screen holds the text.
  bool shows(const std::string& snap, const std::string& text) const;
  // The log of the programs the run started (the report's "execs" entries).
  std::string execs() const;
  // The /V option the viewer gave the first converter it started ("/V2"), or "".
  std::string variant_given() const;
};

// Runs the viewer on `file` (a Linux path) with a fresh work directory; an
// empty `file` starts vxr_view.vxp with the tables the options give.
ViewRun run_view(const std::string& file, const ViewRunOptions& options);

// The text rows the formatted view shows first for a smart ASCII text (code
// page 437, as the output pass writes it): its first `rows` lines cut to 80
// columns, each padded with blanks, in UTF-8 as a screen row reads.
std::vector<std::string> formatted_rows(const std::string& text_cp437, int rows = 19);

// Rows 3 to 3 + rows - 1 of a screen.
std::vector<std::string> text_rows(const std::vector<std::string>& screen, int rows = 19);

}  // namespace vxr::test_support
