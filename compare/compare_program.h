// The program's run: start, loading and comparing, then the interactive
// comparison. One record holds everything a run keeps.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "compare/command_line.h"
#include "compare/comparison.h"
#include "compare/console.h"
#include "compare/line_store.h"

namespace vxr::compare {

struct CompareSession {
  CompareRequest request;
  std::string program_dir;
  AzPool pool;
  CompareFile files[2];
  LineIndex index[2];
  std::unique_ptr<DiffLineTables> tables;
  CompareOutcome outcome;
  bool first_done = false;
  Console console;
};

// Loads both files and compares them, writing the names, the dots and
// "okay" when they agree to the console. Failure::NONE or the loader's failure.
Failure comparison_pass(CompareSession& s);

// Gives both files' blocks back; FREE_FAILED when that went wrong.
Failure release_files(CompareSession& s);

// The whole program; returns the exit code.
int compare_main(const std::vector<std::string>& args);

}  // namespace vxr::compare
