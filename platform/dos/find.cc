// Find first / find next through the DTA. The DTA's reserved 21 bytes keep
// the search as DOS keeps it: drive, the 11-byte pattern, the attribute, the
// next entry and the directory's first cluster (on a FAT drive; undelete
// reads it there), then the search slot that remembers a Linux directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos.h"

namespace vxr::dos {

namespace {

// Runs a wildcard directory search as a resumable walk whose position lives in the caller's DTA.
// The first call resolves the path, writes the resume fields with index 0 and goes straight into
// the same step that later calls use. That step starts at the stored index, stores the one after
// each entry it examines and returns on the first match. A host directory is reached through a
// slot in searches_, an image directory through its first cluster with no slot. Device names are
// answered at once, without a walk.
enum : size_t {
  DTA_DRIVE = 0x00,
  DTA_PATTERN = 0x01,
  DTA_SEARCH_ATTR = 0x0C,
  DTA_INDEX = 0x0D,
  DTA_CLUSTER = 0x0F,
  DTA_SLOT = 0x11,
  DTA_ATTR = 0x15,
  DTA_TIME = 0x16,
  DTA_DATE = 0x18,
  DTA_SIZE = 0x1A,
  DTA_NAME = 0x1E,
};
// Tells find_step that the DTA belongs to an image search; on a host drive the range check on the
// slot turns it into "no more files".
constexpr uint16_t NO_SLOT = 0xFFFF;
// An entry carrying one of these bits is hidden unless the search asked for that bit. Entry 0x12
// with search 0x10 leaves 0x12 & 0x16 & ~0x10 = 0x02, so it is skipped; read-only and archive
// never hide an entry.
constexpr uint8_t MATCH_BITS = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Written byte by byte, low byte first, because fields such as DTA_INDEX sit at odd offsets.
void wr16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Touches only the bytes from DTA_ATTR on, so the resume fields below it survive each hit. The
// name field is cleared to 13 bytes and at most 12 are copied, which keeps the closing zero.
void fill_found(uint8_t* dta, uint8_t attr, FileTime t, uint64_t size, const std::string& name) {
  dta[DTA_ATTR] = attr;
  wr16(dta + DTA_TIME, t.time);
  wr16(dta + DTA_DATE, t.date);
  uint32_t s = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
  for (int i = 0; i < 4; ++i) dta[DTA_SIZE + i] = uint8_t(s >> (8 * i));
  std::memset(dta + DTA_NAME, 0, 13);
  std::memcpy(dta + DTA_NAME, name.data(), name.size() > 12 ? 12 : name.size());
}

}  // namespace

Status Dos::find_first(std::string_view pattern, uint16_t attr) {
  uint8_t* dta = dta_;
  if (!dta) return failed_status(ERR_NO_MORE_FILES);
  auto p = parse_path(pattern, true);
  if (!p.ok()) return failed_status(p.error);
  // Set before anything below can return, so a device hit or a failure does not leave an earlier
  // search's slot in the DTA.
  wr16(dta + DTA_SLOT, NO_SLOT);
  if (p.value.device != Device::NONE) {
    // Devices are found in any directory, as DOS finds them.
    std::string_view last = p.value.comps.back();
    std::string name;
    // The extension is dropped: "nul.txt" gives "NUL". Without a dot, find returns npos and the
    // whole name is taken.
    for (char c : last.substr(0, last.find('.'))) name += char(dos_upper(uint8_t(c)));
    fill_found(dta, 0, file_time_now(), 0, name);
    return {};
  }
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (p.value.comps.empty()) return failed_status(ERR_NO_MORE_FILES);
  FcbName pat;
  if (!parse_component(p.value.comps.back(), true, pat)) return failed_status(ERR_FILE_NOT_FOUND);
  wr16(dta + DTA_CLUSTER, 0);
  if (is_image(p.value.drive)) return image_find_first(p.value, dta, pat, attr);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  // Asked for here because find_step would report an unreadable directory as "no more files"
  // instead of a bad path.
  if (!listing(p.value.drive, loc.value.parent)) return failed_status(ERR_PATH_NOT_FOUND);
  // A slot per directory; the one unused longest goes to a new search.
  uint16_t slot = 0;
  for (uint16_t i = 0; i < searches_.size(); ++i) {
    const SearchSlot& s = searches_[i];
    // Searches of one directory can share a slot, since pattern, attribute and position are in
    // each DTA and not in the slot.
    if (s.used && s.drive == p.value.drive && s.rel == loc.value.parent) {
      slot = i;
      break;
    }
    if (!s.used || s.last_use < searches_[slot].last_use) slot = i;
  }
  SearchSlot& s = searches_[slot];
  s.used = true;
  s.drive = p.value.drive;
  s.rel = loc.value.parent;
  s.last_use = ++search_clock_;
  // Stored one higher than the drive index, so a zeroed DTA names no drive.
  dta[DTA_DRIVE] = uint8_t(p.value.drive + 1);
  std::memcpy(dta + DTA_PATTERN, pat.data(), 11);
  dta[DTA_SEARCH_ATTR] = uint8_t(attr);
  wr16(dta + DTA_INDEX, 0);
  wr16(dta + DTA_SLOT, slot);
  return find_step(dta);
}

Status Dos::find_next() {
  if (!dta_) return failed_status(ERR_NO_MORE_FILES);
  return find_step(dta_);
}

Status Dos::find_step(uint8_t* dta) {
  // The range test must come first: a drive byte of 0 less 1 would wrap to 255 in is_image.
  if (dta[DTA_DRIVE] >= 1 && dta[DTA_DRIVE] <= mem::DOS_DRIVE_COUNT && is_image(uint8_t(dta[DTA_DRIVE] - 1)) &&
      rd16(dta + DTA_SLOT) == NO_SLOT)
    return image_find_step(dta);
  uint16_t slot = rd16(dta + DTA_SLOT);
  // The DTA is in the program's hands, so slot and drive are checked against the table before use.
  if (slot >= searches_.size() || !searches_[slot].used || searches_[slot].drive + 1 != dta[DTA_DRIVE])
    return failed_status(ERR_NO_MORE_FILES);
  SearchSlot& s = searches_[slot];
  s.last_use = ++search_clock_;
  const uint8_t drive = s.drive;
  const std::string rel = s.rel;
  FcbName pat;
  std::memcpy(pat.data(), dta + DTA_PATTERN, 11);
  const uint8_t attr = dta[DTA_SEARCH_ATTR];
  const bool root = rel.empty();
  const DosDriveRecord& dr = table_.drive(drive);
  const bool label_item = root && (attr & ATTR_VOLUME) && (dr.flags & DRIVE_LABEL);
  const bool label_only = attr == ATTR_VOLUME;
  // Counts the positions ahead of the listing: 1 for a label in the root, 2 for the dot entries of
  // a subdirectory, 0 otherwise. In a subdirectory index 0 is ".", 1 is ".." and 2 is listing
  // entry 0.
  const uint32_t prefix = (label_item ? 1 : 0) + (root ? 0 : 2);

  int dirfd = open_beneath(drive, rel, O_PATH | O_DIRECTORY);
  if (dirfd < 0) return failed_status(ERR_NO_MORE_FILES);
  Status result{ERR_NO_MORE_FILES};
  for (uint32_t index = rd16(dta + DTA_INDEX);; ++index) {
    // The stored index has 16 bits; stopping here keeps index + 1 from wrapping to 0 and starting
    // the search over.
    if (index >= 0xFFFF) break;
    // Stored before the tests, so a hit resumes at the entry after it.
    wr16(dta + DTA_INDEX, uint16_t(index + 1));
    if (index < prefix) {
      if (label_item && index == 0) {
        FcbName l;
        std::memcpy(l.data(), dr.label, 11);
        if (!fcb_match(pat, l)) continue;
        fill_found(dta, ATTR_VOLUME, file_time_now(), 0, fcb_to_display(l));
        result = {};
        break;
      }
      if (label_only) continue;
      // "." and ".." lead every subdirectory.
      bool dot = index == (label_item ? 1u : 0u);
      FcbName f = fcb_of(dot ? "." : "..");
      if (!fcb_match(pat, f) || !(attr & ATTR_DIRECTORY)) continue;
      struct stat st;
      if (fstatat(dirfd, dot ? "." : "..", &st, 0) != 0) continue;
      fill_found(dta, ATTR_DIRECTORY, file_time_from_unix(st.st_mtim.tv_sec), 0, dot ? "." : "..");
      result = {};
      break;
    }
    if (label_only) break;
    const DirListing* l = listing(drive, rel);
    if (!l || index - prefix >= l->size()) break;
    const DirEntry& e = l->at(index - prefix);
    if (!fcb_match(pat, e.dos)) continue;
    const DirEntry entry = e;  // the listing may be read again below
    const std::string& name = entry.linux_name;
    struct stat st;
    // A listed name may have vanished since the listing was read; it is passed over.
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string entry_rel = rel.empty() ? name : rel + "/" + name;
    if (S_ISLNK(st.st_mode)) {
      // A link is shown as what it leads to, and only when that is beneath the root.
      int fd = open_beneath(drive, entry_rel, O_PATH);
      if (fd < 0) continue;
      // Overwrites the link's own data, so the type, size and time used below are the target's.
      int r = fstat(fd, &st);
      ::close(fd);
      if (r != 0) continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    uint8_t a = read_attributes(drive, entry_rel, st);
    if (a & MATCH_BITS & ~attr) continue;
    fill_found(dta, a, file_time_from_unix(st.st_mtim.tv_sec), S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size),
               fcb_to_display(entry.dos));
    shown(drive, rel, entry);
    result = {};
    break;
  }
  ::close(dirfd);
  // The loop leaves by break, not return, so that dirfd is closed on hits and misses alike.
  if (!result.ok()) return failed_status(result.error);
  return result;
}

// ---- On a FAT image: the directory's own entries, in their order

Status Dos::image_find_first(const ParsedPath& p, uint8_t* dta, const FcbName& pattern, uint16_t attr) {
  ParsedPath dir = p;
  dir.comps.pop_back();
  dir.comps.emplace_back("X");  // a stand-in leaf: the walk stops at the parent
  auto ip = image_locate(dir);
  if (!ip.ok()) return failed_status(ip.error == ERR_FILE_NOT_FOUND ? uint16_t(ERR_PATH_NOT_FOUND) : ip.error);
  dta[DTA_DRIVE] = uint8_t(p.drive + 1);
  std::memcpy(dta + DTA_PATTERN, pattern.data(), 11);
  dta[DTA_SEARCH_ATTR] = uint8_t(attr);
  wr16(dta + DTA_INDEX, 0);
  // The directory is remembered by its start cluster, 0 for the root, so later steps need no path.
  wr16(dta + DTA_CLUSTER, ip.value.parent.first_cluster());
  wr16(dta + DTA_SLOT, NO_SLOT);
  return image_find_step(dta);
}

// Reloads the directory on each call, so entries changed between two calls are seen. The index
// counts raw entries, erased ones included.
Status Dos::image_find_step(uint8_t* dta) {
  uint8_t drive = uint8_t(dta[DTA_DRIVE] - 1);
  if (uint16_t e = drive_ready(drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed_status(e);
  FatDirectory dir;
  if (!dir.load(volume(drive), rd16(dta + DTA_CLUSTER)).ok()) return failed_status(image_fail());
  FcbName pat;
  std::memcpy(pat.data(), dta + DTA_PATTERN, 11);
  const uint8_t attr = dta[DTA_SEARCH_ATTR];
  for (uint32_t index = rd16(dta + DTA_INDEX); index < dir.count(); ++index) {
    FatDirEntry e = dir.get(index);
    // The index is not moved past the end mark, so another find next stops here again.
    if (e.end()) break;
    wr16(dta + DTA_INDEX, uint16_t(index + 1));
    if (!e.in_use()) continue;
    uint8_t a = e.attr();
    // A label is found only when asked for; a search for labels alone finds nothing else.
    if ((a & ATTR_VOLUME) ? !(attr & ATTR_VOLUME) : attr == ATTR_VOLUME) continue;
    if (!(a & ATTR_VOLUME) && (a & MATCH_BITS & ~attr)) continue;
    FcbName n = e.name();
    if (!fcb_match(pat, n)) continue;
    fill_found(dta, a, {e.time(), e.date()}, (a & ATTR_DIRECTORY) ? 0 : e.size(), fcb_to_display(n));
    return {};
  }
  return failed_status(ERR_NO_MORE_FILES);
}

}  // namespace vxr::dos
