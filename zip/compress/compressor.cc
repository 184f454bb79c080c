/*
 * Runs one compression from the front end's tables to the result word: run() has start() turn the
 * tables into writer settings, draws the box, opens the archive, walks the tagged files twice and
 * has the writer finish. The first walk offers the files to the writer for selection, the second
 * has it write them. The writer calls back through hooks for status, progress, cancelling and
 * floppy changes, so the state these need lives in the Compressor. Once the box is drawn, each way
 * out passes through end(), which restores the screen and maps the code.
 */
#include "zip/compress/compressor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "lib/interface_block.h"
#include "lib/script_image.h"
#include "platform/dos/dos.h"
#include "zip/compress/archive_writer.h"
#include "zip/compress/compress_codes.h"
#include "zip/compress/spanned_disk.h"
#include "zip/engine/zip_crypt.h"
#include "zip/front/compress_handoff.h"
#include "zip/front/compress_options.h"
#include "zip/front/archive_name.h"
#include "zip/front/drive_probe.h"
#include "zip/front/message_box.h"

namespace vxr::zip {

namespace {

constexpr uint8_t BOX_TOP = 9, BOX_LEFT = 3, BOX_BOTTOM = 13, BOX_RIGHT = 78;
// The archive name stands on row 10 and the status on row 11, both inside the box that spans rows
// 9 to 13.
constexpr uint8_t STATUS_ROW = 11;
constexpr size_t SHOWN_NAME = 60;

// No option byte is refused: a value outside the three cases gets the normal level.
deflate::DeflateLevel level_of(uint8_t speed) {
  switch (speed) {
    case SPEED_SMALLEST: return deflate::DeflateLevel::MAXIMUM;
    case SPEED_FAST: return deflate::DeflateLevel::FAST;
    case SPEED_FASTER: return deflate::DeflateLevel::SUPER_FAST;
    default: return deflate::DeflateLevel::NORMAL;
  }
}

// A byte that is neither update nor freshen means add.
AddMethod method_of(uint8_t m) {
  return m == METHOD_UPDATE ? AddMethod::UPDATE : m == METHOD_FRESHEN ? AddMethod::FRESHEN : AddMethod::ADD;
}

// One tagged file from the host's buffer: its path and find data.
struct Tagged {
  std::string path;
  FoundFile found;
};

// The buffer holds the path, a NUL and then the host's file record. When fewer than
// TAG_FILE_RECORD_SIZE bytes follow the NUL, the path comes back with default find data, so
// nothing is read past the buffer.
Tagged tagged_of(const host::TagBuffer& b) {
  Tagged t;
  auto nul = std::find(b.begin(), b.end(), uint8_t(0));
  t.path.assign(b.begin(), nul);
  const uint8_t* rec = nul == b.end() ? b.data() : &*nul + 1;
  size_t room = size_t(b.end() - (nul == b.end() ? b.begin() : nul + 1));
  if (room < host::TAG_FILE_RECORD_SIZE) return t;
  std::string name(reinterpret_cast<const char*>(rec + host::TAG_NAME), 8);
  std::string ext(reinterpret_cast<const char*>(rec + host::TAG_EXTENSION), 3);
  // Both fields are padded with blanks. For an all-blank field find_last_not_of gives npos, and
  // npos + 1 wraps to 0, so erase empties the string; an empty extension then gets no dot.
  name.erase(name.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  t.found.name = ext.empty() ? name : name + "." + ext;
  t.found.date = get16(rec + host::TAG_DATE);
  t.found.time = get16(rec + host::TAG_TIME);
  // The high word comes first: words 0001h and 86A0h make 186A0h, a file of 100000 bytes.
  t.found.size = (uint32_t(get16(rec + host::TAG_SIZE)) << 16) | get16(rec + host::TAG_SIZE + 2);
  t.found.attribute = rec[host::TAG_ATTRIBUTE];
  return t;
}

// One object serves one run, as the cancel flag, the progress count and the last status text are
// not reset. The writer's hooks hold its address, so it must outlive the writer, which is a local
// of run().
class Compressor {
 public:
  explicit Compressor(lib::ModuleLink& link) : link_(link), h_(link.host()), d_(*link.dos()) {}
  uint16_t run();

 private:
  int start(WriterSettings& s);
  int pass_one(ArchiveWriter& w);
  int pass_two(ArchiveWriter& w);
  // The tagged files in the host's order, with the look-ahead that keeps
  // them in name order and drops the older of two that share a stored name:
  // calls f(tagged, tag number) for each file that stays; a code stops it.
  template <class F>
  int each_tagged(F&& f);
  bool cancel_check();
  void progress(uint32_t bytes);
  void draw_box();
  void status(std::string_view label, std::string_view name = {});
  uint16_t end(int code, ArchiveWriter* w);
  int prompt_next_disk(uint32_t own_share, std::string& path);
  bool ask_new_name(std::string& path);
  bool message(std::string_view text) { return show_message_box(h_, link_.config(), text, false); }

  lib::ModuleLink& link_;
  host::HostServices& h_;
  dos::Dos& d_;
  std::string archive_;
  // 1 is A, 2 is B; 0 stands for a path that has no drive letter.
  uint8_t drive_ = 0;
  bool t_spanned_ = false;
  bool confirm_spanned();
  bool disk_box(const std::string& first_line);
  bool next_volume(unsigned n);
  // Set by start() and then left alone: both passes must build the same stored names, or they
  // would not agree on which duplicate stays.
  uint8_t path_mode_ = PATHS_FULL, prefix_ = 0;
  bool cancelled_ = false;
  host::ProgressRecord progress_{};
  std::string status_shown_;
};

// The high byte of a key is its scan code, and 01h is Esc. Other keys are read and dropped. Once
// set, the flag stays set, so later calls go on reporting the cancel even though the key itself is
// gone.
bool Compressor::cancel_check() {
  h_.host_idle();
  if (h_.host_key_waiting() && (h_.host_read_key() >> 8) == 0x01) cancelled_ = true;
  return cancelled_;
}

void Compressor::progress(uint32_t bytes) {
  --progress_.byte9;
  progress_.done += bytes;
  h_.host_query_show_progress(progress_);
}

void Compressor::draw_box() {
  h_.host_hide_cursor();
  h_.host_draw_box(BOX_TOP, BOX_LEFT, BOX_BOTTOM, BOX_RIGHT, 2, ' ', 0, 1);
  h_.host_goto(BOX_TOP + 1, BOX_LEFT + 2);
  h_.host_use_frame_color();
  h_.host_write_string("Zip file: ");
  h_.host_use_text_color();
  h_.host_write_string(shorten_path(archive_, 60));
}

// The status line changes only when its text does.
void Compressor::status(std::string_view label, std::string_view name) {
  std::string shown(name.substr(0, SHOWN_NAME));
  // Members are stored with "/" but shown the DOS way.
  std::replace(shown.begin(), shown.end(), '/', '\\');
  std::string text = std::string(label) + shown;
  if (text == status_shown_) return;
  status_shown_ = text;
  h_.host_goto(STATUS_ROW, BOX_LEFT + 2);
  h_.host_use_text_color();
  h_.host_write_string_n(text, uint16_t(BOX_RIGHT - BOX_LEFT - 3));
}

// A file is held back until a greater stored name or the end of the list is met, because until
// then a newer file of the same name may replace it. Without paths, C:\A\X.TXT (number 1) and
// C:\B\X.TXT (number 2) are both stored as X.TXT; if the second is newer, f gets it with number 2
// and number 1 is not passed on.
template <class F>
int Compressor::each_tagged(F&& f) {
  host::TagBuffer buf{};
  if (!h_.host_first_tagged(buf)) return CC_OK;
  uint16_t number = 1;
  Tagged cur = tagged_of(buf);
  uint16_t cur_number = number;
  for (;;) {
    std::optional<Tagged> next;
    uint16_t next_number = 0;
    while (h_.host_next_tagged(buf)) {
      Tagged t = tagged_of(buf);
      // Files that get dropped are counted too, so the number is the file's place in the host's
      // list and not its place among those that stay.
      next_number = ++number;
      std::string a = stored_name(cur.path, path_mode_, prefix_), b = stored_name(t.path, path_mode_, prefix_);
      int order = compare_stored_names(a, b);
      // Only neighbours are compared, so duplicates are found only in a list sorted by stored
      // name. A smaller name after a greater one therefore ends the walk instead of being merged
      // wrongly.
      if (order > 0) return CC_INTERNAL_1;
      if (order < 0) {
        next = t;
        break;
      }
      // The same stored name twice: the newer file stays.
      if (t.found.when() > cur.found.when()) cur = t, cur_number = next_number;
    }
    if (int rc = f(cur, cur_number)) return rc;
    if (!next) return CC_OK;
    cur = *next;
    cur_number = next_number;
  }
}

int Compressor::pass_one(ArchiveWriter& w) {
  status("checking:");
  h_.host_work_begin();
  int rc = each_tagged([&](const Tagged& t, uint16_t tag) {
    int r = w.select_tagged_file(stored_name(t.path, path_mode_, prefix_), t.found, tag);
    // Only a negative result or lack of memory ends the pass; with other results the walk goes on
    // to the next file.
    if (r < 0 || r == CC_NO_MEMORY) return r;
    return cancel_check() ? int(CC_CANCELLED) : int(CC_OK);
  });
  // Reached after a failure or a cancel as well, since the code is held in rc, so the begin above
  // always gets its end.
  h_.host_work_end();
  return rc;
}

int Compressor::pass_two(ArchiveWriter& w) {
  // The sum is 64 bits wide but the host's record takes 32. Two files of 3,000,000,000 bytes would
  // wrap, so the total stops at 4,294,967,295.
  progress_.total = uint32_t(std::min<uint64_t>(w.selected_bytes(), 0xFFFFFFFFu));
  return each_tagged([&](const Tagged& t, uint16_t tag) { return w.write_members_up_to(t.path, tag); });
}

// Fills the settings and the members the later steps use. CC_CANCELLED here means that no archive
// was named; run() then leaves without drawing or showing anything. The other codes are shown by
// end().
int Compressor::start(WriterSettings& s) {
  lib::ModuleTables& t = link_.tables();
  // Read before the wipe below, after which the table has no password left to give.
  Handoff handoff = read_handoff(t.table1);
  // The password is ours now: no copy of it stays in the tables the host keeps.
  wipe_handoff_password(t.table1);
  archive_ = handoff.path;
  if (archive_.empty()) return CC_CANCELLED;
  // A path that does not fit is refused whole: a shorter one names another file.
  if (archive_.size() > ARCHIVE_PATH_MAX) return CC_PATH_TOO_LONG;
  // An empty password counts as none, and a password given while encryption is off is not passed
  // to the writer.
  if (t.table3[ZOPT_ENCRYPTION] && handoff.password && !handoff.password->empty()) s.password = *handoff.password;
  if (handoff.password) wipe_secret(*handoff.password);
  // A new archive in the root of a removable drive, not spanned, is written
  // a whole archive per floppy (whether it is new, the writer knows).
  drive_ = archive_.size() > 1 && archive_[1] == ':' ? uint8_t((archive_[0] & 0xDF) - 'A' + 1) : 0;
  bool removable = drive_ && drive_is_removable(d_, drive_);
  // The search starts behind "A:\": "A:\X.ZIP" is in the root, while "A:\D\X.ZIP" has another "\"
  // at index 4 and is not.
  bool root = archive_.size() > 3 && archive_.find('\\', 3) == std::string::npos;
  // The two flags exclude each other and both need a removable drive, so a spanned choice on a
  // fixed disk sets neither.
  s.segmented = removable && root && t.table3[ZOPT_VOLUME] != VOLUME_SPANNED;
  s.spanned = removable && t.table3[ZOPT_VOLUME] == VOLUME_SPANNED;
  s.drive = drive_;
  if (s.spanned && !root) {
    // The wipe empties the root: a spanned archive lives there, whatever
    // directory was named.
    size_t cut = archive_.find_last_of('\\');
    // "B:\D\X.ZIP" becomes "B:\X.ZIP". The box and the writer both get the path after this change.
    archive_ = archive_.substr(0, 2) + "\\" + archive_.substr(cut == std::string::npos ? 2 : cut + 1);
  }
  path_mode_ = t.table3[ZOPT_PATHS];
  prefix_ = t.table3[ZOPT_RELATIVE];
  s.level = level_of(t.table3[ZOPT_SPEED]);
  s.method = method_of(t.table3[ZOPT_METHOD]);

  // The host's work directory goes first, then the configured one, and the program's own directory
  // when the result is empty.
  std::string dir = h_.host_query_work_directory().value_or(std::string(link_.config().work_directory()));
  if (dir.empty()) dir = std::string(link_.config().program_directory());
  s.work_file = dir + (dir.ends_with('\\') ? "" : "\\") + std::string(WORK_FILE_NAME);

  if (t.table3[ZOPT_SELF_EXTRACTING]) {
    std::string prog(link_.config().program_directory());
    s.self_extractor = prog + (prog.ends_with('\\') ? "" : "\\") + std::string(SELF_EXTRACTOR_FILE);
    // Opened only to see that it can be, so that a missing extractor stops the run before the
    // archive is touched.
    auto h = d_.open(s.self_extractor, dos::OPEN_READ);
    if (!h.ok()) return CC_SFX_OPEN;
    d_.close(h.value);
  }
  return CC_OK;
}

// Callers pass the writer only while there is something to abandon: not before the archive is
// opened, nor after the writer has finished or been abandoned. Lack of memory has its own result
// word; other failures are told to the user here and return like a success.
uint16_t Compressor::end(int code, ArchiveWriter* w) {
  if (code != CC_OK && w) w->abandon();
  std::string_view text = code == CC_OK ? std::string_view() : compress_message(code);
  if (!text.empty()) show_message_box(h_, link_.config(), text, false);
  h_.host_box(host::BOX_SET_ZONES, {});
  clear_command_lines(h_);
  h_.host_show_cursor();
  return code == CC_NO_MEMORY ? lib::RESULT_NO_MEMORY : lib::RESULT_RETURN;
}

uint16_t Compressor::run() {
  WriterSettings s;
  int rc = start(s);
  if (rc == CC_CANCELLED) return lib::RESULT_RETURN;  // nothing to compress into
  draw_box();
  if (rc) return end(rc, nullptr);

  WriterHooks hooks;
  hooks.compressing = [this](std::string_view n) { status("compressing: ", n); };
  hooks.copying = [this](std::string_view n) { status("copying: ", n); };
  hooks.progress = [this](uint32_t n) { progress(n); };
  hooks.cancelled = [this] { return cancel_check(); };
  hooks.too_small = [this] {
    return message("Error: Drive size too small, file must be skipped") ? int(DISK_SKIP) : int(DISK_CANCELLED);
  };
  hooks.next_disk = [this](uint32_t own, std::string& path) { return prompt_next_disk(own, path); };
  hooks.disk_done = [this](const std::string& path) { h_.host_file_changed(path); };
  hooks.next_volume = [this](unsigned n) { return next_volume(n); };
  // Kept aside because the settings are moved into the writer on the next line and must not be
  // read afterwards.
  t_spanned_ = s.spanned;
  ArchiveWriter w(d_, std::move(s), std::move(hooks));
  if (t_spanned_) {
    // Asked first: the floppy is wiped.
    if (!confirm_spanned()) return end(CC_CANCELLED, nullptr);
    draw_box();
    // Must come before the archive is opened, as it empties the FATs and the root directory.
    // Volume 0 is the disk labelled 001.
    if (prepare_spanned_volume(d_, drive_, 0)) return end(CC_CANNOT_OPEN, nullptr);
  }
  rc = w.open_target_archive(archive_);
  if (rc) return end(rc, &w);
  if ((rc = pass_one(w))) return end(rc, &w);
  if (w.selected_count() == 0) {
    // Abandoned here, so end() below gets no writer and does not do it again.
    w.abandon();
    status(NOTHING_TO_DO);
    for (;;) {
      if (h_.host_key_waiting()) {
        // The key is taken out, so it does not reach the host as a command once the run is over.
        h_.host_read_key();
        break;
      }
      if (h_.host_mouse_position().bx & 3) {
        h_.host_wait_button_release();
        break;
      }
      h_.host_idle();
    }
    return end(CC_OK, nullptr);
  }
  if ((rc = pass_two(w))) return end(rc, &w);
  if ((rc = w.finish_archive())) return end(rc, &w);
  // The host hears of the archive only after finish_archive() has succeeded.
  h_.host_file_changed(archive_);
  return end(CC_OK, nullptr);
}

bool Compressor::confirm_spanned() { return disk_box("Proceed with spanned ZIP on disk number 001"); }

// The box that asks for a floppy before it is wiped: true on Enter, false on Esc.
bool Compressor::disk_box(const std::string& first_line) {
  lib::ScriptBuilder b;
  b.label("box").go(1, 0xFD).key_color().text(first_line);
  b.go(1, 0xFE).text("Caution: All data on disk will be replaced.");
  b.go(52, 0xFF).key_color().text("Ok").label_color().text("  ").key_color().text("ESC").label_color().text(" cancel");
  b.end();
  // The columns follow the text above: "Ok" and two blanks fill 52 to 55, "ESC cancel" fills 56 to
  // 65. The codes are those of Enter and Esc, so a zone answers like its key. Change the text and
  // the zones must move with it.
  b.label("zones").zones({{2, 52, 55, 0x1C0D}, {2, 56, 65, 0x011B}});
  lib::ScriptImage img = b.build();
  for (;;) {
    clear_command_lines(h_);
    h_.host_box(host::BOX_SET_ZONES, {img.at("zones"), 0});
    h_.host_box(host::BOX_DRAW_SCRIPT, {img.at("box"), 0});
    uint16_t k = wait_box_key(h_);
    if (is_help_key(k)) {
      show_compress_help(h_, link_.config());
      // Help has used the screen, so the next round draws zones and box anew.
      continue;
    }
    if (is_enter_key(k) || is_escape_key(k)) {
      h_.host_box(host::BOX_SET_ZONES, {});
      clear_command_lines(h_);
      return is_enter_key(k);
    }
  }
}

// The floppy of volume n: asked for, probed until it is usable, wiped and
// labelled. False ends the run quietly.
bool Compressor::next_volume(unsigned n) {
  char number[8];
  // Volumes count from 0 but are shown from 1: n = 1 asks for "002", the same number
  // spanned_label() writes on the disk. The remainder keeps it to three digits.
  std::snprintf(number, sizeof number, "%03u", (n + 1) % 1000);
  if (!disk_box(std::string("Insert spanned ZIP disk number ") + number)) return false;
  for (;;) {
    // Probed again after each message, so a wrong floppy can be changed as often as needed; only a
    // usable one reaches the wipe.
    uint8_t bits = probe_drive(h_, d_, drive_);
    std::string_view why = (bits & (PROBE_INVALID | PROBE_NOT_READY)) ? "Drive not ready or disk is invalid. Insert another disk"
                           : (bits & (PROBE_UNREADABLE | PROBE_UNFORMATTED)) ? "Disk is unreadable. Insert another disk"
                                                                            : "";
    if (why.empty()) break;
    if (!message(why)) return false;
  }
  clear_command_lines(h_);
  return prepare_spanned_volume(d_, drive_, n) == 0;
}

// Another name for the archive on this floppy: "Compress all tagged files",
// checked as the front end checks it.
bool Compressor::ask_new_name(std::string& path) {
  lib::ScriptBuilder b;
  b.label("prompt").go(1, 0xFD).label_color().text("Compress all tagged files");
  b.go(1, 0xFF).label_color().text("Enter Zip file name");
  b.go(41, 0xFF).key_color().text("\x18").label_color().text(" history  ");
  b.key_color().text("Ok").label_color().text("  ").key_color().text("F1").label_color().text(" help  ");
  b.key_color().text("ESC").label_color().text(" cancel");
  b.go(1, 0xFE).label_color().text("to:").go(5, 0xFE).end();
  // Again laid out under the text: the arrow and " history  " are 11 columns, 41 to 51, followed
  // by Ok, F1 and ESC. The last three codes are those of Enter, F1 and Esc.
  b.label("zones").zones({{2, 41, 51, 0xF002}, {2, 52, 55, 0x1C0D}, {2, 56, 64, 0x3B00}, {2, 65, 74, 0x011B}});
  lib::ScriptImage img = b.build();
  for (;;) {
    std::array<char, 256> typed{};
    clear_command_lines(h_);
    h_.host_show_cursor();
    host::LineInputParams p;
    p.answer = typed;
    p.history_list = "zf";
    p.prompt = img.at("prompt");
    p.zones = img.at("zones");
    p.max_length = ARCHIVE_PATH_MAX;
    uint16_t k = h_.host_line_input(p);
    if (is_help_key(k)) {
      show_compress_help(h_, link_.config());
      continue;
    }
    // Enter on an empty line counts as giving up. The caller's path changes only on the way out
    // with true.
    if (!is_enter_key(k) || !typed[0]) return false;
    ArchiveName n = resolve_archive_name(d_, typed.data());
    std::string_view why = n.message == NAME_MISSING ? "Error: Zip file name must be specified"
                           : n.message == NAME_BAD_PATH ? "Error: Invalid file path"
                           : n.message == NAME_IS_DIRECTORY ? "Error: Name specifies a directory"
                           : "";
    if (!why.empty()) {
      if (!message(why)) return false;
      continue;
    }
    if (d_.get_attributes(n.path).ok()) {
      if (!message("Error: File must be a new file")) return false;
      continue;
    }
    path = n.path;
    return true;
  }
}

// Finds a floppy with room for own bytes on which path can be created. DISK_READY may come with a
// changed path; DISK_SKIP gives up this file only.
int Compressor::prompt_next_disk(uint32_t own, std::string& path) {
  d_.disk_reset();
  clear_command_lines(h_);
  h_.host_goto(uint8_t(h_.host_get_screen_size().rows - 2), 1);
  h_.host_use_frame_color();
  h_.host_write_string("Zip file: ");
  h_.host_use_text_color();
  h_.host_write_string(shorten_path(path, 60));
  if (!message("Error: Disk full. Insert next disk")) return DISK_CANCELLED;
  for (;;) {
    uint8_t bits = probe_drive(h_, d_, drive_);
    std::string_view why = (bits & PROBE_INVALID)       ? "Error: Drive or media is invalid, insert another one"
                           : (bits & PROBE_NOT_READY)   ? "Error: Drive is not ready"
                           : (bits & PROBE_UNFORMATTED) ? "Error: Media is not formatted, insert another one"
                           : (bits & PROBE_UNREADABLE)  ? "Error: Media cannot be read, insert another one"
                                                        : "";
    if (!why.empty()) {
      if (!message(why)) return DISK_CANCELLED;
      continue;
    }
    auto f = d_.disk_free(drive_);
    // DOS reports FFFFh sectors per cluster for an invalid drive; multiplying it would give a size
    // that means nothing.
    if (!f.ok() || f.value.sectors_per_cluster == 0xFFFF) return DISK_UNKNOWN;
    // Widened before multiplying: 128 sectors of 512 bytes and 65535 clusters make 4,294,901,760,
    // too much for a signed 32-bit int.
    uint64_t cluster = uint64_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector;
    uint64_t free = cluster * f.value.free_clusters, total = cluster * f.value.total_clusters;
    if (free < own) {
      // Tells a full disk from a small one. For 500,000 bytes, a disk of 730,112 with 300,000 free
      // is worth swapping for an emptier one, but one of 362,496 could not hold them even when
      // empty.
      if (total > own) {
        if (!message("Error: Not enough drive space, insert another one")) return DISK_CANCELLED;
        continue;
      }
      return message("Error: Drive size too small, file must be skipped") ? DISK_SKIP : DISK_CANCELLED;
    }
    if (d_.get_attributes(path).ok()) {
      if (!message("Error: File must be a new file")) return DISK_CANCELLED;
      // ask_new_name() accepts only a name that does not exist yet and hands it back through path.
      return ask_new_name(path) ? DISK_READY : DISK_CANCELLED;
    }
    // A test write: two bytes written and read back.
    bool wrote = false;
    // The probe file is closed and removed whether or not the bytes came back, so the archive's
    // name is free again for the writer.
    if (auto h = d_.create_new(path, 0, dos::NewFile::ORDINARY); h.ok()) {
      char back[2] = {};
      wrote = d_.write(h.value, "PK", 2).value == 2 && d_.seek(h.value, 0, dos::SEEK_FROM_START).ok() &&
              d_.read(h.value, back, 2).value == 2 && back[0] == 'P' && back[1] == 'K';
      d_.close(h.value);
      d_.remove(path);
    }
    if (wrote) return DISK_READY;
    if (!message("Error: Cannot write to media, insert another one")) return DISK_CANCELLED;
  }
}

}  // namespace

// Relative mode cuts the prefix and the "\" behind it: with prefix 7, "C:\WORK\SUB\FILE.TXT" loses
// "C:\WORK\" and gives "SUB/FILE.TXT". The cut is limited to the length, as substr throws beyond
// the end. An unknown mode is treated as full.
std::string stored_name(std::string_view full_path, uint8_t path_mode, uint8_t relative_prefix) {
  std::string_view p = full_path;
  if (path_mode == PATHS_NONE) {
    size_t cut = p.find_last_of("\\:");
    p = cut == std::string_view::npos ? p : p.substr(cut + 1);
  } else if (path_mode == PATHS_RELATIVE && relative_prefix) {
    p = p.substr(std::min<size_t>(p.size(), size_t(relative_prefix) + 1));
  } else {
    // Without the drive and the first "\".
    if (p.size() >= 2 && p[1] == ':') p.remove_prefix(2);
    if (!p.empty() && p[0] == '\\') p.remove_prefix(1);
  }
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

uint16_t run_compressor(lib::ModuleLink& link) { return Compressor(link).run(); }

}  // namespace vxr::zip
