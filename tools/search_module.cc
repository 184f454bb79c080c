/*
 * Asks for a text, then searches the tagged files one after another and untags those without it.
 * The tag list is walked twice: first to add up the sizes for the progress display, then to
 * search. The outcome for a file decides what follows: a match keeps the tag, a miss removes it,
 * an unreadable file keeps it and brings a message, and a waiting key or a cancelled critical
 * error ends the walk. The file window is refreshed at the end in each case.
 */
#include "tools/search_module.h"

#include <algorithm>
#include <string>

#include "host/host_state.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "tools/tag_search.h"
#include "viewer/search.h"
#include "zip/front/message_box.h"

namespace vxr::tools {

namespace {

constexpr std::string_view HELP_TOPIC = "C7";
constexpr uint16_t DIALOG_CANCELLED = 1;
constexpr std::string_view UNREADABLE = "Unable to read file ";
// The dialog box and the box that shows the search going on.
constexpr uint8_t BOX_TOP = 9, BOX_LEFT = 10, BOX_BOTTOM = 14, BOX_RIGHT = 70;
constexpr uint8_t TEXT_COLUMN = 12, SHOWN_ROOM = 40;

// Built on the first call and kept, since the dialog's two scripts do not change.
const lib::ScriptImage& dialog_scripts() {
  static const lib::ScriptImage image = [] {
    lib::ScriptBuilder b;
    b.label("prompt").go(TEXT_COLUMN, 10).label_color().text("Search all tagged files for text:").end();
    b.label("buttons").go(TEXT_COLUMN, 13).label_color().text("Enter a search string");
    b.go(38, 13).key_color().text(" history ").text(" ok ").text(" help ").text(" cancel ");
    b.go(TEXT_COLUMN, 11).end();
    return b.build();
  }();
  return image;
}

class TagSearch {
 public:
  explicit TagSearch(lib::ModuleLink& link) : link_(link), h_(link.host()) {}
  void run();

 private:
  std::string ask_pattern();
  void show_box(const std::string& file);
  FileSearch search_file(const std::string& path);
  void progress() {
    // The counters are 64 bits wide and the host takes 32, so values past UINT32_MAX are shown as
    // that maximum instead of wrapping.
    h_.host_query_show_progress({uint32_t(std::min<uint64_t>(done_, UINT32_MAX)),
                                 uint32_t(std::min<uint64_t>(total_, UINT32_MAX))});
  }

  lib::ModuleLink& link_;
  host::HostServices& h_;
  std::string pattern_, shown_;
  uint64_t done_ = 0, total_ = 0;
};

// The text typed; empty for cancel or nothing typed.
std::string TagSearch::ask_pattern() {
  h_.host_draw_box(BOX_TOP, BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, 1, ' ', 0, 0);
  const lib::ScriptImage& s = dialog_scripts();
  uint16_t end = h_.host_input_dialog(s.at("prompt"), s.at("buttons"));
  while (end == bios::KW_F1) {
    zip::show_topic_help(h_, link_.config(), HELP_TOPIC);
    end = h_.host_resume_dialog();
  }
  h_.host_hide_cursor();
  if (end == DIALOG_CANCELLED || end != bios::KW_ENTER) return {};
  char text[256] = {};
  // One byte less than the buffer is offered, so the last zero stays as the terminator even for
  // 255 typed characters.
  h_.host_get_edit_text({text, sizeof text - 1});
  return text;
}

void TagSearch::show_box(const std::string& file) {
  h_.host_screen_begin();
  h_.host_draw_box(BOX_TOP, BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, 1, ' ', 0, 0);
  h_.host_use_frame_color();
  h_.host_write_chars_at("  Searching for: ", 10, TEXT_COLUMN);
  h_.host_use_text_color();
  h_.host_write_chars(shown_.substr(0, SHOWN_ROOM));
  h_.host_use_frame_color();
  h_.host_write_chars_at("        in file: ", 12, TEXT_COLUMN);
  h_.host_use_text_color();
  // A long path loses its start, so that its end with the file name stays in view: of 50
  // characters, the last 40 are shown, from index 10.
  h_.host_write_chars(file.substr(file.size() > SHOWN_ROOM ? file.size() - SHOWN_ROOM : 0));
  h_.host_screen_end();
}

FileSearch TagSearch::search_file(const std::string& path) {
  host::HostResult<uint16_t> opened = h_.host_open_file(path);
  if (!opened.ok())
    return opened.error == CRITICAL_CANCELLED ? FileSearch::CANCELLED : FileSearch::UNREADABLE;
  SearchSource src;
  src.read = [&](std::span<uint8_t> into, uint16_t* error) -> std::optional<size_t> {
    host::HostResult<uint16_t> r = h_.host_read_file(opened.value, into);
    if (!r.ok()) {
      *error = r.error;
      return std::nullopt;
    }
    return r.value;
  };
  src.key_waiting = [&] { return h_.host_key_waiting(); };
  src.bytes_read = [&](size_t n) {
    done_ += n;
    progress();
  };
  uint64_t before = done_;
  FileSearch found = search_source(pattern_, src);
  h_.host_close_file(opened.value);
  // Undoes the bytes counted while reading, as run adds the file's whole size afterwards. Without
  // this a file read to its end would count twice; with it, one that matched early still counts in
  // full.
  done_ = before;
  return found;
}

void TagSearch::run() {
  shown_ = ask_pattern();
  pattern_ = prepare_tag_pattern(shown_);
  if (pattern_.empty()) return;
  // The box shows the folded text with its "**" left in, while pattern_ holds the literal star
  // mark in its place.
  shown_ = viewer::prepare_pattern(shown_);
  host::TagBuffer tag{};
  for (bool more = h_.host_first_tagged(tag); more; more = h_.host_next_tagged(tag))
    total_ += host::parse_tag_record(tag).size;
  for (bool more = h_.host_first_tagged(tag); more; more = h_.host_next_tagged(tag)) {
    host::TagFile file = host::parse_tag_record(tag);
    show_box(file.full_path);
    progress();
    h_.host_idle();
    FileSearch found = search_file(file.full_path);
    done_ += file.size;
    // A key that arrives during the file's last block also ends the walk before the untag below,
    // so this file keeps its tag even without a match. Reading the key takes it off the queue.
    if (found == FileSearch::STOPPED || h_.host_key_waiting()) {
      h_.host_read_key();
      break;
    }
    if (found == FileSearch::CANCELLED) break;
    if (found == FileSearch::NOT_FOUND) h_.host_untag_current();
    // Not read is not "no match": the file stays tagged, and the user is told.
    if (found == FileSearch::UNREADABLE) {
      std::string name = file.name + (file.ext.empty() ? "" : "." + file.ext);
      zip::show_message_box(h_, link_.config(), std::string(UNREADABLE) + name, true, HELP_TOPIC);
      zip::clear_command_lines(h_);
    }
  }
}

}  // namespace

uint16_t run_tag_search(lib::ModuleLink& link) {
  TagSearch(link).run();
  link.host().host_refresh_files();
  return lib::RESULT_RETURN;
}

}  // namespace vxr::tools
