/*
 * Runs the vxr program in a scratch folder and gathers what it leaves there: report, last screen,
 * snapshots and work files. run_view copies all of this into a ViewRun before the folder is
 * removed, and the ViewRun methods search that copy. formatted_rows takes another path: it calls
 * the viewer's line formatter directly, without starting the program, while text_rows cuts the
 * text part out of a captured screen.
 */
#include "tests/support/view_run.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/bios/cp437.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"
#include "viewer/view_modes.h"

namespace fs = std::filesystem;

namespace vxr::test_support {

namespace {

// A screen file: a header line "vxr-screen rows=N ...", N rows of text, then the attributes.
std::vector<std::string> screen_rows(const std::string& file) {
  std::istringstream in(read_file(file));
  std::string line;
  std::vector<std::string> rows;
  if (!std::getline(in, line)) return rows;
  size_t at = line.find("rows=");
  // atoi stops at the first character that is not a digit, so "rows=25 ..." gives 25; without the
  // key no rows are read.
  int n = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 5);
  for (int i = 0; i < n && std::getline(in, line); ++i) rows.push_back(line);
  return rows;
}

std::string table3_of(const std::string& report) {
  const std::string key = "\"table3\": \"";
  // The last occurrence in the report counts, and the value is taken as the 32 characters after
  // its opening quote.
  size_t at = report.rfind(key);
  return at == std::string::npos ? "" : report.substr(at + key.size(), 32);
}

}  // namespace

std::string ViewRun::row(const std::string& snap, int r) const {
  const std::vector<std::string>* rows = &screen;
  if (!snap.empty()) {
    auto it = snaps.find(snap);
    if (it == snaps.end()) return "";
    rows = &it->second;
  }
  // Rows count from 1, so row 1 is element 0; a row outside the screen gives an empty string.
  return r >= 1 && r <= int(rows->size()) ? (*rows)[size_t(r - 1)] : "";
}

bool ViewRun::shows(const std::string& snap, const std::string& text) const {
  const std::vector<std::string>& rows = snap.empty() ? screen : snaps.count(snap) ? snaps.at(snap) : screen;
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

std::string ViewRun::execs() const {
  size_t at = report.find("\"execs\":");
  if (at == std::string::npos) return "";
  size_t end = report.find("\"execs_cut\"", at);
  return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string ViewRun::variant_given() const {
  const std::string log = execs();
  const size_t at = log.find("/V");
  // Three characters are the switch and one character of its value, so "/V2" comes back whole.
  return at == std::string::npos ? "" : log.substr(at, 3);
}

ViewRun run_view(const std::string& file, const ViewRunOptions& options) {
  TempDir dir;
  const std::string work = dir.file("work"), snaps = dir.file("snap");
  // Both folders must exist when the listings after the run open them, since directory_iterator
  // without an error code throws on a missing folder.
  fs::create_directory(work);
  fs::create_directory(snaps);
  Spawn s;
  s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", dir.file("r.json"), "--screen", dir.file("end.txt"),
            "--snap-dir", snaps, "--work-dir", work, "--keys-text", options.keys};
  if (!options.program_directory.empty()) {
    s.argv.push_back("--prog-dir");
    s.argv.push_back(options.program_directory);
  }
  s.argv.insert(s.argv.end(), options.vxr_options.begin(), options.vxr_options.end());
  if (file.empty()) {
    s.argv.push_back("vxr_view.vxp");  // table 1 comes with the options
  } else {
    s.argv.push_back(options.word);
    s.argv.push_back(file);
  }
  s.err = Stream::CAPTURE;
  s.time_limit_s = options.time_limit_s;
  SpawnRun r = spawn_program(s);

  ViewRun out;
  out.status = r.status;
  out.err = r.err;
  // A file that the program never wrote reads as empty, so a run that ended early gives an empty
  // report and no screen rows.
  out.report = read_file(dir.file("r.json"));
  out.screen = screen_rows(dir.file("end.txt"));
  for (const auto& e : fs::directory_iterator(snaps)) {
    out.snap_files.push_back(e.path().filename().string());
    // Each snapshot file is listed by name, but only .txt files are parsed, under the name without
    // its extension: a.txt becomes snaps["a"].
    if (e.path().extension() == ".txt") out.snaps[e.path().stem().string()] = screen_rows(e.path().string());
  }
  for (const auto& e : fs::directory_iterator(work)) out.work_files.push_back(e.path().filename().string());
  out.table3 = table3_of(out.report);
  return out;
}

std::vector<std::string> formatted_rows(const std::string& text_cp437, int rows) {
  auto window = std::make_unique<viewer::FileWindow>();
  auto table = std::make_unique<viewer::LineTable>();
  // Text beyond WINDOW_BYTES is left out, and at_end is then false. The null goes after the copied
  // bytes, so the buffer needs room for one byte more than this limit.
  window->length = int(std::min<size_t>(text_cp437.size(), viewer::WINDOW_BYTES));
  std::copy_n(text_cp437.begin(), window->length, window->buffer);
  window->buffer[window->length] = 0;
  window->at_end = text_cp437.size() <= viewer::WINDOW_BYTES;
  viewer::format_lines(viewer::VIEW_ASCII, {}, *window, *table);
  std::vector<std::string> out;
  for (int i = 0; i < rows; ++i) {
    const char* line = table->line_text(i);
    std::string cells = line ? std::string(line).substr(0, 80) : "";
    // Cutting and padding to 80 cells is done while one byte is still one character; in UTF-8 a
    // character can take several bytes, and the length would no longer count columns.
    cells.resize(80, ' ');
    std::string utf8;
    for (char c : cells) bios::append_cp437(utf8, uint8_t(c));
    out.push_back(utf8);
  }
  return out;
}

std::vector<std::string> text_rows(const std::vector<std::string>& screen, int rows) {
  std::vector<std::string> out;
  // Text begins at screen row 3, which is element 2. Rows past the end of the screen are returned
  // empty, so the result has the requested number of entries.
  for (int r = 3; r < 3 + rows; ++r) out.push_back(r <= int(screen.size()) ? screen[size_t(r - 1)] : "");
  return out;
}

}  // namespace vxr::test_support
