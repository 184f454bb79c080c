/*
 * Searches local drives for programs named in a scrambled application list and writes a menu file
 * of those found. The list is first read into a table of names, conditions and line positions. The
 * drives are then walked directory by directory; a program file that fits exactly one entry has
 * its full line read again and joins the found programs in menu order. The menu is built from
 * these once the scan is over. The list file must stay open during the scan, and the current drive
 * and directory move with it, so they are saved before and restored after.
 */
#include "menu/app_scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/drive_tables.h"
#include "menu/menu_tree.h"
#include "menu/menu_file.h"

namespace vxr::menu {

namespace {

constexpr uint16_t IOCTL_REMOTE_BIT = 0x1000;
constexpr uint16_t FIND_ALL = 0x16;  // hidden, system, directories
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr size_t DOS_PATH_MAX = 67;  // "X:\" and 64 characters
constexpr char ROOT_TEXT[] = "      V E X A R   A P P L I C A T I O N   M E N U";

std::string format(const char* f, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, args...);
  return buf;
}

int compare_nocase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    auto u = [](char c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 0x20 : c); };
    if (u(a[i]) != u(b[i])) return u(a[i]) < u(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A text that would break the batch line it lands in.
bool breaks_batch_line(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos || s.find("!!") != std::string_view::npos;
}

// The name is upper case and cut to 11 characters. The position is where the line starts in the
// list file, so title and extras can be read from there after a match instead of being kept.
struct ListEntry {
  std::string name, condition;
  uint32_t position = 0;
};

struct DirEntry {
  std::string name;
  uint8_t attr = 0;
  uint32_t size = 0;
  uint32_t stamp = 0;  // date and time
};

// What a directory holds, as a number: a directory that shows the same as
// one it lies in is taken for a link back to it.
size_t listing_signature(const std::vector<DirEntry>& entries) {
  std::string all;
  for (const DirEntry& e : entries) {
    all += e.name;
    all += char(e.attr);
    all.append(reinterpret_cast<const char*>(&e.size), 4);
    all.append(reinterpret_cast<const char*>(&e.stamp), 4);
  }
  return std::hash<std::string>{}(all);
}

// The handle from read_list serves look_up until run closes it, and io_ is a reference, so the
// ScannerIo must outlive the object. Once full_ is set, no more directories are scanned.
class Scanner {
 public:
  Scanner(dos::Dos& dos, const ScannerIo& io) : dos_(dos), io_(io) {}
  int run(const std::string& list_path, const std::string& menu_path);

 private:
  void say(std::string_view s) { io_.out(s); }
  int read_list(const std::string& path);
  bool read_line_at(uint32_t position, std::string& line);
  bool scan_drive(uint8_t d);
  bool wanted(uint8_t d);
  void scan_directory(const std::string& path, std::vector<size_t>& above);
  void look_up(const std::string& dir, const DirEntry& e);
  bool matches(const ListEntry& le, const std::string& path, uint32_t size);
  std::vector<DirEntry> list_directory(const std::string& path);
  int write_menu(const std::string& path);

  dos::Dos& dos_;
  const ScannerIo& io_;
  uint16_t list_handle_ = 0;
  bool list_open_ = false;
  std::vector<ListEntry> table_;
  std::vector<FoundApp> found_;
  bool full_ = false;
  uint16_t table_segment_ = 0;
};

int Scanner::read_list(const std::string& path) {
  auto h = dos_.open(path, 0);
  if (!h.ok()) {
    say(format("Cannot create Vexar Menu File.\n%s not found. \n", path.c_str()));
    return SCAN_BAD_LIST;
  }
  list_handle_ = h.value;
  list_open_ = true;
  // The buffer and the table come from DOS, as much as the limits allow.
  uint16_t buffer_paras = uint16_t(LIST_BUFFER_BYTES / 16), table_paras = uint16_t((LIST_TABLE_MAX_BYTES + 15) / 16);
  auto buffer = dos_.allocate(buffer_paras);
  // A refused allocate gives in value the paragraphs that could be had; that smaller size is asked
  // for if it reaches the minimum.
  if (!buffer.ok() && buffer.value >= LIST_BUFFER_MIN_BYTES / 16) buffer = dos_.allocate(buffer_paras = buffer.value);
  auto table = dos_.allocate(table_paras);
  if (!table.ok() && table.value >= LIST_TABLE_MIN_BYTES / 16) table = dos_.allocate(table_paras = table.value);
  if (!buffer.ok() || !table.ok()) {
    if (buffer.ok()) dos_.free_block(buffer.value);
    if (table.ok()) dos_.free_block(table.value);
    say("Cannot create Vexar Menu File. Insufficient ram space.\n");
    return SCAN_BAD_LIST;
  }
  size_t buffer_bytes = std::min<size_t>(LIST_BUFFER_BYTES, size_t(buffer_paras) * 16);
  // The DOS block sets the limit, at 4 bytes an entry, while the entries themselves live in
  // table_: 100 paragraphs are 1600 bytes and allow 400 entries.
  size_t capacity = std::min<size_t>(LIST_TABLE_MAX_BYTES, size_t(table_paras) * 16) / 4;
  std::vector<uint8_t> block(buffer_bytes);
  std::string line;
  uint32_t pos = 0, line_start = 0;
  auto take = [&] {
    ListLine l = parse_list_line(line);
    if (l.kind == LineKind::PROGRAM && table_.size() < capacity) table_.push_back({l.name, l.condition, line_start});
    line.clear();
  };
  while (table_.size() < capacity) {
    auto n = dos_.read(list_handle_, block.data(), uint32_t(block.size()));
    if (!n.ok() || n.value == 0) break;
    // pos counts file bytes across blocks. The scramble and line_start both depend on it, so it
    // advances even for characters cut from a long line.
    for (uint32_t i = 0; i < n.value; ++i, ++pos) {
      char c = char(scramble_byte(block[i], pos));
      if (c == '\n') {
        take();
        line_start = pos + 1;
      } else if (line.size() < LIST_LINE_MAX) {
        line += c;
      }
    }
  }
  if (!line.empty()) take();
  dos_.free_block(buffer.value);
  // The table keeps only the entries it holds.
  dos_.resize_block(table.value, uint16_t(std::max<size_t>(1, (table_.size() * 4 + 15) / 16)));
  table_segment_ = table.value;
  return table_.empty() ? SCAN_BAD_LIST : SCAN_OK;
}

bool Scanner::read_line_at(uint32_t position, std::string& line) {
  if (!dos_.seek(list_handle_, int32_t(position), dos::SEEK_FROM_START).ok()) return false;
  uint8_t buf[LIST_LINE_MAX + 1];
  auto n = dos_.read(list_handle_, buf, sizeof buf);
  if (!n.ok()) return false;
  line.clear();
  for (uint32_t i = 0; i < n.value; ++i) {
    char c = char(scramble_byte(buf[i], position + i));
    if (c == '\n') break;
    line += c;
  }
  return true;
}

// Takes a 0-based drive, while the DOS calls here want 1 for A:. A drive whose is_fixed call fails
// is taken as fixed and scanned without a question.
bool Scanner::wanted(uint8_t d) {
  auto remote = dos_.remote_info(uint8_t(d + 1));
  if (!remote.ok() || (remote.value & IOCTL_REMOTE_BIT)) return false;
  lib::DriveKind kind = lib::DriveKind::UNKNOWN;
  if (std::optional<dos::FarPointer> e = lib::drive_cds_entry(dos_, d))
    kind = lib::drive_kind_of(dos_.arena().rd16(e->linear() + 0x43));
  if (kind != lib::DriveKind::LOCAL) return false;
  auto fixed = dos_.is_fixed(uint8_t(d + 1));
  if (!fixed.ok() || fixed.value != 0) return true;
  // Removable: floppies only when the machine has two of them; a drive of
  // 5,000,000 bytes or more when the user says so.
  uint16_t equipment = dos_.arena().rd16(0x410);
  // Bit 0 of the BIOS equipment word says floppies are present, and bits 6-7 hold their number
  // less one: 41h gives 2, 01h gives 1.
  unsigned floppies = (equipment & 1) ? ((equipment >> 6) & 3) + 1 : 0;
  if (d < 2 && floppies < 2) return false;
  // Asking an empty drive for its free space raises a critical error; this handler answers FAIL
  // instead of letting DOS prompt. It refers to a local variable, so the old vector must be back
  // before any return.
  dos::IntVector saved = dos_.get_vector(0x24);
  bool critical = false;
  dos_.set_vector(0x24, {0, [&critical](dos::Dos&, const dos::CritInfo&) {
                           critical = true;
                           return dos::CritAnswer::FAIL;
                         }});
  auto df = dos_.disk_free(uint8_t(d + 1));
  dos_.set_vector(0x24, saved);
  if (critical || !df.ok() || df.value.sectors_per_cluster == 0xFFFF) return false;
  uint64_t size = uint64_t(df.value.sectors_per_cluster) * df.value.bytes_per_sector * df.value.total_clusters;
  if (size < LARGE_REMOVABLE) return false;
  for (;;) {
    say(format("\n\aShould large removable drive \"%c:\" be scanned for applications? (y/n): ", 'A' + d));
    int c = io_.in ? io_.in() : -1;
    // No more input (no terminal): no.
    if (c < 0 || c == 'n' || c == 'N') return false;
    if (c == 'y' || c == 'Y') return true;
  }
}

// The path must end in a backslash. The whole directory is read before anything is done with it,
// because the search state lives in the DTA; that buffer is local, so the old DTA is put back
// before returning.
std::vector<DirEntry> Scanner::list_directory(const std::string& path) {
  std::vector<DirEntry> out;
  uint8_t dta[128] = {};
  uint8_t* saved = dos_.dta();
  dos_.set_dta(dta);
  for (dos::Status st = dos_.find_first(path + "*.*", FIND_ALL); st.ok(); st = dos_.find_next()) {
    DirEntry e;
    e.attr = dta[0x15];
    std::memcpy(&e.size, dta + 0x1A, 4);
    std::memcpy(&e.stamp, dta + 0x16, 4);
    e.name = std::string(reinterpret_cast<const char*>(dta + 0x1E), strnlen(reinterpret_cast<const char*>(dta + 0x1E), 13));
    if (e.name != "." && e.name != "..") out.push_back(e);
  }
  dos_.set_dta(saved);
  return out;
}

bool Scanner::matches(const ListEntry& le, const std::string& path, uint32_t size) {
  if (le.condition.empty()) return true;
  ConditionTests t;
  t.size = size;
  t.contains = [&](std::string_view text) {
    auto h = dos_.open(path, 0);
    if (!h.ok()) return false;
    bool hit = stream_contains(
        [&](uint8_t* buf, size_t n) -> size_t {
          auto r = dos_.read(h.value, buf, uint32_t(n));
          return r.ok() ? r.value : 0;
        },
        text);
    dos_.close(h.value);
    return hit;
  };
  // The name is looked for from the current drive and directory, which scan_drive and
  // scan_directory have set to the file's own. A separate DTA leaves the caller's search data
  // alone.
  t.exists = [&](std::string_view name) {
    uint8_t dta[128] = {};
    uint8_t* saved = dos_.dta();
    dos_.set_dta(dta);
    bool there = dos_.find_first(name, FIND_ALL).ok();
    dos_.set_dta(saved);
    return there;
  };
  return evaluate_condition(le.condition, t);
}

// Several lines may name the same file, told apart by conditions, and exactly one must hold. With
// EDIT.COM listed under s?10 and s?20, a file of 20000 bytes takes the second; one of 15000 bytes
// fits neither and is passed over.
void Scanner::look_up(const std::string& dir, const DirEntry& e) {
  std::string name = e.name;
  for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  std::string ext = name.substr(dot);
  if (ext != ".COM" && ext != ".EXE") return;
  std::string key = name.substr(0, LIST_NAME_KEPT);
  // Binary search over the list as it stands (sorted by file name).
  size_t lo = 0, hi = table_.size(), hit = SIZE_MAX;
  // Needs the list in byte order of the upper-case names cut to 11 characters; nothing here sorts
  // it. hi is one past the range, and the hit may be any of several equal names, hence the
  // widening below.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = table_[mid].name.compare(key);
    if (c == 0) {
      hit = mid;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (hit == SIZE_MAX) return;
  size_t first = hit, last = hit;
  while (first > 0 && table_[first - 1].name == key) --first;
  while (last + 1 < table_.size() && table_[last + 1].name == key) ++last;
  const ListEntry* match = nullptr;
  int count = 0;
  for (size_t i = first; i <= last; ++i)
    if (matches(table_[i], dir + e.name, e.size)) {
      match = &table_[i];
      ++count;
    }
  if (count != 1) return;
  std::string text;
  if (!read_line_at(match->position, text)) return;
  ListLine l = parse_list_line(text);
  if (l.kind != LineKind::PROGRAM) return;
  FoundApp a;
  a.name = name;
  a.title = l.title;
  a.group = l.group;
  a.before = l.before;
  a.after = l.after;
  a.drive = dir[0];
  a.directory = dir.size() > 3 ? dir.substr(2, dir.size() - 3) : "\\";
  // A command the menu could not hold whole, or a line a batch file would
  // split, is left out rather than changed.
  std::string command = found_command(a);
  // The 3 is for the "CD " that scanner_menu_bytes puts before the directory.
  if (command.size() > COMMAND_MAX || breaks_batch_line(command) || breaks_batch_line(a.directory) ||
      a.directory.size() + 3 > SCRIPT_LINE_KEPT) {
    say(format("\n     Skipped: %s (its command does not fit a menu line)\n", a.title.c_str()));
    return;
  }
  say(format("\n       Found: %s\n", a.title.c_str()));
  insert_found(found_, a);
  if (found_.size() >= FOUND_MAX) full_ = true;
}

// path ends in a backslash. above holds the signatures of the directories on the way down to it,
// so equal listings side by side are both scanned. Files are looked up before subdirectories,
// while this directory is still current.
void Scanner::scan_directory(const std::string& path, std::vector<size_t>& above) {
  if (full_) return;
  // The program works from inside each directory it scans.
  std::string here = path.size() > 3 ? path.substr(0, path.size() - 1) : path;
  if (!dos_.chdir(here).ok()) return;
  std::vector<DirEntry> entries = list_directory(path);
  // A link back up the tree would lead round and round: it is not followed.
  size_t signature = listing_signature(entries);
  if (std::find(above.begin(), above.end(), signature) != above.end()) return;
  std::string shown = "    Scanning: " + path;
  if (shown.size() < 78) shown.resize(78, ' ');
  say(shown + "\r");
  for (const DirEntry& e : entries) {
    if (full_) return;
    if (!(e.attr & ATTR_DIRECTORY)) look_up(path, e);
  }
  for (const DirEntry& e : entries) {
    if (full_) return;
    // DOS paths end at 64 characters; a linked loop ends there too.
    if ((e.attr & ATTR_DIRECTORY) && path.size() + e.name.size() + 1 <= DOS_PATH_MAX) {
      above.push_back(signature);
      scan_directory(path + e.name + "\\", above);
      above.pop_back();
      dos_.chdir(here);
    }
  }
}

bool Scanner::scan_drive(uint8_t d) {
  if (!wanted(d)) return false;
  // The drive is selected first, because in DOS a chdir to a path on another drive does not change
  // the current drive.
  dos_.select_drive(d);
  std::vector<size_t> above;
  scan_directory(std::string(1, char('A' + d)) + ":\\", above);
  return true;
}

int Scanner::write_menu(const std::string& path) {
  if (found_.empty()) {
    say("\nDid not create Vexar Menu File.\nNo applications found.\n\n");
    return SCAN_OK;
  }
  say(format("\nCreating Vexar Menu File with %u entries...\n\n", unsigned(found_.size())));
  std::vector<uint8_t> bytes = scanner_menu_bytes(found_, [this](std::string_view s) { say(s); });
  // Written beside the old file and put in its place whole.
  size_t cut = path.find_last_of("\\:");
  // Using the menu's own directory keeps both names on one drive for the replace. A leftover from
  // an earlier run is removed first, because create_new refuses a name that exists.
  std::string temp = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + "VXR_SCAN.$$$";
  dos_.remove(temp);
  auto h = dos_.create_new(temp, 0, dos::NewFile::ORDINARY);
  bool ok = h.ok();
  if (ok) {
    auto n = dos_.write(h.value, bytes.data(), uint32_t(bytes.size()));
    // On a full disk DOS reports success with fewer bytes written, so the count is checked as
    // well.
    ok = n.ok() && n.value == bytes.size();
    // The close stands left of && so that the handle is closed even after a failed write.
    ok = dos_.close(h.value).ok() && ok;
    if (ok) ok = dos_.replace(temp, path).ok();
    if (!ok) dos_.remove(temp);
  }
  if (!ok) {
    say(format("Cannot create %s.\n%s not found.\n", path.c_str(), path.c_str()));
    return SCAN_CANNOT_CREATE;
  }
  return SCAN_OK;
}

int Scanner::run(const std::string& list_path, const std::string& menu_path) {
  auto [major, minor] = dos_.version();
  unsigned v = major * 100u + minor;
  std::string rule(79, char(0xCD));
  auto centred = [](std::string_view s) {
    std::string line(77, ' ');
    line.replace((77 - s.size()) / 2, s.size(), s);
    return "\xBA" + line + "\xBA\n";
  };
  say("\xC9" + rule.substr(2) + "\xBB\n" + centred("Vexar Application Scanner") +
      centred(format("Version  %s", SCANNER_VERSION)) + "\xC8" + rule.substr(2) + "\xBC\n");
  if (v < 310 || v > 600) {
    say("Incorrect DOS version for Vexar Application Scanner!\n");
    say(format("    Current DOS Version: %d.%02d.\n", major, minor));
    say(format("    Required DOS versions: %d.%02d to %d.%02d.\n\n", 3, 10, 6, 0));
    return SCAN_USAGE;
  }
  uint8_t drive = dos_.current_drive();
  auto cwd = dos_.getcwd(0);
  say("Reading Vexar Application List...\n");
  int rc = read_list(list_path);
  if (rc != SCAN_OK) {
    if (list_open_) dos_.close(list_handle_);
    say(" \nError reading Vexar Application List.\n Please contact Vexar technical support.\n");
    return rc;
  }
  say(format("    Scanning for %u applications.\n\n", unsigned(table_.size())));
  for (uint8_t d = 0; d < 26 && !full_; ++d) scan_drive(d);
  dos_.close(list_handle_);
  dos_.free_block(table_segment_);
  // Drive and directory go back before write_menu, as menu_path may be relative to where the
  // program was started.
  dos_.select_drive(drive);
  if (cwd.ok()) dos_.chdir(std::string(1, char('A' + drive)) + ":\\" + cwd.value);
  return write_menu(menu_path);
}

}  // namespace

std::string found_command(const FoundApp& a) {
  if (a.before.empty() && a.after.empty()) return a.name;
  return a.before + " " + a.name + " " + a.after;
}

// Expects found to be in order already. Programs of one group end up side by side, which
// scanner_menu_bytes relies on to write one heading a group; equal titles keep the order of
// finding.
void insert_found(std::vector<FoundApp>& found, FoundApp app) {
  auto at = std::upper_bound(found.begin(), found.end(), app, [](const FoundApp& x, const FoundApp& y) {
    if (x.group != y.group) return x.group < y.group;
    return compare_nocase(x.title, y.title) < 0;
  });
  found.insert(at, std::move(app));
}

std::vector<uint8_t> scanner_menu_bytes(const std::vector<FoundApp>& found,
                                        const std::function<void(std::string_view)>& say) {
  MenuFileHeader h = make_menu_header(2, 3, 0, OPTION_BLANK_LINES);
  std::vector<uint8_t> out(h.bytes.begin(), h.bytes.end());
  // A record is marker, level, a zero, the text and its NUL, the command lines with a NUL each,
  // and one more NUL: 5 bytes besides text and lines.
  auto record = [&](uint8_t level, std::string_view text, const std::vector<std::string>& lines) {
    out.push_back(RECORD_MARKER);
    out.push_back(level);
    out.push_back(0);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    for (const std::string& l : lines) {
      out.insert(out.end(), l.begin(), l.end());
      out.push_back(0);
    }
    out.push_back(0);
  };
  record(0, ROOT_TEXT, {});
  record(1, std::string(53, char(0xC4)), {});
  size_t count = 144, items = 0;
  const std::string* group = nullptr;
  for (const FoundApp& a : found) {
    // Checked before a program is added, so its record goes in whole or not at all.
    if (count > MENU_SIZE_LIMIT - 1) {
      say(format("Menu file size reduced to %ld character limit.\n", long(MENU_SIZE_LIMIT)));
      break;
    }
    if (items == FOUND_MAX) break;
    if (!group || *group != a.group) {
      record(1, a.group, {});
      count += a.group.size() + 5;
      group = &a.group;
    }
    std::string command = found_command(a);
    record(2, a.title, {std::string(1, a.drive) + ":", "CD " + a.directory, command});
    // The 13 is what the record adds to the three lengths: 5 for its frame, 3 for a drive line
    // such as "C:" with its NUL, 4 for "CD " and a NUL, 1 for the command's NUL.
    count += a.title.size() + a.directory.size() + command.size() + 13;
    ++items;
  }
  return out;
}

int run_scanner(dos::Dos& dos, const std::string& list_path, const std::string& menu_path, const ScannerIo& io) {
  Scanner s(dos, io);
  return s.run(list_path, menu_path);
}

}  // namespace vxr::menu
