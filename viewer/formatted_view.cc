// The formatted view driver: the data viewers' hand-off by extension, then
// for a document the format, its converter (pass one, into the
// intermediate file), the output pass (pass two, into the text file) and
// the text shown in a nested run of the viewer's own loop.
#include <algorithm>

#include "lib/script_image.h"
#include "platform/dos/dos.h"
#include "viewer/child_commands.h"
#include "viewer/converter_table.h"
#include "viewer/document_format.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

constexpr const char* OVERLAY_MISSING = "Formatted view overlay cannot be reached. ";
constexpr const char* TEXT_FILE_MISSING = "Conversion input/output error. ";
constexpr int DETECT_BYTES = 4096;

// Built on the first call and kept for the program's life, so the references handed out stay
// valid.
const lib::ScriptImage& box_scripts() {
  static const lib::ScriptImage image = [] {
    lib::ScriptBuilder b;
    b.label("analyzing").go(14, 11).label_color().text("Analyzing...").end();
    b.label("analyzed").end();
    return b.build();
  }();
  return image;
}

// Clears the whole table first and copies at most one byte less than its size, so the text is cut
// if too long, ends in NUL, and leaves nothing of a longer earlier one behind it.
void put_table2(Viewer& v, std::string_view text) {
  auto& t2 = v.link.tables().table2;
  std::fill(t2.begin(), t2.end(), 0);
  std::copy_n(text.begin(), std::min(text.size(), t2.size() - 1), t2.begin());
}

void draw_box_frame(Viewer& v) { v.host.host_draw_box(10, 12, 14, 68, 1, ' ', 0, 0); }

void progress_box(Viewer& v, const char* pass, const char* title) {
  draw_box_frame(v);
  v.host.host_use_frame_color();
  v.host.host_write_chars_at(std::string(pass) + title, 11, 14);
  v.host.host_hide_cursor();
}

// EXEC of one pass; 0 when it ran (its end in *end), else the DOS error.
uint16_t exec_program(Viewer& v, const std::string& program, const std::string& command, ChildEnd* end) {
  dos::Dos* d = v.link.dos();
  if (!d) return 2;
  dos::Status st = d->exec(program, command_tail_of(command));
  // A failure that carries no error number becomes 2, because the caller takes 0 to mean that the
  // program ran.
  if (!st.ok()) return st.error ? st.error : 2;
  dos::ChildReturn r = d->child_return();
  end->exit_code = r.code;
  // Keeps the way the program ended apart from its exit code: 0 for a normal end, else the
  // termination type.
  end->signal = r.type == dos::TERM_NORMAL ? 0 : r.type;
  return 0;
}

// 0 to go on, -1 to stop (after its message).
int conversion_error(Viewer& v, ChildEnd end) {
  ConversionVerdict verdict = conversion_verdict(end);
  // The message and the decision are independent: a verdict may show a message and still let the
  // conversion go on.
  if (verdict.message) show_message_box(v, verdict.message);
  return verdict.go_on ? 0 : -1;
}

// One pass: the box, the program, its verdict. False: the view stops.
bool run_pass(Viewer& v, const char* pass, const char* title, const std::string& program,
              const std::optional<std::string>& command, bool first) {
  // An absent command line and an absent program are treated alike, before the progress box is
  // drawn.
  if (!command || !v.host.host_file_exists(program)) {
    show_message_box(v, OVERLAY_MISSING);
    return false;
  }
  progress_box(v, pass, title);
  ChildEnd end{};
  if (exec_program(v, program, *command, &end) != 0) {
    show_message_box(v, OVERLAY_MISSING);
    return false;
  }
  // Set as soon as pass one has run, whatever its verdict, and not when the program could not be
  // started.
  if (first) v.conversion_ran = true;
  return conversion_error(v, end) == 0;
}

// The text file in a nested run of the loop; the document's next mode, or
// QUIT_VIEW to keep the one it had.
int nested_view(Viewer& v) {
  host::HostResult<uint16_t> opened = v.host.host_open_file(v.text_path);
  if (!opened.ok()) {
    show_message_box(v, TEXT_FILE_MISSING);
    return QUIT_VIEW;
  }
  FileView& fv = *v.view;
  // The nested loop works on the same Viewer and FileView, so the document's handle and size are
  // put aside here and put back at the end. Mode, mask and position are the caller's to restore.
  const uint16_t kept_handle = v.handle;
  const uint64_t kept_size = fv.file_size;
  v.handle = opened.value;
  host::HostResult<uint32_t> size = v.host.host_file_size(v.handle);
  // When the size cannot be had, the text is shown as an empty file.
  fv.file_size = size.ok() ? size.value : 0;
  fv.mode = VIEW_ASCII;
  fv.settings.mask = MASK_NONE;
  fv.horizontal = 0;
  fv.window.start = 0;
  v.formatted_view = true;
  // While this is not 0, run_formatted_view returns at once, so a formatted view cannot start
  // another inside itself.
  ++v.nesting;
  int result = view_loop(v);
  --v.nesting;
  v.formatted_view = false;
  v.host.host_close_file(v.handle);
  v.handle = kept_handle;
  fv.file_size = kept_size;
  return result;
}

}  // namespace

// Answers -1 when the file belongs to a data viewer whose program exists, with the module's name
// left in table2; otherwise 0, and the caller goes on by itself.
int sheet_handoff(Viewer& v, const std::string& path) {
  const SheetHandoffRow* row = find_sheet_handoff(path);
  if (!row) return 0;
  host::HostResult<uint16_t> opened = v.host.host_open_file(path);
  if (!opened.ok()) return 0;
  host::HostResult<uint32_t> size = v.host.host_file_size(opened.value);
  // Closed before the size is judged, so no return below leaves the handle open.
  v.host.host_close_file(opened.value);
  if (!size.ok() || long(size.value) <= row->minimum) return 0;
  put_table2(v, row->module);
  return v.host.host_file_exists(program_file(v, row->module)) ? -1 : 0;
}

int run_formatted_view(Viewer& v, int mode) {
  if (v.nesting != 0) return 0;
  // Comes before the test for automatic mode, so the hand-off to a data viewer also happens there,
  // while document conversion does not.
  if (sheet_handoff(v, v.path) == -1) return -1;
  if (mode == FORMATTED_AUTOMATIC) return 0;
  const std::string_view extension = file_extension(v.path);
  if (is_binary_extension(extension) || is_plain_text_extension(extension)) return 0;
  v.text_path = work_file(v, TEXT_FILE_NAME);
  v.intermediate_path = work_file(v, INTERMEDIATE_FILE_NAME);

  draw_box_frame(v);
  v.host.host_box(host::BOX_DRAW_SCRIPT, {box_scripts().at("analyzing"), 0});
  FileView& fv = *v.view;
  // The detectors need the file's first bytes, so a window further on is brought back to offset 0
  // before they run.
  if (fv.window.start != 0 && v.handle != NO_HANDLE) {
    fv.window.start = 0;
    read_window(v);
  }
  int version = 0;
  const int code = detect_document_format(fv.window.buffer, std::min(fv.window.length, DETECT_BYTES), &version);
  const ConverterRow* row = find_converter(code);
  v.redraw = true;
  if (!row) {
    show_error_box(v, "Error: Unknown word processor file type");
    draw_frame(v);
    return 0;
  }
  // The version is passed as one character: 5 becomes '5'. Only 0 to 9 give a digit.
  const char digit = char('0' + version);
  v.host.host_box(host::BOX_DRAW_SCRIPT, {box_scripts().at("analyzed"), 0});

  // Saved before the passes because nested_view overwrites both the mode and the mask.
  const ViewMode kept_mode = fv.mode;
  const uint8_t kept_mask = fv.settings.mask;
  // The && keeps the order: pass two reads the intermediate file that pass one writes, and is not
  // started when pass one says stop.
  const bool converted =
      run_pass(v, "Conversion pass one -", row->title, program_file(v, row->module),
               pass_one_command(v.path, digit, v.intermediate_path), true) &&
      run_pass(v, "Conversion pass two -", row->title, program_file(v, OUTPUT_PASS_MODULE),
               pass_two_command(v.text_path, v.intermediate_path), false);
  int next = QUIT_VIEW;
  if (converted) {
    fv.horizontal = 0;
    fv.window.start = 0;
    next = nested_view(v);
  }
  // Any result but QUIT_VIEW is the mode chosen in the nested view, and the document is then shown
  // in it. A conversion that stopped also arrives here with QUIT_VIEW and keeps the old mode.
  fv.mode = next == QUIT_VIEW ? kept_mode : ViewMode(next);
  fv.settings.mask = kept_mask;
  fv.horizontal = 0;
  fv.window.start = 0;
  draw_frame(v);
  return 0;
}

}  // namespace vxr::viewer
