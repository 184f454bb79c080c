/*
 * Runs a document through the built viewer with scripted keys and checks the screen it snapshots
 * against text the same converter makes in-process. The viewer goes first, because the variant it
 * gave the converter is fed into the in-process run, so the two sides convert alike. A failed run
 * or an unexpected pass status ends the check early, while other mismatches pile up in one report.
 * A second check leaves the viewer out and compares the two passes' text with given words.
 */
#include "tests/support/formatted_view.h"

#include <filesystem>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::test_support {

bool viewer_built() {
  const std::string bin = VXR_BIN_DIR;
  return std::filesystem::exists(bin + "/vxr") && std::filesystem::exists(bin + "/vxr_view.vxp");
}

namespace {

// The first row where the screen and the expected rows part, or "".
std::string first_row_apart(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
  // Rows past the expected ones are not looked at, and a screen that ends early counts as showing
  // an empty row. Index 0 is reported as row 3.
  for (size_t i = 0; i < expected.size(); ++i)
    if (i >= shown.size() || shown[i] != expected[i])
      return "row " + std::to_string(i + 3) + " shows \"" + (i < shown.size() ? shown[i] : "") +
             "\", both passes make \"" + expected[i] + "\"";
  return "";
}

}  // namespace

std::string formatted_view_faults(const FormattedView& view) {
  std::ostringstream faults;
  const std::string name = std::filesystem::path(view.document).filename().string();
  ViewRunOptions o;
  // The warning box stands before the view, so it gets a snapshot and a key of its own first.
  o.keys = view.warns ? "key F; snap box; key Up; snap formatted; key Q; key Q" : "key F; snap formatted; key Q";
  const ViewRun r = run_view(view.document, o);
  if (r.status != 0) {
    faults << name << ": vxr ended with " << r.status << "\n" << r.err << r.execs() << "\n";
    return faults.str();
  }
  // Cut at the first dot: vxr_vwp5.vxp becomes vxr_vwp5.
  const std::string program = std::string(view.converter.program).substr(0, std::string(view.converter.program).find('.'));
  if (r.execs().find(program) == std::string::npos)
    faults << name << ": the viewer did not start " << program << ": " << r.execs() << "\n";
  if (!view.variant.empty() && r.variant_given() != view.variant)
    faults << name << ": detection gave \"" << r.variant_given() << "\", not " << view.variant << "\n";
  if (view.warns && !r.shows("box", "Error: Invalid data in conversion. "))
    faults << name << ": no warning box before the view\n";

  // A copy, so the caller's record keeps its options. The variant is what detection gave, not
  // view.variant, so the rows are compared under the options the viewer really used.
  ConverterUnderTest given = view.converter;
  given.options = {"/B", r.variant_given()};
  const ViewerText t = viewer_text(given, view.document);
  if (t.converter != (view.warns ? 12 : 0) || t.output_pass != 0) {
    faults << name << ": both passes ended with " << t.converter << " and " << t.output_pass << "\n";
    return faults.str();
  }
  for (const std::string& text : view.holds)
    if (t.text.find(text) == std::string::npos)
      faults << name << ": no \"" << text << "\" in\n" << t.text << "\n";
  const std::vector<std::string> expected = formatted_rows(t.text);
  // Two blank sides would agree, so text that lays out like an empty one is a fault in itself.
  if (expected == formatted_rows("")) faults << name << ": both passes make no text\n";
  auto snap = r.snaps.find("formatted");
  if (snap == r.snaps.end())
    faults << name << ": no formatted view\n";
  else if (const std::string apart = first_row_apart(text_rows(snap->second), expected); !apart.empty())
    faults << name << ": " << apart << "\n";
  for (const std::string& f : r.work_files) faults << name << ": " << f << " left in the work directory\n";
  return faults.str();
}

std::string words_faults(const ConverterUnderTest& converter, const std::string& name, const std::string& document,
                         const std::string& words) {
  TempDir dir;
  const ViewerText t = viewer_text(converter, dir.write(name, document));
  if (t.converter != 0 || t.output_pass != 0)
    return name + ": both passes ended with " + std::to_string(t.converter) + " and " + std::to_string(t.output_pass);
  const InOrder in = compare_in_order(t.text, words);
  if (!in.first_difference.empty()) return name + ": " + in.first_difference + "\n" + t.text;
  if (fold_spaces(t.text) != fold_spaces(fold_peer_utf8(words))) return name + ": more than its words\n" + t.text;
  return "";
}

}  // namespace vxr::test_support
