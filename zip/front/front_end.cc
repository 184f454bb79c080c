/*
 * Runs the user's side of compressing or opening an archive and leaves the outcome in the module
 * tables. run_front_end reads the request from byte 15 of table 3 and lets a FrontEnd carry it
 * out; the compress path goes from the name prompt through the kind of the file to the options
 * dialog and, with encryption on, the password prompt. Only after the path and password are in
 * table 1 are the options written to table 3. The state that comes back then picks the next module
 * for table 2. A password is wiped from its buffer as soon as it has been handed over or the
 * prompt is cancelled.
 */
#include "zip/front/front_end.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "lib/command_line.h"
#include "lib/help_viewer.h"
#include "lib/script_image.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "zip/front/archive_kind.h"
#include "zip/front/archive_name.h"
#include "zip/front/compress_handoff.h"
#include "zip/front/compress_options.h"
#include "zip/front/drive_probe.h"
#include "zip/front/message_box.h"

namespace vxr::zip {

namespace {

using lib::ScriptBuilder;
using lib::ScriptImage;

constexpr std::string_view NAME_HISTORY = "zf";
// Leaves ample room in the 256-byte buffer that ask_archive_name passes along with it.
constexpr uint16_t NAME_LENGTH = 71;
constexpr std::string_view UNKNOWN_TYPE = "Unknown file type, cannot continue";
constexpr std::string_view PASSWORD_NO_ROOM = "Internal error; please report to customer support";
constexpr std::string_view ARC_LINE1 = "ARC files are not supported.  Existing ARC files can be converted using";
constexpr std::string_view ARC_LINE2 = "a conversion utility to the ZIP format; please use the ZIP format for new files.";

// The dialog box: its frame, where the option lines start, the value fields.
constexpr uint8_t BOX_TOP = 7, BOX_LEFT = 3, BOX_RIGHT = 78;
constexpr uint8_t LINE_COLUMN = 6, VALUE_COLUMN = 20, VALUE_WIDTH = 11;
// Rows FDh-FFh: the three command lines at the bottom.
constexpr uint8_t ROW_TOP_LINE = 0xFD, ROW_MIDDLE_LINE = 0xFE, ROW_BOTTOM_LINE = 0xFF;

bool is_help(uint16_t k) { return is_help_key(k); }
bool is_enter(uint16_t k) { return is_enter_key(k); }
bool is_escape(uint16_t k) { return is_escape_key(k); }

void buttons(ScriptBuilder& b, bool history, bool help_and_cancel) { command_buttons(b, history, help_and_cancel); }
void button_zones(ScriptBuilder& b, bool history, bool help_and_cancel) {
  command_button_zones(b, history, help_and_cancel);
}

// Holds references only, so the link must outlive it, and link.dos() must not be null because the
// constructor dereferences it. Nothing is remembered between calls; results travel through the
// tables and return values.
class FrontEnd {
 public:
  explicit FrontEnd(lib::ModuleLink& link) : link_(link), h_(link.host()), d_(*link.dos()) {}

  uint8_t compress();
  uint8_t open();
  void close_boxes();
  bool hand_over(std::string_view path, std::span<char> password);

 private:
  std::optional<std::string> ask_archive_name();
  bool ask_password(std::span<char> password);
  std::optional<CompressOptions> options_dialog(const std::string& path, CompressOptions o,
                                                std::span<char> password);
  // A line input on the command lines: the ending key.
  uint16_t line_input(const ScriptImage& img, std::span<char> answer, uint16_t max, std::string_view history,
                      bool secret);
  // A message with "ok": true for Enter, false for Esc.
  bool message(std::string_view text, bool error_label);
  void arc_refusal();
  // A key, or the key of a clicked zone of the bottom line.
  uint16_t wait_key();
  void help();
  void clear_command_lines();

  lib::ModuleLink& link_;
  host::HostServices& h_;
  dos::Dos& d_;
};

void FrontEnd::clear_command_lines() { zip::clear_command_lines(h_); }
uint16_t FrontEnd::wait_key() { return wait_box_key(h_); }
void FrontEnd::help() { show_compress_help(h_, link_.config()); }

uint16_t FrontEnd::line_input(const ScriptImage& img, std::span<char> answer, uint16_t max,
                              std::string_view history, bool secret) {
  return command_line_input(h_, img, answer, max, history, secret);
}

bool FrontEnd::message(std::string_view text, bool error_label) {
  return show_message_box(h_, link_.config(), text, error_label);
}

// Any key ends the notice, since the result of wait_key is not looked at. The zones are taken back
// before img, which holds their bytes, goes out of scope.
void FrontEnd::arc_refusal() {
  ScriptBuilder b;
  b.label("box").go(1, ROW_TOP_LINE).key_color().text(ARC_LINE1);
  b.go(1, ROW_MIDDLE_LINE).text(ARC_LINE2);
  buttons(b, false, false);
  b.end();
  button_zones(b, false, false);
  ScriptImage img = b.build();
  h_.host_hide_cursor();
  clear_command_lines();
  h_.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0});
  h_.host_box(host::BOX_DRAW_SCRIPT, {img.at("box"), 0});
  wait_key();
  h_.host_box(host::BOX_SET_ZONES, {});
}

std::optional<std::string> FrontEnd::ask_archive_name() {
  ScriptBuilder b;
  b.label("prompt").go(1, ROW_TOP_LINE).label_color().text("COMPRESS all tagged files");
  b.go(1, ROW_BOTTOM_LINE).label_color().text("Enter path and file name");
  buttons(b, true, true);
  // The text fills columns 1 to 4, so the script ends by moving to column 5, right behind it. This
  // line comes last for that reason.
  b.go(1, ROW_MIDDLE_LINE).label_color().text("to: ").go(5, ROW_MIDDLE_LINE).end();
  button_zones(b, true, true);
  ScriptImage img = b.build();
  // Declared outside the loop, so the same buffer goes back to the prompt after help or a refused
  // name.
  std::array<char, 256> typed{};
  for (;;) {
    uint16_t k = line_input(img, typed, NAME_LENGTH, NAME_HISTORY, false);
    if (is_help(k)) {
      help();
      continue;
    }
    // Any other ending key, Esc among them, gives up the whole compress run.
    if (!is_enter(k)) return std::nullopt;
    if (!typed[0]) continue;
    ArchiveName name = resolve_archive_name(d_, typed.data());
    if (name.ok()) return name.path;
    // Enter on the message asks for the name again; Esc there cancels.
    if (!message(name.message, true)) return std::nullopt;
  }
}

// Returns true only with a non-empty password in the buffer. That matters to hand_over, where an
// empty one would be stored as no password at all.
bool FrontEnd::ask_password(std::span<char> password) {
  ScriptBuilder b;
  b.label("prompt").go(1, ROW_BOTTOM_LINE).label_color().text("Enter password");
  buttons(b, false, true);
  b.go(1, ROW_MIDDLE_LINE).label_color().text("Password: ").go(11, ROW_MIDDLE_LINE).end();
  button_zones(b, false, true);
  ScriptImage img = b.build();
  for (;;) {
    // Each round starts from a cleared buffer, so nothing typed before help or an empty answer
    // stays in it.
    wipe_secret(password);
    // The caller's buffer has PASSWORD_MAX + 1 bytes, one more than the limit, which leaves room
    // for the NUL.
    uint16_t k = line_input(img, password, uint16_t(PASSWORD_MAX), {}, true);
    if (is_help(k)) {
      help();
      continue;
    }
    if (!is_enter(k)) {
      wipe_secret(password);
      return false;
    }
    if (password[0]) return true;
  }
}

std::optional<CompressOptions> FrontEnd::options_dialog(const std::string& path, CompressOptions o,
                                                        std::span<char> password) {
  // The title on one line with the path, or the self-extracting title with
  // the path on the line below it (both do not fit beside each other).
  std::string title = options_title(o, path);
  // This is 78 - 3 - 3 = 72 columns. "Zip file: " with a 60-character path takes 70 and fits; the
  // self-extracting title has 26 characters, so it splits once the shown path is longer than 46.
  size_t inner = size_t(BOX_RIGHT - BOX_LEFT - 3);
  bool split = title.size() > inner;
  // Volume is the last line, so leaving it out keeps the other row numbers equal to their
  // OptionLine values.
  int lines = o.volume_shown() ? LINE_COUNT : LINE_COUNT - 1;
  uint8_t first_row = uint8_t(BOX_TOP + (split ? 4 : 3));
  // With five lines and no split, the options take rows 10 to 14 and the frame closes on row 15.
  uint8_t bottom = uint8_t(first_row + lines);

  ScriptBuilder b;
  b.label("box").go(BOX_LEFT + 2, BOX_TOP + 1).label_color();
  if (split) {
    std::string head(o.self_extracting() ? "Self Extracting zip file: " : "Zip file: ");
    b.text(head).go(BOX_LEFT + 2, BOX_TOP + 2).key_color().text(shorten_path(path, 60));
  } else {
    // The first colon belongs to the title, not to the drive; + 2 takes in the colon and the blank
    // behind it.
    b.text(title.substr(0, title.find(':') + 2)).key_color().text(title.substr(title.find(':') + 2));
  }
  for (int l = 0; l < lines; ++l) {
    const OptionLineInfo& line = OPTION_LINES[size_t(l)];
    b.go(LINE_COLUMN, uint8_t(first_row + l)).label_color().hot(line.key).text(line.name.substr(1));
  }
  buttons(b, false, true);
  b.end();
  button_zones(b, false, true);
  b.label("fields");
  std::vector<lib::FieldSpec> fields;
  for (int l = 0; l < lines; ++l) fields.push_back({VALUE_COLUMN, uint8_t(first_row + l), VALUE_WIDTH});
  // The field table is a count, then column, row and width for each line.
  b.byte(uint8_t(fields.size()));
  for (const lib::FieldSpec& f : fields) b.byte(f.column).byte(f.row).byte(f.width);
  // Every value text, so the host writes each from the image.
  std::vector<std::string> values;
  for (int l = 0; l < lines; ++l) {
    b.label("value" + std::to_string(l)).cstring(std::string(VALUE_WIDTH, ' '));
    values.push_back("value" + std::to_string(l));
  }
  ScriptImage img = b.build();
  // A copy that can be written to: show_value replaces the texts in place. They keep their length,
  // so the offsets taken from img stay right.
  std::vector<uint8_t> bytes(img.bytes().begin(), img.bytes().end());

  auto show_value = [&](int l) {
    std::string v(option_value_text(o, OptionLine(l)));
    // Padding to the full 11 columns blanks what a longer text left behind, as when "(none)"
    // follows "(relative)". It also keeps the copy within the blanks reserved in the image, so the
    // NUL behind them survives.
    v.resize(VALUE_WIDTH, ' ');
    uint16_t at = img.offset_of(values[size_t(l)]);
    std::copy(v.begin(), v.end(), bytes.begin() + at);
    h_.host_use_text_color();
    // The host's fields count from 1, the lines from 0.
    h_.host_box(host::BOX_FIELD_TEXT, {{bytes, at}, uint8_t(l + 1)});
  };
  // Draws the whole dialog, command lines and click zones included, from the current choices in o.
  auto draw = [&] {
    h_.host_hide_cursor();
    h_.host_screen_begin();
    h_.host_draw_box(BOX_TOP, BOX_LEFT, bottom, BOX_RIGHT, 2, ' ', 0, 1);
    clear_command_lines();
    h_.host_box(host::BOX_SET_ZONES, {{bytes, img.offset_of("zones")}, 0});
    h_.host_box(host::BOX_DRAW_SCRIPT, {{bytes, img.offset_of("box")}, 0});
    h_.host_box(host::BOX_SET_FIELDS, {{bytes, img.offset_of("fields")}, 0});
    for (int l = 0; l < lines; ++l) show_value(l);
    h_.host_screen_end();
  };

  draw();
  for (;;) {
    uint16_t k = wait_key();
    if (is_help(k)) {
      help();
      continue;
    }
    if (is_escape(k)) return std::nullopt;
    if (is_enter(k)) {
      // The password is asked for last, once the choices are accepted. Cancelling it returns to
      // the dialog, not out of it.
      if (!o.encryption || ask_password(password)) return o;
      // The password prompt used the command lines, so the dialog is drawn anew; the choices made
      // so far are still in o.
      draw();
      continue;
    }
    // Only the low byte of the key is looked up, and only the line that changed is written again.
    std::optional<OptionLine> changed = options_key(o, h_.host_to_upper(uint8_t(k)));
    if (changed && int(*changed) < lines) show_value(int(*changed));
  }
}

uint8_t FrontEnd::compress() {
  lib::ModuleTables& t = link_.tables();
  std::optional<std::string> name = ask_archive_name();
  if (!name) {
    std::fill(t.table1.begin(), t.table1.end(), uint8_t(0));
    return ZSTATE_CANCELLED;
  }
  std::string path = *name;
  // The resolved path starts with its drive letter, so C gives 3.
  bool removable = drive_is_removable(d_, uint8_t(path[0] - 'A' + 1));

  KindResult kind = detect_archive_kind(d_, path, KindOpen::COMPRESS);
  ArchiveSituation situation = ArchiveSituation::NEW;
  // An existing file is judged by what detect_archive_kind finds, whatever its extension; the
  // extension counts only for a file that does not exist yet.
  if (kind.exists) {
    if (kind.kind == KIND_ZIP) {
      situation = ArchiveSituation::EXISTING;
    } else if (kind.kind == KIND_SPANNED) {
      situation = ArchiveSituation::EXISTING_SPANNED;
    } else {
      message(UNKNOWN_TYPE, false);
      return ZSTATE_CANCELLED;
    }
  } else {
    std::string ext = path_extension(path);
    if (ext == "ARC") {
      arc_refusal();
      return ZSTATE_CANCELLED;
    }
    if (ext == "EXE") situation = ArchiveSituation::SELF_EXTRACTING;
    if (ext.empty() && path.find('.', path.find_last_of('\\')) == std::string::npos &&
        path.size() + 4 < HANDOFF_TABLE1_SIZE)
      path += ".ZIP";
  }

  // Zero-filled and one byte longer than the longest password, because hand_over reads it up to
  // its NUL.
  std::array<char, PASSWORD_MAX + 1> password{};
  std::optional<CompressOptions> o =
      options_dialog(path, options_defaults(t.table3, situation, removable), password);
  if (!o) return ZSTATE_CANCELLED;
  // This comes before write_options, so a hand-over that fails leaves the remembered options in
  // table 3 as they were. A 32-character password fits behind a path of up to 222 characters: 222
  // + 1 + 32 + 1 = 256.
  if (!hand_over(path, o->encryption ? std::span<char>(password) : std::span<char>())) return ZSTATE_CANCELLED;
  write_options(t.table3, *o);
  return t.table3[ZOPT_STATE];
}

// The password is read up to its NUL, so a non-empty span must hold one; an empty span means no
// encryption. The buffer is cleared on failure too, and before the message, which waits for the
// user.
bool FrontEnd::hand_over(std::string_view path, std::span<char> password) {
  std::string_view secret = password.empty() ? std::string_view() : std::string_view(password.data());
  bool stored = write_handoff(link_.tables().table1, path, secret);
  // Table 1 holds it now (or never will): no other copy stays behind.
  wipe_secret(password);
  if (!stored) message(PASSWORD_NO_ROOM, false);
  return stored;
}

// Takes the path from table 1, where it must already stand, and leaves it there for the archive
// manager.
uint8_t FrontEnd::open() {
  const lib::ModuleTables& t = link_.tables();
  auto nul = std::find(t.table1.begin(), t.table1.end(), uint8_t(0));
  std::string path(t.table1.begin(), nul);
  // Whatever the file is, the archive manager says what it finds.
  detect_archive_kind(d_, path, KindOpen::OPEN);
  return ZSTATE_OPEN_FOUND;
}

void FrontEnd::close_boxes() {
  h_.host_box(host::BOX_SET_ZONES, {});
  clear_command_lines();
  h_.host_show_cursor();
}

}  // namespace

// The same hand-over for callers outside the dialog; their password buffer is wiped whether or not
// this succeeds.
bool hand_over_archive(lib::ModuleLink& link, std::string_view path, std::span<char> password) {
  return FrontEnd(link).hand_over(path, password);
}

uint16_t run_front_end(lib::ModuleLink& link) {
  lib::ModuleTables& t = link.tables();
  uint8_t asked = t.table3[ZOPT_STATE];
  // The request is taken out and replaced by "cancelled" before any dialog runs, and table 2 is
  // emptied, so neither shows an old outcome meanwhile.
  t.table3[ZOPT_STATE] = ZSTATE_CANCELLED;
  std::fill(t.table2.begin(), t.table2.end(), uint8_t(0));
  FrontEnd fe(link);
  uint8_t state = ZSTATE_CANCELLED;
  if (asked == ZSTATE_COMPRESS)
    state = fe.compress();
  else if (asked == ZSTATE_OPEN)
    state = fe.open();

  std::string_view next;
  if (state == ZSTATE_OPEN_FOUND) {
    // The open flow's own 96 goes out as 16; the two compress states pass through unchanged.
    state = ZSTATE_OPEN_ARCHIVE;
    next = MANAGER_MODULE;
  } else if (state == ZSTATE_COMPRESS_NO_PATHS || state == ZSTATE_COMPRESS_PATHS) {
    next = COMPRESSOR_MODULE;
  } else {
    // Whatever else comes back, including the result of an unknown request, ends as cancelled with
    // no next module.
    state = ZSTATE_CANCELLED;
  }
  t.table3[ZOPT_STATE] = state;
  // Table 2 was zeroed at the start, so the bytes behind the name are already NUL.
  std::copy(next.begin(), next.end(), t.table2.begin());
  fe.close_boxes();
  link.host().host_refresh_files();
  // The return value is the same for every outcome; the caller learns what happened from tables 2
  // and 3.
  return lib::RESULT_RETURN;
}

}  // namespace vxr::zip
