/*
 * Turns a drive list such as "C=/work,ro;A=,removable" into DriveSpec entries and keeps the
 * resulting drive table in the arena. check_drive_text parses the list, then checks the roots
 * against Linux; init takes the specs and writes one drive record and one media record for each.
 * Roots and the printer target lie in one shared text area that put_text only appends to, and the
 * records hold offsets and lengths into it. init must have run before the other table methods mean
 * anything. to_spec_text goes the other way and writes the present drives as text in the same
 * form.
 */
#include "platform/dos/drive_table.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/dos/names.h"

namespace vxr::dos {

namespace {

constexpr char STATE_MAGIC[4] = {'V', 'X', 'D', 'S'};
constexpr uint8_t STATE_VERSION = 1;

// The whole text must be the number: "12x" fails because from_chars stops early, and a value too
// big for T fails through r.ec. A failed call may still have changed out, as "12x" leaves 12
// there.
template <class T>
bool parse_number(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The '=' in second place tells a drive from an option, so an option with a one-letter name and a
// value would be taken for a drive.
bool starts_drive(std::string_view item) {
  return item.size() >= 2 && item[1] == '=' && ((item[0] >= 'A' && item[0] <= 'Z') || (item[0] >= 'a' && item[0] <= 'z'));
}

// Stops at one character so that "/" survives; "/work//" becomes "/work". The result points into
// the caller's text.
std::string_view trim_root(std::string_view r) {
  while (r.size() > 1 && r.back() == '/') r.remove_suffix(1);
  return r;
}

}  // namespace

// Fills exactly 11 bytes, padded with spaces and without a terminator. A first dot that leaves at
// most 8 characters before it and 3 after splits the text as a file name: "disk.one" puts DISK at
// 0 and ONE at 8. Other text is copied straight, dot included, and cut at 11.
void label_from_text(std::string_view text, char out[11]) {
  std::memset(out, ' ', 11);
  size_t dot = text.find('.');
  if (dot != std::string_view::npos && dot <= 8 && text.size() - dot - 1 <= 3) {
    for (size_t i = 0; i < dot; ++i) out[i] = char(dos_upper(uint8_t(text[i])));
    for (size_t i = dot + 1; i < text.size(); ++i) out[8 + i - dot - 1] = char(dos_upper(uint8_t(text[i])));
    return;
  }
  for (size_t i = 0; i < text.size() && i < 11; ++i) out[i] = char(dos_upper(uint8_t(text[i])));
}

namespace {

// The options that may follow an "X=path" item, one row each: a name and what
// it does to the drive before it. A flag takes no value.
struct DriveOption {
  std::string_view name;
  bool (*apply)(DriveSpec& s, std::string_view value, bool has_value);
};

// A value, as in "ro=1", makes the option fail, though the flag is set by then; the parser gives
// up on the whole list anyway.
bool set_flag(DriveSpec& s, uint8_t flag, bool has_value) {
  s.flags |= flag;
  return !has_value;
}

constexpr DriveOption DRIVE_OPTIONS[] = {
    {"ro", [](DriveSpec& s, std::string_view, bool v) { return set_flag(s, DRIVE_READ_ONLY, v); }},
    {"wp", [](DriveSpec& s, std::string_view, bool v) { return set_flag(s, DRIVE_WRITE_PROTECT, v); }},
    {"removable", [](DriveSpec& s, std::string_view, bool v) { return set_flag(s, DRIVE_REMOVABLE, v); }},
    {"notready",
     [](DriveSpec& s, std::string_view v, bool has) {
       // Bare "notready" lasts for good, while "notready=3" is a count that absolute_io takes down
       // by one with each refused access. "notready=" fails, as an empty number does.
       if (!has) {
         s.not_ready = NOT_READY_ALWAYS;
         return true;
       }
       return parse_number(v, s.not_ready);
     }},
    {"label",
     [](DriveSpec& s, std::string_view v, bool) {
       s.flags |= DRIVE_LABEL;
       label_from_text(v, s.label);
       return true;
     }},
    {"quota",
     [](DriveSpec& s, std::string_view v, bool) {
       s.flags |= DRIVE_QUOTA;
       return parse_number(v, s.quota);
     }},
    {"geom",
     [](DriveSpec& s, std::string_view v, bool) {
       // Sectors per cluster come first, then bytes per sector, as in "geom=8:512". Zero is
       // refused because a zero in the record stands for a geometry not given.
       size_t colon = v.find(':');
       return colon != std::string_view::npos && parse_number(v.substr(0, colon), s.sectors_per_cluster) &&
              parse_number(v.substr(colon + 1), s.bytes_per_sector) && s.sectors_per_cluster && s.bytes_per_sector;
     }},
    {"network", [](DriveSpec& s, std::string_view, bool v) { return set_flag(s, DRIVE_NETWORK, v); }},
    {"subst",
     [](DriveSpec& s, std::string_view, bool v) {
       s.mapping = MAP_SUBST;
       return !v;
     }},
    {"joined",
     [](DriveSpec& s, std::string_view, bool v) {
       // Shares one field with "subst", so the later of the two options wins.
       s.mapping = MAP_JOINED;
       return !v;
     }},
    {"bad",
     [](DriveSpec& s, std::string_view v, bool) {
       uint32_t sector = 0;
       // The limit must be kept here: init copies the list into the drive's media record without a
       // check of its own.
       if (s.bad.size() >= BAD_SECTORS_MAX || !parse_number(v, sector)) return false;
       s.bad.push_back(sector);
       return true;
     }},
};

// What a drive's root may be on Linux, one row a kind: the file type that
// selects it and the flags it gives the drive.
struct DriveKindRow {
  DriveKind kind;
  mode_t type;  // S_IFDIR, S_IFREG
  uint8_t flags;
  const char* wanted;  // for the message when nothing fits
};

// Both the choice of kind and the error message in resolve_drive_roots walk this table, so a new
// row serves both.
constexpr DriveKindRow DRIVE_KINDS[] = {
    {DriveKind::DIRECTORY, S_IFDIR, 0, "a directory"},
    {DriveKind::IMAGE, S_IFREG, DRIVE_IMAGE, "a FAT image file"},
};

}  // namespace

// Comma and semicolon separate alike, so a path can hold neither. An option applies to the last
// drive read. On failure err holds just the offending item, and out may keep the drives read so
// far.
bool parse_drive_specs(std::string_view text, std::vector<DriveSpec>& out, std::string& err) {
  out.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(",;", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    if (starts_drive(item)) {
      DriveSpec s;
      s.drive = uint8_t(dos_upper(uint8_t(item[0])) - 'A');
      s.root = std::string(trim_root(item.substr(2)));
      if (!s.root.empty() && s.root[0] != '/') {
        err = std::string(item);
        return false;
      }
      // A letter given twice makes two entries; init writes them in order, so the later one
      // stands.
      out.push_back(std::move(s));
      continue;
    }
    if (out.empty()) {
      err = std::string(item);
      return false;
    }
    size_t eq = item.find('=');
    std::string_view key = item.substr(0, eq);
    bool has_value = eq != std::string_view::npos;
    std::string_view val = has_value ? item.substr(eq + 1) : std::string_view{};
    const DriveOption* opt = nullptr;
    for (const DriveOption& o : DRIVE_OPTIONS)
      if (o.name == key) opt = &o;
    if (!opt || !opt->apply(out.back(), val, has_value)) {
      err = std::string(item);
      return false;
    }
  }
  // Only a removable drive may be empty.
  for (const DriveSpec& s : out) {
    // Checked after the loop because "A=" comes before the "removable" that permits it.
    if (s.root.empty() && !(s.flags & DRIVE_REMOVABLE)) {
      err = std::string(1, char('A' + s.drive)) + "=";
      return false;
    }
  }
  return true;
}

// Looks at the file type alone, following links; the contents are not checked for a FAT.
bool DriveTable::is_image_file(std::string_view root) {
  struct stat st;
  return !root.empty() && ::stat(std::string(root).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool resolve_drive_roots(std::vector<DriveSpec>& specs, std::string& err) {
  for (DriveSpec& s : specs) {
    if (s.root.empty()) continue;  // an empty floppy drive
    std::string item = std::string(1, char('A' + s.drive)) + "=" + s.root;
    char real[PATH_MAX];
    struct stat st;
    if (!::realpath(s.root.c_str(), real) || ::stat(real, &st) != 0) {
      err = item + ": " + std::strerror(errno);
      return false;
    }
    const DriveKindRow* row = nullptr;
    for (const DriveKindRow& k : DRIVE_KINDS)
      if ((st.st_mode & S_IFMT) == k.type) row = &k;
    if (!row) {
      err = item + ": not " + std::string(DRIVE_KINDS[0].wanted);
      for (size_t i = 1; i < std::size(DRIVE_KINDS); ++i)
        err += std::string(i + 1 == std::size(DRIVE_KINDS) ? " or " : ", ") + DRIVE_KINDS[i].wanted;
      return false;
    }
    // The resolved path has no links or relative parts left, which matters to build_cds: it finds
    // a host drive by comparing roots as text.
    s.root = real;
    s.kind = row->kind;
    s.flags |= row->flags;
  }
  return true;
}

bool check_drive_text(std::string_view text, std::vector<DriveSpec>& out, std::string& err) {
  std::string bad;
  if (!parse_drive_specs(text, out, bad)) {
    err = "cannot use \"" + bad + "\"";
    return false;
  }
  return resolve_drive_roots(out, err);
}

bool DriveTable::initialized() const {
  const DosSystemHeader& h = header();
  return std::memcmp(h.magic, STATE_MAGIC, 4) == 0 && h.version == STATE_VERSION;
}

// Needs room for the text and a zero byte: with text_used 0, "/work" gets offset 0 and length 5,
// and text_used becomes 6. Replaced texts are not reclaimed, so repeated root or printer changes
// use the area up. On failure off and len stay untouched.
bool DriveTable::put_text(std::string_view s, uint16_t& off, uint16_t& len) {
  DosSystemHeader& h = header();
  const uint32_t room = mem::DOS_TEXT_END - mem::DOS_TEXT;
  if (s.size() + 1 > room - h.text_used) return false;
  arena_.write(mem::DOS_TEXT + h.text_used, s.data(), s.size());
  arena_.wr8(mem::DOS_TEXT + h.text_used + uint32_t(s.size()), 0);
  off = h.text_used;
  len = uint16_t(s.size());
  h.text_used = uint16_t(h.text_used + s.size() + 1);
  return true;
}

bool DriveTable::init(const std::vector<DriveSpec>& specs, uint8_t dos_major, uint8_t dos_minor) {
  std::memset(arena_.at(mem::DOS_STATE), 0, mem::DOS_STATE_END - mem::DOS_STATE);
  std::memset(arena_.at(mem::DOS_TABLES), 0, mem::DOS_TABLES_END - mem::DOS_TABLES);
  DosSystemHeader& h = header();
  h.version = STATE_VERSION;
  h.current_drive = 2;
  h.last_drive = uint8_t(mem::DOS_DRIVE_COUNT);
  h.dos_major = dos_major;
  h.dos_minor = dos_minor;
  h.prn_state = PRN_NOT_READY;
  std::vector<DriveSpec> all = specs;
  bool has_c = false;
  for (const auto& s : all) has_c |= s.drive == 2;
  // Without a C: in the list, C: becomes the Linux root, so the current drive set above (2 = C)
  // exists.
  if (!has_c) {
    DriveSpec c;
    c.drive = 2;
    c.root = "/";
    all.push_back(c);
  }
  for (const auto& s : all) {
    DosDriveRecord& r = drive(s.drive);
    std::memset(&r, 0, sizeof r);
    r.flags = uint8_t(s.flags | DRIVE_PRESENT);
    DosMediaRecord& m = media(s.drive);
    m.mapping = s.mapping;
    m.bad_count = uint8_t(s.bad.size());
    for (size_t i = 0; i < s.bad.size(); ++i) m.bad[i] = s.bad[i];
    r.not_ready = s.not_ready;
    std::memcpy(r.label, s.label, 11);
    r.sectors_per_cluster = s.sectors_per_cluster;
    r.bytes_per_sector = s.bytes_per_sector;
    if (s.flags & DRIVE_QUOTA) {
      if (!r.sectors_per_cluster) r.sectors_per_cluster = 1;
      if (!r.bytes_per_sector) r.bytes_per_sector = 512;
      // The quota is in bytes and a partial cluster is dropped: 1000000 bytes at 4 sectors of 512
      // give 488 clusters. The 64-bit product cannot overflow, and the count is capped at 32 bits.
      uint64_t clusters = s.quota / (uint64_t(r.sectors_per_cluster) * r.bytes_per_sector);
      r.total_clusters = r.free_clusters = clusters > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(clusters);
    }
    if (!put_text(s.root, r.root_off, r.root_len)) return false;
  }
  // Written last, so an init that runs out of text room returns before marking the table as
  // initialized.
  std::memcpy(h.magic, STATE_MAGIC, 4);
  return true;
}

void DriveTable::set_base_date(uint16_t year, uint8_t month, uint8_t day) {
  DosSystemHeader& h = header();
  h.base_year = year;
  h.base_month = month;
  h.base_day = day;
}

std::string_view DriveTable::root(uint8_t d) const {
  const DosDriveRecord& r = drive(d);
  return {reinterpret_cast<const char*>(arena_.at(mem::DOS_TEXT + r.root_off)), r.root_len};
}

// The text is stored first, so a full text area leaves the drive as it was. A new root also
// empties the current directory, which belonged to the old tree, and sets the image flag afresh.
bool DriveTable::set_root(uint8_t d, std::string_view root) {
  DosDriveRecord& r = drive(d);
  if (!put_text(trim_root(root), r.root_off, r.root_len)) return false;
  r.root_gen = uint16_t(r.root_gen + 1);
  r.cwd[0] = 0;
  r.flags = uint8_t(is_image_file(root) ? r.flags | DRIVE_IMAGE : r.flags & ~DRIVE_IMAGE);
  return true;
}

std::string_view DriveTable::printer_target() const {
  const DosSystemHeader& h = header();
  return {reinterpret_cast<const char*>(arena_.at(mem::DOS_TEXT + h.prn_off)), h.prn_len};
}

// An empty target drops the name but still sets the state. If a new target does not fit, both name
// and state stay as they were.
bool DriveTable::set_printer(uint8_t state, std::string_view target) {
  DosSystemHeader& h = header();
  if (!target.empty() && !put_text(target, h.prn_off, h.prn_len)) return false;
  if (target.empty()) h.prn_len = 0;
  h.prn_state = state;
  return true;
}

std::string_view DriveTable::cwd(uint8_t d) const {
  const DosDriveRecord& r = drive(d);
  // The bounded length keeps the view inside the field even if no zero byte is found.
  return {r.cwd, strnlen(r.cwd, sizeof r.cwd)};
}

// A path longer than CWD_MAX is cut without notice; the rest of the field is zeroed so no tail of
// a longer old path shows.
void DriveTable::set_cwd(uint8_t d, std::string_view path) {
  DosDriveRecord& r = drive(d);
  size_t n = path.size() > CWD_MAX ? CWD_MAX : path.size();
  std::memcpy(r.cwd, path.data(), n);
  std::memset(r.cwd + n, 0, sizeof r.cwd - n);
}

// Gives the state as it is now, not as first configured: a "notready" count is what remains of it.
std::string DriveTable::to_spec_text() const {
  std::string s;
  for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) {
    if (!present(d)) continue;
    const DosDriveRecord& r = drive(d);
    if (!s.empty()) s += ';';
    s += char('A' + d);
    s += '=';
    s += root(d);
    if (r.flags & DRIVE_READ_ONLY) s += ",ro";
    if (r.flags & DRIVE_WRITE_PROTECT) s += ",wp";
    if (r.flags & DRIVE_REMOVABLE) s += ",removable";
    if (r.flags & DRIVE_NETWORK) s += ",network";
    const DosMediaRecord& m = media(d);
    if (m.mapping == MAP_SUBST) s += ",subst";
    if (m.mapping == MAP_JOINED) s += ",joined";
    for (uint8_t i = 0; i < m.bad_count && i < BAD_SECTORS_MAX; ++i) s += ",bad=" + std::to_string(m.bad[i]);
    if (r.not_ready == NOT_READY_ALWAYS) s += ",notready";
    else if (r.not_ready) s += ",notready=" + std::to_string(r.not_ready);
    if (r.flags & DRIVE_LABEL) {
      // Only the padding at the end goes; "DISK    ONE" keeps its inner spaces, and
      // label_from_text puts it back into the same 11 bytes.
      std::string l(r.label, 11);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      s += ",label=" + l;
    }
    // Written from the free clusters, not the total: 400 free clusters of 2048 bytes give
    // "quota=819200", and a table built from that text starts with 400 as both total and free.
    if (r.flags & DRIVE_QUOTA)
      s += ",quota=" + std::to_string(uint64_t(r.free_clusters) * r.sectors_per_cluster * r.bytes_per_sector);
    if (r.sectors_per_cluster)
      s += ",geom=" + std::to_string(r.sectors_per_cluster) + ":" + std::to_string(r.bytes_per_sector);
  }
  return s;
}

}  // namespace vxr::dos
