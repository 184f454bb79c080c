/*
 * Carries a run from its arguments to its exit code. compare_main either prints the stop text from
 * start_compare or allocates the tables, sets both paths and hands the session to run_comparison.
 * comparison_pass relies on those tables and paths being in place.
 */
#include "compare/compare_program.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "compare/console.h"
#include "compare/file_loader.h"
#include "compare/format_output.h"
#include "compare/interactive.h"

namespace vxr::compare {

namespace {

void write_dot(void* console) { write_console(*static_cast<Console*>(console), "."); }

// The directory of the running program; argument 0 cut after its last
// ":", "\" or "/" when the executable's own path is not known.
std::string program_directory(const std::string& arg0) {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, size_t(n)) : arg0;
  size_t cut = path.find_last_of(":\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// A failure on the first file does not end the loop, so the second file's storage is still given
// back.
Failure release_files(CompareSession& s) {
  Failure f = Failure::NONE;
  for (CompareFile& file : s.files)
    if (release_file_storage(s.pool, file) != Failure::NONE) f = Failure::FREE_FAILED;
  return f;
}

// The old outcome is cleared first, so a failed load cannot leave it behind. On failure nothing is
// released here. The indexes hold views of the lines, not copies, and are rebuilt after each load.
Failure comparison_pass(CompareSession& s) {
  s.outcome = CompareOutcome{};
  for (int n = 0; n < 2; ++n) {
    write_console(s.console, format_output("%s  ", {s.files[n].path}));
    if (Failure f = load_file_lines(s.pool, s.files[n], s.request.settings); f != Failure::NONE) return f;
    s.index[n].build(s.files[n]);
  }
  s.outcome = compare_files(s.index[0], s.index[1], s.request.settings, *s.tables, write_dot, &s.console);
  if (s.outcome.differences == 0) write_console(s.console, "okay\n");
  return Failure::NONE;
}

int compare_main(const std::vector<std::string>& args) {
  CompareSession s;
  StartResult start = start_compare(args, std::getenv("QDX"), s.request);
  s.program_dir = program_directory(args.empty() ? std::string() : args[0]);
  if (!start.run) {
    write_console(s.console, start.output);
    if (start.pause && s.request.settings.pause) pause_before_exit();
    return start.exit_code;
  }
  // The nothrow form yields null when memory runs out, which leads to a message and an exit code
  // in place of an exception.
  s.tables.reset(new (std::nothrow) DiffLineTables);
  if (!s.tables) {
    write_console(s.console, failure_message(Failure::NO_TABLE_MEMORY));
    return EXIT_NO_MEMORY;
  }
  s.files[0].path = s.request.file1;
  s.files[1].path = s.request.file2;
  return run_comparison(s);
}

}  // namespace vxr::compare
