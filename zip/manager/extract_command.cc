/*
 * Extracts the current member or the tagged ones to files on disk. run_extract builds an
 * ExtractRun, whose run() fixes the order of members, asks for pattern, destination and password,
 * and then works through the list. extract_members turns each record into a target path,
 * one_member settles conflicts with what is already there, and extract_record_into hands the
 * member to the engine. The index next_ outlives a change of destination, so the run goes on at
 * the member that failed. The engine's memory is allocated before each pass and freed after it,
 * even when a trap has cut the pass short.
 */
#include "zip/manager/extract_command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "lib/number_text.h"
#include "lib/script_image.h"
#include "lib/wildcard_name.h"
#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "zip/manager/archive_prompts.h"
#include "zip/manager/list_sort.h"
#include "zip/manager/tagging.h"
#include "zip/manager/tree_text.h"
#include "zip/manager/window_layout.h"

namespace vxr::zip {

namespace {

// Find data.
constexpr size_t DTA_ATTRIBUTE = 0x15, DTA_TIME = 0x16, DTA_DATE = 0x18, DTA_FILE_SIZE = 0x1A, DTA_NAME = 0x1E;
constexpr uint16_t FIND_ATTRIBUTES = 0x16;  // hidden, system, directory
constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
// Backslash, colon and space are not in the set, so a typed pattern can name a file but not a path
// or a drive.
constexpr std::string_view PATTERN_PUNCTUATION = "!#$&'()-@`{}~^_*?.";

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16); }

// Disk space is used in whole clusters: with clusters of 4096 bytes, a size of 1 gives 4096, 5000
// gives 8192 and 0 stays 0. The sum is made in 64 bits and capped, so a size near 4 GB does not
// wrap to a small one. A cluster of 0 leaves the size alone.
uint32_t round_up(uint32_t size, uint32_t cluster) {
  if (!cluster) return size;
  uint64_t r = (uint64_t(size) + cluster - 1) / cluster * cluster;
  return r > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(r);
}

// Also cuts: a longer text is shortened to the width, which keeps the columns in line.
std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// Find-first of one path into a DTA of our own.
struct Found {
  bool found = false;
  uint16_t error = 0;
  uint8_t attribute = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name;
};
// DOS writes find data to the one current DTA, so the caller's is put back straight after the
// call, before any return; a search it has under way there is not overwritten. When nothing is
// found, error tells a missing file from a refused access.
Found find_one(dos::Dos& d, const std::string& path) {
  std::array<uint8_t, dos::DTA_SIZE> dta{};
  uint8_t* old = d.dta();
  d.set_dta(dta.data());
  dos::Status st = d.find_first(path, FIND_ATTRIBUTES);
  d.set_dta(old);
  Found f;
  f.error = st.error;
  if (!st.ok()) return f;
  f.found = true;
  f.attribute = dta[DTA_ATTRIBUTE];
  f.time = get16(dta.data() + DTA_TIME);
  f.date = get16(dta.data() + DTA_DATE);
  f.size = get32(dta.data() + DTA_FILE_SIZE);
  const char* n = reinterpret_cast<const char*>(dta.data() + DTA_NAME);
  // The name field holds 8.3 characters and a terminator, 13 bytes; the limit keeps the read
  // inside it even without the terminator.
  f.name.assign(n, strnlen(n, 13));
  return f;
}

// An existing file's line as the file window shows a member's.
std::string found_line(const Found& f, char separator, uint8_t international) {
  size_t dot = f.name.find('.');
  std::string base = f.name.substr(0, dot), ext = dot == std::string::npos ? "" : f.name.substr(dot + 1);
  std::string s = padded(base, 8) + separator + padded(ext, 3) + ' ';
  char field[9];
  std::fill(field, field + 9, ' ');
  lib::format_size8(f.size, std::span<char>(field, 9), 1, international & 0x04 ? '.' : ',');
  s.append(field + 1, 8);
  s += ' ';
  s += f.attribute & 0x01 ? 'r' : separator;
  s += f.attribute & 0x20 ? 'a' : separator;
  s += f.attribute & 0x04 ? 's' : separator;
  s += f.attribute & 0x02 ? 'h' : separator;
  s += lib::format_dos_date(f.date, international);
  s += lib::format_dos_time(f.time, international);
  return s;
}

// A path part DOS would take for a device, or one that climbs out.
bool part_refused(std::string_view path) {
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('\\', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == ".." || part == ".") return true;
    // Empty parts, as from a leading or doubled backslash, are passed over. The device test is
    // made on each part, directories too, since a DOS device name is taken for the device wherever
    // it stands.
    if (!part.empty() && dos::device_of(part) != dos::Device::NONE) return true;
    at = end + 1;
  }
  return false;
}

// The command's run: the extract state of one command.
class ExtractRun {
 public:
  ExtractRun(CommandContext& c, ExtractKind kind)
      : c_(c), kind_(kind), tagged_(kind != ExtractKind::CURRENT), with_paths_(kind == ExtractKind::TAGGED_WITH_PATHS),
        rows_(c.lines) {}

  void run();

 private:
  enum class Answer : uint8_t { YES, NO, CANCEL };

  bool ask_details();
  bool ask_pattern();
  bool ask_paths_question();
  Answer yes_no(std::string_view question, std::string_view line1, std::string_view line2);
  void show_prompt_lines(std::string_view first, std::string_view last = {});
  void extract_members();
  bool extract_one(uint16_t record, const std::string& target_dir, const std::string& target);
  uint16_t one_member(uint16_t record, const std::string& target_dir, const std::string& target);
  uint16_t check_space(uint32_t new_size, uint32_t old_size) const;
  uint16_t make_target_directory(const std::string& dir);
  uint16_t write_member(uint16_t record, uint16_t handle);
  char failed_member_choice();
  void send_progress() { c_.host.host_query_show_progress(progress_); }
  bool critical_cancelled() const { return c_.link.critical_errors && c_.link.critical_errors->cancel_flag; }

  CommandContext& c_;
  ExtractKind kind_;
  bool tagged_, with_paths_;
  uint8_t rows_;
  std::string pattern_, destination_;
  DestinationPrompt* prompt_ = nullptr;
  // How many leading characters of a source path are not recreated at the destination: the branch
  // root's length for partial paths, 0 for full ones.
  uint16_t path_offset_ = 0;
  // replace_all_ and the path choice are kept when the run goes on with a new destination.
  // free_known_ says whether the two numbers below have been read from the disk.
  bool partial_paths_ = false, replace_all_ = false, new_destination_ = false, free_known_ = false;
  uint32_t free_space_ = 0, cluster_ = 0;
  host::ProgressRecord progress_;
  std::vector<uint16_t> members_;  // the records to extract, in the order of the run
  size_t next_ = 0;                // the member the run is at
  bool ended_ = false;
  bool show_status_again_ = false;  // a question covered the status lines
};

void ExtractRun::show_prompt_lines(std::string_view first, std::string_view last) {
  clear_message_lines(c_.host, rows_);
  write_message_line(c_.host, uint8_t(rows_ - 2), 1, first);
  if (!last.empty()) write_message_line(c_.host, rows_, 1, last);
}

bool ExtractRun::ask_pattern() {
  std::string name = c_.current_record() ? dotted_name(c_.tree, c_.current_record()) : "";
  std::string first, defaults;
  uint8_t col;
  if (kind_ == ExtractKind::CURRENT) {
    first = "EXTRACT file: " + name + " as ";
    // Text starts in column 1, so the input field begins right behind it: for README.TXT the
    // prompt has 28 characters and the field starts in column 29.
    col = uint8_t(first.size() + 1);
    defaults = name;
  } else if (kind_ == ExtractKind::TAGGED) {
    first = "EXTRACT tagged files as ";
    col = 29;
    defaults = "*.*";
  } else {
    first = "Duplicate paths and EXTRACT tagged files as ";
    col = 49;
    defaults = "*.*";
  }
  // After a refusal the loop comes back with the refused text in the buffer and this flag set, so
  // the user can correct it and need not type it again.
  bool refused = false;
  std::string text;
  for (;;) {
    show_prompt_lines(first, "Enter the name pattern of the extracted files");
    std::array<char, PATTERN_MAX + 1> buffer{};
    std::copy_n(text.begin(), std::min(text.size(), PATTERN_MAX), buffer.begin());
    c_.host.host_use_text_color();
    c_.host.host_goto(uint8_t(rows_ - 2), col);
    auto filter = [this]() -> std::optional<uint16_t> {
      for (;;) {
        uint16_t k = c_.keys.get_key();
        uint8_t ch = uint8_t(k & 0xFF);
        // Codes below 20h and 7Fh go through untouched, as the editor needs them. Small letters
        // become capitals with the scan code in the high byte kept, and a key outside the set is
        // dropped without a beep.
        if (ch < 0x20 || ch == 0x7F) return k;  // editing keys, Enter, Esc
        if (ch >= 'a' && ch <= 'z') return uint16_t((k & 0xFF00) | (ch - 32));
        if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch >= 0x80 ||
            PATTERN_PUNCTUATION.find(char(ch)) != std::string_view::npos)
          return k;
      }
    };
    if (c_.editor.edit_line(buffer, PATTERN_MAX, PATTERN_MAX, PATTERN_HISTORY, filter, refused)) return false;
    text = buffer.data();
    // An empty line takes the default: the member's own name for a single file, *.* for tagged
    // ones, so that names stay as they are.
    std::string pattern = text.empty() ? defaults : text;
    if (!lib::check_wildcard_spec(pattern)) {  // true: refused
      pattern_ = pattern;
      c_.editor.history_add_edit_line();
      return true;
    }
    c_.box.show_message(MSG_INVALID_PATTERN);
    refused = true;
  }
}

bool ExtractRun::ask_paths_question() {
  for (;;) {
    clear_message_lines(c_.host, rows_);
    write_message_line(c_.host, rows_, 1, "Source: Paths are");
    write_message_line(c_.host, rows_, 9, "P", COLOR_HIGHLIGHT);
    write_message_line(c_.host, rows_, 22, partial_paths_ ? "(partial branch paths)" : "(full paths)          ",
                       COLOR_TEXT);
    uint16_t k = c_.keys.get_key_upper();
    if (k == bios::KW_ESC) return false;
    if (k == bios::KW_ENTER) return true;
    if ((k & 0xFF) == 'P') partial_paths_ = !partial_paths_;
    else c_.keys.error_beep();
  }
}

ExtractRun::Answer ExtractRun::yes_no(std::string_view question, std::string_view line1, std::string_view line2) {
  clear_message_lines(c_.host, rows_);
  if (!line1.empty()) write_message_line(c_.host, uint8_t(rows_ - 2), 15, line1, COLOR_TEXT);
  if (!line2.empty()) write_message_line(c_.host, uint8_t(rows_ - 1), 15, line2, COLOR_TEXT);
  std::string q(question);
  write_message_line(c_.host, rows_, 1, q + "  Yes  No");
  // The cursor is set on the Y of Yes: the question starts in column 1 and two blanks follow it,
  // hence its length plus 3.
  c_.host.host_goto(rows_, uint8_t(q.size() + 3));
  lib::YesNo a = c_.keys.ask_yes_no_default_no();
  return a == lib::YesNo::YES ? Answer::YES : a == lib::YesNo::NO ? Answer::NO : Answer::CANCEL;
}

bool ExtractRun::ask_details() {
  if (!ask_pattern()) return false;
  std::string host_dir;
  {
    uint8_t drive = c_.dos.current_drive();
    dos::Result<std::string> cwd = c_.dos.getcwd(0);
    host_dir = std::string(1, char('A' + drive)) + ":\\" + (cwd.ok() ? cwd.value : "");
  }
  DestinationPrompt prompt(c_.host, c_.dos, c_.keys, c_.editor, c_.command_line, host_dir, c_.link.critical_errors);
  // In a later pass the destination of this run is offered again; the first pass offers what the
  // last extract command left in the context.
  prompt.destination = destination_.empty() ? c_.destination : destination_;
  for (;;) {
    clear_message_lines(c_.host, rows_);
    write_message_line(c_.host, uint8_t(rows_ - 2), 1, "EXTRACT " + std::string(tagged_ ? "tagged files" : "file") +
                                                           " as " + pattern_);
    write_message_line(c_.host, uint8_t(rows_ - 1), 11, "to:");
    write_message_line(c_.host, rows_, 1, "F2 point");
    DestinationStatus st = prompt.ask_destination_path(uint8_t(rows_ - 1), 15, 64);
    if (st == DestinationStatus::CANCELLED) return false;
    if (st == DestinationStatus::UNUSABLE) {
      c_.box.show_message(MSG_INVALID_PATH);
      continue;
    }
    destination_ = prompt.destination;
    c_.destination = destination_;
    if (with_paths_) {
      if (c_.branch_root_length) {
        if (!ask_paths_question()) return false;
        path_offset_ = partial_paths_ ? c_.branch_root_length : 0;
      }
      if (destination_.size() > 3) {
        // Adds the destination to the measured source paths, less what is not recreated. For full
        // paths that is the drive and root, 3 characters: a destination of 6 and a measure of 60
        // give 6 + 60 - 3 = 63. A destination that is only a root skips the test.
        int length = int(destination_.size()) + measure_tagged_paths(c_.tree, c_.list.item_count) - path_offset_;
        if (path_offset_ == 0) length -= 3;
        if (length >= int(COMBINED_PATH_LIMIT)) {
          c_.keys.error_beep();
          show_prompt_lines("The combined paths would be too long and unusable.");
          if (c_.keys.get_key() == bios::KW_ESC) return false;
          continue;
        }
      }
    }
    break;
  }
  // Asked once for the run. A directory just created holds nothing to replace, and a single file
  // gets its own question in one_member, so in both cases the general question is left out.
  if (!new_destination_) {
    if (prompt.created_path || !tagged_) {
      replace_all_ = false;
    } else {
      Answer a = yes_no("Automatically replace existing files?", {}, {});
      if (a == Answer::CANCEL) return false;
      replace_all_ = a == Answer::YES;
    }
  }
  bool encrypted = tagged_ ? tagged_summary(c_.tree, c_.list.item_count).any_encrypted
                           : (c_.tree.word(c_.tree.word(c_.current_record(), AF_MEMBER), MR_FLAGS) & FLAG_ENCRYPTED);
  if (encrypted) return ask_decryption_password(c_);
  // Without an encrypted member no password is asked for, and one left in the engine from before
  // is taken out.
  clear_engine_password(c_.engine);
  return true;
}

uint16_t ExtractRun::check_space(uint32_t new_size, uint32_t old_size) const {
  // Signed 64-bit arithmetic lets a shortage show as a negative number. With 10000 bytes free and
  // a new file of 5000 in clusters of 4096, 10000 - 8192 leaves 1808 and the file fits.
  int64_t left = int64_t(free_space_) + old_size - round_up(new_size, cluster_);
  if (left >= 0) return 0;
  return free_space_ == 0 ? uint16_t(ZIP_MSG_DISK_FULL) : MSG_INSUFFICIENT_SPACE;
}

uint16_t ExtractRun::make_target_directory(const std::string& dir) {
  if (dir.size() <= 3) return 0;
  if (c_.dos.mkdir(dir).ok()) return 0;
  // The plain mkdir fails when a parent is missing or the directory exists already, so the path is
  // walked level by level. For C:\A\B the levels are C:\A and C:\A\B; a chdir that succeeds shows
  // that a level is there, and the others are made.
  for (size_t i = 3; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\') continue;
    std::string level = dir.substr(0, i);
    if (c_.dos.chdir(level).ok()) continue;
    if (!c_.dos.mkdir(level).ok()) return MSG_CANNOT_MAKE_DIRECTORY;
  }
  return 0;
}

// The member through the engine into the handle, the file cut behind it
// and dated as the member.
uint16_t ExtractRun::write_member(uint16_t record, uint16_t handle) {
  if (uint16_t st = extract_record_into(c_, record, handle)) return st;
  // In DOS a write of no bytes sets the end of the file at the current position. The time is set
  // after it, since a later write would stamp the file anew.
  c_.dos.write(handle, nullptr, 0);
  c_.dos.set_file_time(handle, dos::FileTime{c_.tree.word(record, AF_TIME), c_.tree.word(record, AF_DATE)});
  return 0;
}

uint16_t ExtractRun::one_member(uint16_t record, const std::string& target_dir, const std::string& target) {
  dos::Dos& d = c_.dos;
  uint32_t size = c_.tree.record_size(record);
  if (!free_known_) {
    // DOS counts drives from 1 here, so C gives 3. The target must start with a capital drive
    // letter.
    uint8_t drive = uint8_t(target[0] - 'A' + 1);
    dos::Result<dos::DiskFree> f = d.disk_free(drive);
    if (!f.ok() || f.value.sectors_per_cluster == 0xFFFF) return MSG_DISK_CHANGED;
    cluster_ = uint32_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector;
    uint64_t free = uint64_t(cluster_) * f.value.free_clusters;
    free_space_ = free > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(free);  // capped, never wrapped
    free_known_ = true;
  }
  std::string name = target.substr(target.rfind('\\') + 1);
  // Only what follows the destination is tested, because that part comes from the archive and the
  // pattern, while the destination is the user's own choice. The min keeps substr from throwing if
  // the target were the shorter one.
  if (part_refused(target.substr(std::min(destination_.size(), target.size()))) || part_refused(name))
    return MSG_CANNOT_CREATE;

  Found f = find_one(d, target);
  if (!f.found) {
    if (f.error == dos::ERR_ACCESS_DENIED) return MSG_ACCESS_DENIED;
    if (uint16_t st = check_space(size, 0)) return st;
    dos::Result<uint16_t> h = d.create_new(target, 0, dos::NewFile::ORDINARY);
    // Directories are made only after a create has failed, so members that go into an existing
    // directory cost no extra calls. The create is then tried once more.
    if (!h.ok() && with_paths_) {
      if (uint16_t st = make_target_directory(target_dir)) return st;
      h = d.create_new(target, 0, dos::NewFile::ORDINARY);
    }
    // A cancel at a critical error is returned as ZIP_CANCELLED, so that extract_members ends the
    // run without a message.
    if (!h.ok()) return critical_cancelled() ? uint16_t(ZIP_CANCELLED) : MSG_CANNOT_CREATE;
    uint16_t st = write_member(record, h.value);
    d.close(h.value);
    // A partly written file is removed, after its handle has been closed; the free space is
    // lowered only for a file that stays.
    if (st) {
      d.remove(target);
      return st;
    }
    free_space_ -= std::min(free_space_, round_up(size, cluster_));
    return EXTRACT_CREATED;
  }

  uint32_t old_size = round_up(f.size, cluster_);
  if (f.attribute & dos::ATTR_DIRECTORY) return MSG_EXISTS_AS_DIRECTORY;
  if (f.attribute & (dos::ATTR_SYSTEM | dos::ATTR_HIDDEN)) return MSG_SYSTEM_HIDDEN;
  // The archive itself: both names reach one file.
  if (c_.logger.state.archive_handle) {
    dos::Result<uint16_t> probe = d.open(target, dos::OPEN_READ);
    if (probe.ok()) {
      dos::Result<bool> same = d.same_file(probe.value, c_.logger.state.archive_handle);
      d.close(probe.value);
      if (same.ok() && same.value) return MSG_INTO_ZIP_FILE;
    }
  }
  std::string member_line = format_file_entry(c_.tree, record, 15, c_.separator, c_.international);
  bool read_only = f.attribute & dos::ATTR_READ_ONLY;
  // A read-only file is asked about even when the user chose to replace existing files
  // automatically.
  if (read_only || !replace_all_) {
    Answer a = yes_no(read_only ? "File is read-only, replace?" : "File exists, replace?", member_line,
                      found_line(f, c_.separator, c_.international));
    // Control goes to the trap handler in run(), which marks the run as ended. Nothing is open or
    // changed for this member yet, so there is nothing to undo.
    if (a == Answer::CANCEL) c_.frames.trapped_call();  // Esc ends the command
    if (a == Answer::NO) return EXTRACT_SKIPPED;
    show_status_again_ = true;
  }
  if (uint16_t st = check_space(size, old_size)) return st;
  // Cleared only now, when the questions and the space check are behind us, as DOS does not
  // overwrite a read-only file. If the replacement fails, the old attributes are put back below.
  if (read_only && !d.set_attributes(target, 0).ok()) return MSG_CANNOT_CHANGE_ATTRIBUTES;
  // The new data goes beside the old file, which it replaces only when whole.
  dos::Result<uint16_t> h{dos::ERR_FILE_EXISTS, 0};
  std::string temp;
  for (unsigned n = 0; n < 1000 && !h.ok() && h.error == dos::ERR_FILE_EXISTS; ++n) {
    // Adding 1000 and cutting the first digit keeps the leading zeros: n = 7 gives 1007, then 007,
    // and the name VXRX007.$$$.
    temp = join_dos_path(target_dir, "VXRX" + std::to_string(1000 + n).substr(1) + ".$$$");
    h = d.create_new(temp, 0, dos::NewFile::ORDINARY);
  }
  uint16_t st = 0;
  if (!h.ok()) {
    st = h.error == dos::ERR_ACCESS_DENIED ? MSG_ACCESS_DENIED
         : critical_cancelled()             ? uint16_t(ZIP_CANCELLED)
                                            : MSG_DISK_CHANGED;
  } else {
    st = write_member(record, h.value);
    d.close(h.value);
    // The handle is closed before the swap. Up to this call the old file still has its contents,
    // and on a failure only the temporary file is removed.
    if (!st && !d.replace(temp, target).ok()) st = MSG_CANNOT_CREATE;
    if (st) d.remove(temp);
  }
  if (st) {
    if (read_only) d.set_attributes(target, f.attribute);
    return st;
  }
  // The old file's clusters come back and the new one's go: 8192 free, 4096 old and 5000 new leave
  // 4096. The max holds the result at 0.
  free_space_ = uint32_t(std::max<int64_t>(0, int64_t(free_space_) + old_size - round_up(size, cluster_)));
  return EXTRACT_REPLACED;
}

char ExtractRun::failed_member_choice() {
  for (;;) {
    write_message_line(c_.host, rows_, 1,
                       padded("Options:  Retry file   Skip file   \x11\xC4\xD9 new destination   Esc", 80));
    uint16_t k = c_.keys.get_key_upper();
    if (k == bios::KW_ESC) return 'E';
    if (k == bios::KW_ENTER) return 'N';
    char ch = char(k & 0xFF);
    if (ch == 'R' || ch == 'S') return ch;
    c_.keys.error_beep();
  }
}

void ExtractRun::extract_members() {
  auto show_status = [this](const std::string& source, const std::string& target) {
    clear_message_lines(c_.host, rows_);
    write_message_line(c_.host, uint8_t(rows_ - 2), 1, "  EXTRACTING:");
    write_message_line(c_.host, uint8_t(rows_ - 2), 15, padded(source.substr(0, 64), 64), COLOR_TEXT);
    write_message_line(c_.host, uint8_t(rows_ - 1), 11, "to:");
    write_message_line(c_.host, uint8_t(rows_ - 1), 15, padded(target.substr(0, 64), 64), COLOR_TEXT);
  };
  while (next_ < members_.size()) {
    // A user abort here leaves through the trap frames, between two members, when no target file
    // is open.
    c_.keys.check_user_abort(c_.frames);
    uint16_t record = members_[next_];
    std::string name = dotted_name(c_.tree, record);
    std::string source = file_directory_path_text(c_.tree, record).value_or("A:\\");
    std::string display = join_dos_path(source, name).substr(2);
    // The part of the path that is not recreated is shown in small letters. With the branch root
    // A:\SRC the offset is 6, the display has lost its drive, and the first 4 characters of
    // \SRC\LIB\X.C turn it into \src\LIB\X.C.
    if (partial_paths_ && path_offset_ > 2)
      for (size_t i = 0; i < size_t(path_offset_ - 2) && i < display.size(); ++i)
        if (display[i] >= 'A' && display[i] <= 'Z') display[i] = char(display[i] + 32);
    std::string dir = destination_;
    // A member that lies in the branch root itself has a path no longer than the offset and goes
    // straight into the destination. For A:\SRC\LIB and C:\OUT, offset 0 gives C:\OUT\SRC\LIB and
    // offset 6 gives C:\OUT\LIB.
    if (with_paths_ && source.size() > path_offset_) {
      std::string tail = source.substr(std::max<size_t>(path_offset_, 2));
      dir = join_dos_path(dir, tail);
    }
    std::string target = join_dos_path(dir, lib::expand_wildcard_name(name, pattern_));
    show_status(display, target);
    show_status_again_ = false;
    uint16_t result = one_member(record, dir, target);
    if (show_status_again_) show_status(display, target);
    // one_member returns either one of the three EXTRACT_ results or a message number, so
    // everything else counts as a failure.
    bool failed = result != EXTRACT_CREATED && result != EXTRACT_REPLACED && result != EXTRACT_SKIPPED;
    if (failed) {
      if (critical_cancelled() || result == ZIP_CANCELLED || result == ZIP_MSG_USER_CANCEL) {
        ended_ = true;
        return;
      }
      c_.box.show_message(result);
      if (!tagged_) {
        ended_ = true;
        return;
      }
      char choice = failed_member_choice();
      if (choice == 'R') {
        // The same member is tried again, since next_ has not moved. The free space is read anew
        // because the user may have made room or changed the disk.
        free_known_ = false;
        continue;
      }
      if (choice == 'N') {
        // next_ stays on the failed member, so after the new questions run() starts again with it.
        new_destination_ = true;
        return;
      }
      if (choice == 'E') {
        ended_ = true;
        return;
      }
    } else if (result != EXTRACT_SKIPPED) {
      c_.host.host_file_changed(target);
    }
    // Skipped members count as done too, otherwise the progress would not reach the total.
    progress_.done += c_.tree.record_size(record);
    send_progress();
    if (critical_cancelled()) {
      ended_ = true;
      return;
    }
    ++next_;
  }
  ended_ = true;
}

void ExtractRun::run() {
  ZipArgs a;
  // A trial allocation: a shortage of memory is reported before the user has answered any
  // question. The memory is given back at once and taken again for each pass.
  if (uint16_t st = zip_interface(c_.engine, ZIP_CMD_ALLOC, a)) {
    c_.box.show_message(st);
    return;
  }
  zip_interface(c_.engine, ZIP_CMD_FREE, a);
  if (tagged_) {
    TaggedSummary s = tagged_summary(c_.tree, c_.list.item_count);
    progress_.total = s.bytes;
    // Path order is worked out only for a run with paths, when the option bit is clear and the
    // window is not sorted that way already.
    bool path_order = with_paths_ && !(c_.config().byte(CFG_OPTIONS) & 0x01) && !c_.tree.sort.path_order();
    members_ = extraction_order(c_.tree, c_.list.item_count, c_.logger.state.spanned, path_order);
  } else {
    members_.push_back(c_.current_record());
    progress_.total = c_.tree.record_size(c_.current_record());
  }
  send_progress();
  if (critical_cancelled()) return;
  for (;;) {
    if (!ask_details()) break;
    new_destination_ = false;
    if (uint16_t st = zip_interface(c_.engine, ZIP_CMD_ALLOC, a)) {
      c_.box.show_message(st);
      break;
    }
    // An abort inside a pass ends up in the handler, which drops waiting keys and marks the run as
    // ended. Control then reaches the free call below in both cases.
    lib::run_trapped(
        c_.frames, lib::trap_abandon, [&] { extract_members(); },
        [&](uint16_t) {
          c_.keys.flush_keys();
          new_destination_ = false;
          ended_ = true;
        });
    zip_interface(c_.engine, ZIP_CMD_FREE, a);
    if (!new_destination_ || ended_) break;
  }
  clear_engine_password(c_.engine);
}

}  // namespace

std::vector<uint16_t> extraction_order(ArchiveTree& t, uint16_t count, bool spanned, bool path_order) {
  std::vector<uint16_t> out;
  for (uint16_t k = 0; k < count; ++k) {
    uint16_t r = t.pool.list_slot(k);
    if ((t.byte(r, AF_FLAGS) & AF_TAGGED) && t.word(r, AF_MEMBER)) out.push_back(r);
  }
  if (out.size() < 2) return out;
  // Disk number first, then offset, so each disk's members come together and the disks in rising
  // order: disk 1 at 500 goes before disk 2 at 40. This takes precedence over path order; with
  // neither, the window's order stands.
  if (spanned) {
    auto key = [&t](uint16_t r) {
      uint16_t m = t.word(r, AF_MEMBER);
      return std::pair(t.word(m, MR_DISK), t.pool.dword(m, MR_LOCAL_OFFSET));
    };
    std::stable_sort(out.begin(), out.end(), [&](uint16_t x, uint16_t y) { return key(x) < key(y); });
  } else if (path_order) {
    std::stable_sort(out.begin(), out.end(), [&t](uint16_t x, uint16_t y) {
      return compare_records(t.pool.arena, x, y, SortKey::PATH, t.sort) < 0;
    });
  }
  return out;
}

std::string join_dos_path(std::string_view directory, std::string_view tail) {
  std::string s(directory);
  while (!tail.empty() && tail.front() == '\\') tail.remove_prefix(1);
  if (!tail.empty()) {
    if (!s.empty() && s.back() != '\\') s += '\\';
    s += tail;
  }
  while (s.size() > 1 && s.back() == '\\' && !(s.size() == 3 && s[1] == ':')) s.pop_back();
  return s;
}

bool ask_decryption_password(CommandContext& c) {
  uint8_t rows = c.lines;
  clear_message_lines(c.host, rows);
  write_message_line(c.host, rows, 1, "Enter decryption password:");
  std::array<char, PASSWORD_MAX + 1> buffer{};
  c.host.host_use_text_color();
  c.host.host_goto(rows, 28);
  // The editor is shared with the other prompts, so its secret setting is put back as found.
  bool was_secret = c.editor.secret;
  c.editor.secret = true;
  bool cancelled = c.editor.edit_line(buffer, PASSWORD_MAX, 23, "");
  c.editor.secret = was_secret;
  ZipArgs a;
  a.pointer = reinterpret_cast<uint8_t*>(buffer.data());
  if (!cancelled) zip_interface(c.engine, ZIP_CMD_SET_PASSWORD, a);
  // The typed characters are wiped from the stack after a cancel too; a cancel leaves the engine's
  // password as it was.
  std::fill(buffer.begin(), buffer.end(), '\0');
  clear_message_lines(c.host, rows);
  return !cancelled;
}

// Keeps a password from carrying over to a later command: run() calls it once its passes are over,
// however they ended.
void clear_engine_password(ZipEngine& engine) {
  uint8_t empty = 0;
  ZipArgs a;
  a.pointer = &empty;
  zip_interface(engine, ZIP_CMD_SET_PASSWORD, a);
}

uint16_t extract_record_into(CommandContext& c, uint16_t record, uint16_t handle) {
  // The engine is given a pointer into this vector, so the entry has to live until the extract
  // call returns. A result of 0 means success.
  std::optional<std::vector<uint8_t>> entry = c.logger.build_directory_entry(record);
  if (!entry) return ZIP_MSG_NO_IMAGE_RECORD;
  ZipArgs a;
  a.pointer = entry->data();
  a.handle = handle;
  return zip_interface(c.engine, ZIP_CMD_EXTRACT, a);
}

void run_extract(CommandContext& c, ExtractKind kind) {
  ExtractRun run(c, kind);
  run.run();
  // Asked for after a cancel or failure as well, since the prompts have written over the message
  // lines by then.
  c.request(REDRAW_HINT_LINES | REDRAW_FILE_LIST);
}

}  // namespace vxr::zip
