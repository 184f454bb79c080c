// Search, search again and the bookmarks of the viewer: the prompt through
// the host's input dialog, the walk from page to page to the next page
// with a hit (across the tagged files in tagged-files mode), and the five
// marks of the top line.
#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace vxr::viewer {

namespace {

constexpr int KEY_POLL_LINES = 64, BAR_LINES = 16;
constexpr uint16_t DIALOG_CANCELLED = 1;

const lib::ScriptImage& search_scripts() {
  static const lib::ScriptImage image = [] {
    lib::ScriptBuilder b;
    b.label("prompt").go(12, 10).label_color().text("Search for text:").end();
    b.label("tagged_prompt").go(12, 10).label_color().text("Search all tagged files for text:").end();
    b.label("buttons").go(12, 13).label_color().text("Enter search string");
    b.go(38, 13).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ");
    // Leaves the position at column 12 of row 11, the line between the prompt and the buttons.
    b.go(12, 11).end();
    return b.build();
  }();
  return image;
}

bool tagged(const Viewer& v) { return v.link.tables().table3[T3_FLAGS] & T3_TAGGED; }

void fetch_search_text(Viewer& v) {
  char text[128] = {};
  // The host is told one byte less than the array holds, so the zero in the last place stays and
  // ends the text.
  v.host.host_get_edit_text({text, sizeof text - 1});
  v.search_text = text;
  v.view->search_pattern = prepare_pattern(v.search_text);
}

// One line_down and one page_down; whether the view moved.
bool next_page(Viewer& v) {
  // Both moves are made before the results are joined; calling them inside the || would skip
  // page_down whenever line_down succeeded.
  const bool a = line_down(*v.view);
  const bool b = page_down(*v.view);
  return a || b;
}

enum class Look { HIT, KEY, NONE };

// From the current page on, page by page, to a page with a hit.
Look look_for_hit(Viewer& v) {
  FileView& fv = *v.view;
  for (;;) {
    for (int i = 0; i < v.rows() && fv.top + i < fv.table.count; ++i) {
      if (i % BAR_LINES == 0) draw_position_bar(v);
      if (i % KEY_POLL_LINES == 0 && i > 0 && v.keys->key_waiting()) return Look::KEY;
      if (fv.table.lines[fv.top + i].mark_start >= 0) return Look::HIT;
    }
    if (v.keys->key_waiting()) return Look::KEY;
    if (!next_page(v)) return Look::NONE;
  }
}

void searching_box(Viewer& v) {
  v.host.host_draw_box(10, 12, 12, 68, 1, ' ', 0, 0);
  v.host.host_use_frame_color();
  v.host.host_write_chars_at(tagged(v) ? "Searching all tagged files for:" : "Searching for:", 11, 14);
  v.host.host_use_text_color();
  v.host.host_write_chars(" " + v.search_text.substr(0, 20));
}

// The topic is switched just while the box is open, because show_topic reads it when help is
// pressed.
void end_of_search(Viewer& v) {
  draw_screen(v);
  v.help_topic = "D5";
  show_error_box(v, "End of Search");
  v.help_topic = "D1";
}

}  // namespace

void find_next(Viewer& v, bool again) {
  FileView& fv = *v.view;
  searching_box(v);
  bool last_file = true;
  Look look = Look::NONE;
  bool moved = true;
  if (again) moved = next_page(v);
  for (;;) {
    // Worked out anew for each file, since open_next_tagged_file changes what is current. After it
    // opens one, moved is true again and the search begins at that file's first page without
    // stepping.
    last_file = !tagged(v) || v.tagged_index >= v.tagged_count;
    look = moved ? look_for_hit(v) : Look::NONE;
    moved = true;
    if (look != Look::NONE) {
      // A stop by a key gets here as well as a hit, so the closing message can follow either when
      // nothing lies beyond this page.
      const bool last_page = fv.top + v.rows() >= fv.table.count && fv.window.end_shown;
      if (last_page && last_file) end_of_search(v);
      break;
    }
    if (v.keys->key_waiting()) break;
    if (last_file || !open_next_tagged_file(v)) {
      end_of_search(v);
      break;
    }
  }
  v.redraw = true;
  draw_frame(v);
}

void search_command(Viewer& v) {
  if (v.embedded) return;
  host::HostServices& h = v.host;
  h.host_draw_box(9, 10, 14, 70, 1, ' ', 0, 0);
  const lib::ScriptImage& s = search_scripts();
  uint16_t end = h.host_input_dialog(s.at(tagged(v) ? "tagged_prompt" : "prompt"), s.at("buttons"));
  while (end == bios::KW_F1) {
    lib::show_help(h, v.config().program_directory(), "vxr_help.x", "D5");
    end = h.host_resume_dialog();
  }
  h.host_hide_cursor();
  if (end == DIALOG_CANCELLED || end != bios::KW_ENTER) {
    v.redraw = true;
    draw_frame(v);
    return;
  }
  fetch_search_text(v);
  v.highlight = !v.view->search_pattern.empty();
  if (!v.highlight) {
    v.redraw = true;
    draw_frame(v);
    return;
  }
  // The lines on screen were laid out before this pattern existed, so they are marked now;
  // otherwise a hit on the current page would be passed over.
  mark_search_hits(v.mode(), v.view->search_pattern, v.view->table);
  find_next(v, false);
}

void search_again(Viewer& v) {
  if (v.embedded || !v.highlight) return;
  find_next(v, true);
}

void start_search_text(Viewer& v) {
  fetch_search_text(v);
  v.highlight = !v.view->search_pattern.empty();
}

void set_bookmark(Viewer& v, int n) {
  // A mark is a bare position with no file name, so it would mean nothing after a change of file
  // in tagged-files mode. Numbers 1 to 5 map to slots 0 to 4.
  if (v.embedded || tagged(v) || n < 1 || n > 5) return;
  v.bookmarks[n - 1] = top_position(*v.view);
}

void goto_bookmark(Viewer& v, int n) {
  if (v.embedded || tagged(v) || n < 1 || n > 5) return;
  v.view->window.start = v.bookmarks[n - 1];
  read_window(v);
}

}  // namespace vxr::viewer
