// Start of the compare program: options, the QDX variable, the two names,
// and the rules that find file 2 (a directory, a drive, or a backup).
#pragma once
#include <string>
#include <vector>

#include "compare/messages.h"
#include "compare/settings.h"

namespace vxr::compare {

struct CompareRequest {
  CompareSettings settings;
  std::string file1;    // empty: not given
  std::string file2;
};

struct StartResult {
  bool run = false;        // true: go on and compare
  int exit_code = 0;       // when not run
  std::string output;      // text for standard output, "\n" line ends
  bool pause = false;      // the stop goes through the error reporter (option p applies)
};

// Steps 1-6 of the start: args[0] is the program name. qdx_env is the value
// of "QDX" (may be null). On run, the request holds both resolved names.
StartResult start_compare(const std::vector<std::string>& args, const char* qdx_env, CompareRequest& request);

// Finds file 2 for an opened file 1; Failure::NONE with file2 set, or
// file2 left empty when no backup exists (Failure::NONE as well).
Failure resolve_file_names(CompareRequest& request, std::string& combined_name);

// Name pieces. Both "\" and "/" separate; ":" ends a drive.
size_t name_part_start(const std::string& path);     // after the last ":", "\" or "/"
size_t extension_start(const std::string& path);     // the last "." of the name part, or npos
std::string join_path(const std::string& dir, const std::string& name);

// Backup names of a file: rule A replaces the extension's third letter
// (filling a short one), rule B puts the character in front of it.
std::string backup_name_replace(const std::string& path, char c);
std::string backup_name_insert(const std::string& path, char c);
std::string backup_name_bak(const std::string& path);
// The names tried in order for a missing file 2.
std::vector<std::string> backup_candidates(const std::string& path, bool oldest_first);

}  // namespace vxr::compare
