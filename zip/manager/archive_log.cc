/*
 * Reads a ZIP archive's central directory through the engine and files its entries in the archive
 * tree. log_archive clears the state first and resume_log keeps it; both run
 * scan_archive_directory inside a trap frame, so an Escape ends as a failed log. The scan looks
 * the archive up, opens it, places the engine at the first or the next entry and reads on until
 * the end, an error or a full pool, keeping the resume position and disk in state. For a spanned
 * set request_volume_disk changes disks and hands back the new handle. build_directory_entry turns
 * a filed record into directory bytes again.
 */
#include "zip/manager/archive_log.h"

#include "host/host_strings.h"
#include "platform/dos/dos.h"
#include "zip/manager/member_filing.h"
#include "zip/manager/tree_text.h"

namespace vxr::zip {

namespace {

// The DOS find data.
constexpr size_t FD_SIZE = 0x1A, FD_NAME = 0x1E;
constexpr uint16_t ATTR_ALL = 0x3F, ATTR_LABEL = 0x08;
constexpr std::string_view SPAN_LABEL = "PKBACK#.";

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (uint32_t(le16(p + 2)) << 16); }
void put16(std::vector<uint8_t>& e, size_t off, uint16_t v) {
  e[off] = uint8_t(v);
  e[off + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& e, size_t off, uint32_t v) {
  put16(e, off, uint16_t(v));
  put16(e, off + 2, uint16_t(v >> 16));
}

}  // namespace

ArchiveLogger::ArchiveLogger(ArchiveTree& tree, ZipEngine& engine, ZipIo& io, dos::Dos& dos,
                             lib::TrapFrames& frames, LogHooks hooks)
    : tree_(tree), engine_(engine), io_(io), dos_(dos), frames_(frames), hooks_(std::move(hooks)) {}

bool ArchiveLogger::open_archive() {
  int32_t h = io_.open_read(state.archive_path.c_str());
  state.archive_handle = h > 0 ? uint16_t(h) : 0;
  ZipArgs a;
  a.handle = state.archive_handle;
  zip_interface(engine_, ZIP_CMD_SET_HANDLE, a);
  return state.archive_handle != 0;
}

void ArchiveLogger::close_archive() {
  if (state.archive_handle) io_.close(state.archive_handle);
  // Cleared so that a second call does not close the same number again, which DOS may have given
  // to another file by then.
  state.archive_handle = 0;
  ZipArgs a;
  zip_interface(engine_, ZIP_CMD_SET_HANDLE, a);
}

// Looks for the spanning mark PK 7 8 in the first four bytes, then for a volume label of the set.
// It moves the archive's read position.
bool ArchiveLogger::is_spanned_archive() {
  uint8_t head[4];
  if (!state.archive_handle || io_.seek(state.archive_handle, 0) < 0) return false;
  if (io_.read(state.archive_handle, head, 4) != 4) return false;
  if (head[0] == 'P' && head[1] == 'K' && head[2] == 7 && head[3] == 8) return true;
  std::optional<uint16_t> d = spanned_disk_number();
  // A label of the set without its number still marks the set.
  if (d) return true;
  uint8_t dta[dos::DTA_SIZE] = {};
  uint8_t* old = dos_.dta();
  // The transfer area is one setting for the whole program; the old one is put back before dta
  // goes out of scope, or a later search would write into dead stack.
  dos_.set_dta(dta);
  std::string pattern = state.archive_path.substr(0, 2) + "\\*.*";
  bool label = dos_.find_first(pattern, ATTR_LABEL).ok() &&
               std::string_view(reinterpret_cast<const char*>(dta + FD_NAME)).substr(0, 8) == SPAN_LABEL;
  dos_.set_dta(old);
  return label;
}

// Labels count disks from 1 and the engine from 0, so PKBACK#.003 gives 2. A missing or short
// label, a character that is no digit and the number 000 give none; 000 would otherwise wrap to
// 65535.
std::optional<uint16_t> ArchiveLogger::spanned_disk_number() {
  uint8_t dta[dos::DTA_SIZE] = {};
  uint8_t* old = dos_.dta();
  dos_.set_dta(dta);
  std::string pattern = state.archive_path.substr(0, 2) + "\\*.*";
  bool found = dos_.find_first(pattern, ATTR_LABEL).ok();
  dos_.set_dta(old);
  if (!found) return std::nullopt;
  std::string_view name(reinterpret_cast<const char*>(dta + FD_NAME));
  if (name.substr(0, 8) != SPAN_LABEL || name.size() < 11) return std::nullopt;
  unsigned n = 0;
  for (char c : name.substr(8, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + unsigned(c - '0');
  }
  if (n == 0) return std::nullopt;
  return uint16_t(n - 1);
}

// Gives 0 and an open handle, or an error code and handle 0. When the wanted disk is already open
// nobody is asked.
uint16_t ArchiveLogger::request_volume_disk(uint16_t disk, uint16_t* handle) {
  if (disk == state.current_disk && state.archive_handle) {
    *handle = state.archive_handle;
    return 0;
  }
  close_archive();
  for (;;) {
    if (!hooks_.insert_disk || !hooks_.insert_disk(disk)) {
      // The engine also reports ZIP_CANCELLED at the end of the directory; this flag lets the scan
      // tell a refused disk from a finished log.
      volume_cancelled_ = true;
      *handle = 0;
      return ZIP_CANCELLED;
    }
    dos_.disk_reset();
    std::optional<uint16_t> n = spanned_disk_number();
    if (n && *n == disk) {
      state.current_disk = disk;
      if (open_archive()) {
        *handle = state.archive_handle;
        return 0;
      }
    }
    *handle = 0;
    if (!hooks_.retry_wrong_disk || !hooks_.retry_wrong_disk()) return ZIP_MSG_CANNOT_OPEN_ZIP;
  }
}

// Turns a scan with no filed member into a failure whatever status came in. The count starts at 0
// in each scan, so a resumed log that adds nothing fails as well. Refused entries give one
// message, however many they were.
uint16_t ArchiveLogger::finish(uint16_t status) {
  ZipArgs a;
  a.number = 0;
  zip_interface(engine_, ZIP_CMD_SEEK, a);
  if (!shrink_node_pool(tree_)) {
    show(MSG_OUT_OF_MEMORY_2);
    return LOG_FAILED;
  }
  if (state.refused_count) show(ZIP_MSG_BAD_DIRECTORY_SIZE);
  if (state.logged_count == 0) {
    show(ZIP_MSG_NOT_VALID_ZIP);
    return LOG_FAILED;
  }
  return status;
}

uint16_t ArchiveLogger::scan_archive_directory() {
  uint16_t first_command = ZIP_CMD_FIRST_ENTRY;
  // The loop runs again just when the user puts in the last disk of a set: size, name and handle
  // came from the wrong disk and are fetched anew.
  for (;;) {
    state.complete = state.complete_in_one_pass = false;
    tree_.drives.records[ARCHIVE_DRIVE][lib::DR_STATE] = DRIVE_LOGGED;
    recompute_totals(tree_);
    tree_.drive_paths[ARCHIVE_DRIVE] = "A:\\";
    state.logged_count = state.refused_count = 0;
    volume_cancelled_ = false;
    if (!list_view_only && hooks_.show_status) hooks_.show_status(state);
    show_count();

    uint8_t dta[dos::DTA_SIZE] = {};
    uint8_t* old = dos_.dta();
    dos_.set_dta(dta);
    bool found = dos_.find_first(state.archive_path, ATTR_ALL).ok();
    dos_.set_dta(old);
    if (!found) {
      show(MSG_CANNOT_FIND_ZIP);
      return LOG_FAILED;
    }
    state.archive_size = le32(dta + FD_SIZE);
    std::array<char, 11> fixed = host::name_to_fixed(reinterpret_cast<const char*>(dta + FD_NAME));
    state.display_name = std::string(fixed.data(), 8) + "." + std::string(fixed.data() + 8, 3);
    ZipArgs a;
    a.number = state.archive_size;
    zip_interface(engine_, ZIP_CMD_SET_LENGTH, a);
    if (!open_archive()) {
      show(ZIP_MSG_CANNOT_OPEN_ZIP);
      return LOG_FAILED;
    }

    first_command = ZIP_CMD_FIRST_ENTRY;
    if (state.resume_position == 0) {
      state.first_pass = true;
      ZipArgs e;
      e.pointer = state.end_record;
      uint16_t st = zip_interface(engine_, ZIP_CMD_READ_END_RECORD, e);
      if (st) {
        if (st != ZIP_CANCELLED && is_spanned_archive()) {
          if (hooks_.retry_last_disk && hooks_.retry_last_disk()) {
            close_archive();
            continue;
          }
          return LOG_FAILED;
        }
        if (st != ZIP_CANCELLED) show(st);
        return LOG_FAILED;
      }
      // Bytes 4 and 6 hold the number of the disk with the end record and of the one where the
      // directory starts. The end record lies on the last disk, so a single archive has 0 there
      // and a three-disk set has 2.
      state.directory_start_disk = le16(state.end_record + 6);
      state.last_disk = state.current_disk = le16(state.end_record + 4);
      state.spanned = state.last_disk != 0;
      state.has_paths = false;
    } else {
      if (state.spanned) {
        uint16_t h = 0;
        if (request_volume_disk(state.resume_disk, &h)) return LOG_FAILED;
        ZipArgs d;
        d.number = state.resume_disk;
        zip_interface(engine_, ZIP_CMD_SET_DISK, d);
      }
      state.first_pass = false;
      ZipArgs s;
      s.number = state.resume_position;
      zip_interface(engine_, ZIP_CMD_SEEK, s);
      first_command = ZIP_CMD_NEXT_ENTRY;
    }
    break;
  }
  tree_.member_tail = 0;  // every scan starts its own chain

  uint8_t entry[ENTRY_BUFFER_SIZE];
  for (uint16_t command = first_command;; command = ZIP_CMD_NEXT_ENTRY) {
    ZipArgs a;
    a.pointer = entry;
    a.length = ENTRY_BUFFER_SIZE;
    uint16_t st = zip_interface(engine_, command, a);
    // Without a refused disk this status is the normal end of the directory. Completion in one
    // pass is claimed when this scan also began at the start.
    if (st == ZIP_CANCELLED && !volume_cancelled_) {
      state.resume_position = 0;
      state.member_ordinal = 0;
      state.complete = true;
      state.complete_in_one_pass = state.first_pass;
      show_count();
      return finish(LOG_OK);
    }
    if (st) {
      // A cancelled disk change stops the log early, never as complete.
      state.resume_position = engine_.reader_position;
      state.resume_disk = engine_.current_disk;
      if (st == ZIP_MSG_USER_CANCEL) return ZIP_MSG_USER_CANCEL;
      show_count();
      if (st != ZIP_CANCELLED) show(st);
      return finish(LOG_OK);
    }
    state.resume_position = a.result;
    state.resume_disk = engine_.current_disk;
    FileEntryResult r = file_central_entry(tree_, entry, ENTRY_BUFFER_SIZE, state.member_ordinal, &state.has_paths);
    if (r == FileEntryResult::REFUSED) {
      ++state.refused_count;
    } else if (r == FileEntryResult::OUT_OF_MEMORY) {
      show_count();
      show(MSG_OUT_OF_MEMORY_LOG);
      return finish(LOG_OK);
    } else if (r == FileEntryResult::FILED) {
      // The ordinal runs on through resumed scans, while the logged count is that of this scan.
      ++state.member_ordinal;
      ++state.logged_count;
      show_count();
      // Looked at on members 16, 32, 48 and so on; the trap leaves the loop for run_scan's
      // handler, which makes the result LOG_FAILED.
      if (state.logged_count % 16 == 0 && hooks_.escape_waiting && hooks_.escape_waiting()) frames_.trapped_call();
    }
  }
}

uint16_t ArchiveLogger::run_scan(bool reset) {
  if (reset) {
    state.member_ordinal = 0;
    state.first_pass = state.complete = state.complete_in_one_pass = false;
    state.resume_position = 0;
    state.resume_disk = state.current_disk = state.last_disk = state.directory_start_disk = 0;
    state.spanned = false;
  }
  uint16_t result = LOG_FAILED;
  lib::run_trapped(
      frames_, lib::trap_abandon, [&] { result = scan_archive_directory(); },
      [&](uint16_t) { result = LOG_FAILED; });
  return result;
}

uint16_t ArchiveLogger::log_archive() { return run_scan(true); }

bool ArchiveLogger::resume_log() { return run_scan(false) == LOG_OK; }

// Rebuilds the fixed header field by field at its ZIP offsets. Bytes not set here stay 0, among
// them the lengths of the extra field and the comment, so nothing may follow the name.
std::optional<std::vector<uint8_t>> ArchiveLogger::build_directory_entry(uint16_t record) {
  uint16_t m = tree_.word(record, AF_MEMBER);
  if (!m) return std::nullopt;
  std::optional<std::string> dir = file_directory_path_text(tree_, record, ENTRY_BUFFER_SIZE);
  if (!dir) return std::nullopt;
  // Drops the drive and root: A:\SUB and FILE.TXT become SUB/FILE.TXT, while a file in the root
  // gets no slash in front.
  std::string path = dir->substr(3);
  if (!path.empty()) path += '\\';
  path += dotted_name(tree_, record);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (CENTRAL_FIXED_SIZE + path.size() > ENTRY_BUFFER_SIZE) return std::nullopt;
  const NodePool& p = tree_.pool;
  std::vector<uint8_t> e(CENTRAL_FIXED_SIZE, 0);
  put32(e, 0, 0x02014B50);
  e[4] = p.byte(m, MR_MADE_BY);
  e[6] = p.byte(m, MR_NEEDED);
  put16(e, 8, p.word(m, MR_FLAGS));
  put16(e, 10, p.word(m, MR_METHOD));
  put16(e, 12, p.word(record, AF_TIME));
  put16(e, 14, p.word(record, AF_DATE));
  put32(e, 16, p.dword(m, MR_CRC));
  put32(e, 20, p.dword(m, MR_COMPRESSED));
  put32(e, 24, tree_.record_size(record));
  put16(e, 28, uint16_t(path.size()));
  put16(e, 34, p.word(m, MR_DISK));
  put16(e, 36, p.word(m, MR_INTERNAL));
  e[38] = p.byte(record, AF_ATTRIBUTE);
  put32(e, 42, p.dword(m, MR_LOCAL_OFFSET));
  e.insert(e.end(), path.begin(), path.end());
  return e;
}

}  // namespace vxr::zip
