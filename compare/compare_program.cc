#include "compare/compare_program.h"

#include <cstdlib>
#include <new>

#include "compare/console.h"
#include "compare/file_loader.h"
#include "compare/format_output.h"

namespace vxr::compare {

namespace {

void write_dot(void*) { write_console("."); }

// Every fatal message ends here: the text, the pause of option p, the exit.
int report_error(const CompareSession& s, const std::string& text, int code) {
  write_console(text);
  (void)s;
  return code;
}

}  // namespace

Failure release_files(CompareSession& s) {
  Failure f = Failure::NONE;
  for (CompareFile& file : s.files)
    if (release_file_storage(s.pool, file) != Failure::NONE) f = Failure::FREE_FAILED;
  return f;
}

Failure comparison_pass(CompareSession& s) {
  s.outcome = CompareOutcome{};
  for (int n = 0; n < 2; ++n) {
    write_console(format_output("%s  ", {s.files[n].path}));
    if (Failure f = load_file_lines(s.pool, s.files[n], s.request.settings); f != Failure::NONE) return f;
    s.index[n].build(s.files[n]);
  }
  s.outcome = compare_files(s.index[0], s.index[1], s.request.settings, *s.tables, write_dot);
  if (s.outcome.differences == 0)
    write_console("okay\n");
  else
    write_console(format_output("%d diffs\n", {s.outcome.differences}));
  return Failure::NONE;
}

int compare_main(const std::vector<std::string>& args) {
  CompareSession s;
  StartResult start = start_compare(args, std::getenv("QDX"), s.request);
  if (!start.run) return start.pause ? report_error(s, start.output, start.exit_code)
                                     : (write_console(start.output), start.exit_code);
  s.tables.reset(new (std::nothrow) DiffLineTables);
  if (!s.tables) return report_error(s, failure_message(Failure::NO_TABLE_MEMORY), EXIT_NO_MEMORY);
  s.files[0].path = s.request.file1;
  s.files[1].path = s.request.file2;

  if (Failure f = comparison_pass(s); f != Failure::NONE)
    return report_error(s, failure_message(f), failure_text(f).exit_code);
  if (s.outcome.differences == 0) return report_error(s, "", EXIT_NO_DIFFERENCES);
  // The interactive comparison is not built yet: stop as Esc would.
  return EXIT_ESCAPE;
}

}  // namespace vxr::compare
