// The one path resolver: DOS text rules first (drive, separators, "." and
// "..", devices), then a case-insensitive walk on Linux beneath the root.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"

namespace vxr::dos {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// An empty dir is the drive's root. No slash is put in front then, as the result must stay
// relative to the root descriptor.
std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string s = dir;
  s += '/';
  s += name;
  return s;
}

// Only ASCII letters change; bytes from 80h up stay as they are.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(dos_upper(uint8_t(c)));
  return u;
}

bool all_dots(std::string_view s) { return s.find_first_not_of('.') == std::string_view::npos; }

}  // namespace

// Only a device name on a drive that serves a Linux directory needs a look at the disk. A
// directory of that name does not count, so the device stays.
Result<Dos::ParsedPath> Dos::parse_path(std::string_view path, bool allow_wild_last) {
  auto p = parse_path_text(path, allow_wild_last);
  if (!p.ok() || p.value.device == Device::NONE || !serves_directory(p.value.drive)) return p;
  // An existing Linux file named like a device ("aux.c") is that file; on a
  // FAT disk the device wins, as in DOS.
  ParsedPath file = p.value;
  // locate returns before looking up the last component when a device is set, so the copy has it
  // cleared.
  file.device = Device::NONE;
  auto loc = locate(file);
  if (loc.ok() && loc.value.exists && !loc.value.is_dir) p.value.device = Device::NONE;
  return p;
}

// Works on the text and the drive table without touching the disk, so the components it returns
// need not exist.
Result<Dos::ParsedPath> Dos::parse_path_text(std::string_view path, bool allow_wild_last) const {
  ParsedPath p;
  p.drive = current_drive();
  if (path.find('\0') != std::string_view::npos) return {ERR_PATH_NOT_FOUND, {}};
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    uint8_t c = dos_upper(uint8_t(rest[0]));
    if (c < 'A' || c > 'Z') return {ERR_INVALID_DRIVE, {}};
    p.drive = uint8_t(c - 'A');
    rest.remove_prefix(2);
  }
  if (!table_.present(p.drive)) return {ERR_INVALID_DRIVE, {}};
  // Just a wholly empty path fails here: "C:" has an empty rest and means C's current directory.
  if (path.empty()) return {ERR_PATH_NOT_FOUND, {}};
  // ".." is settled on the text, so "X\..\F" gives F without asking whether X exists. Names of
  // three or more dots are refused.
  auto push = [&p](std::string_view comp) -> bool {
    if (comp.empty() || comp == ".") return true;
    if (comp == "..") {
      if (!p.comps.empty()) p.comps.pop_back();  // never above the root
      return true;
    }
    if (all_dots(comp)) return false;
    p.comps.emplace_back(comp);
    return true;
  };
  // A path without a leading separator starts from that drive's own current directory: with A\B
  // current on C, "C:F" gives A, B, F.
  if (rest.empty() || !is_sep(rest[0])) {
    std::string_view cwd = table_.cwd(p.drive);
    size_t pos = 0;
    while (pos < cwd.size()) {
      size_t end = cwd.find('\\', pos);
      if (end == std::string_view::npos) end = cwd.size();
      push(cwd.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !is_sep(rest[end])) ++end;
    std::string_view comp = rest.substr(pos, end - pos);
    // The place of a bad component picks the error: "A\..." is file not found, "...\A" path not
    // found. In "A\" the A is not last, so a wildcard there would be refused.
    bool last = end >= rest.size();
    if (!push(comp)) return {last ? uint16_t(ERR_FILE_NOT_FOUND) : uint16_t(ERR_PATH_NOT_FOUND), {}};
    if (!last && comp.find_first_of("*?") != std::string_view::npos) return {ERR_PATH_NOT_FOUND, {}};
    pos = end + 1;
  }
  if (!p.comps.empty()) {
    const std::string& last = p.comps.back();
    bool wild = last.find_first_of("*?") != std::string::npos;
    if (wild && !allow_wild_last) return {ERR_FILE_NOT_FOUND, {}};
    if (!wild) p.device = device_of(last);
  }
  return {ERR_NONE, std::move(p)};
}

bool Dos::root_is_slash(uint8_t drive) const { return table_.root(drive) == "/"; }

// The descriptor belongs to roots_, and callers must not close it. It is reopened when the table's
// root text or generation differs, and the cached listings go with the old one. A failed open is
// tried again on the next call.
int Dos::root_fd(uint8_t drive) {
  RootFd& r = roots_[drive];
  const DosDriveRecord& d = table_.drive(drive);
  std::string_view root = table_.root(drive);
  if (r.fd >= 0 && r.gen == d.root_gen && r.path == root) return r.fd;
  if (r.fd >= 0) {
    ::close(r.fd);
    cache_.clear();
  }
  r.path = std::string(root);
  r.gen = d.root_gen;
  r.fd = ::open(r.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return r.fd;
}

// Failure is a negative value; a drive whose root cannot be opened gives -ENOENT.
int Dos::open_beneath(uint8_t drive, const std::string& rel, int flags, mode_t mode) {
  int rfd = root_fd(drive);
  if (rfd < 0) return -ENOENT;
  return opener_.open(rfd, root_is_slash(drive), rel, flags, mode);
}

// On null, errno is set when the root is missing. The listing belongs to cache_, which root_fd may
// clear, so it should not be kept across later calls.
const DirListing* Dos::listing(uint8_t drive, const std::string& rel) {
  int rfd = root_fd(drive);
  if (rfd < 0) {
    errno = ENOENT;
    return nullptr;
  }
  return cache_.get(drive, rfd, rel,
                    [&](const std::string& r) { return open_beneath(drive, r, O_RDONLY | O_DIRECTORY); });
}

// Finds a DOS component in a Linux directory in three tries: exact case, upper-cased name, then
// 8.3 form or alias. "readme.txt" misses ReadMe.txt on the first and finds it on the second. Where
// two names differ just in case, the exact one wins.
bool Dos::lookup(uint8_t drive, const std::string& dir, std::string_view comp, Found& out) {
  int rfd = root_fd(drive);
  if (rfd < 0 || comp.empty()) return false;
  auto is_dir_at = [&](const std::string& rel, uint8_t dtype) {
    if (dtype == DT_DIR) return true;
    // Links and unknown types need a stat that follows links; other types are settled by the
    // listing alone.
    if (dtype != DT_UNKNOWN && dtype != DT_LNK) return false;
    struct stat st;
    return fstatat(rfd, rel.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
  };
  // Exact case first: one stat, no listing.
  std::string linux_comp = dos_name_to_linux(comp);
  std::string rel = join(dir, linux_comp);
  struct stat st;
  // A link that leads out of the drive (or nowhere) is no name at all: what
  // lies outside must not show, not even whether it exists.
  auto stays_inside = [&](const std::string& r) {
    // Nothing lies outside "/", so even a dangling link counts as a name there, though not as a
    // directory.
    if (root_is_slash(drive)) return true;
    int fd = open_beneath(drive, r, O_PATH);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  };
  if (fstatat(rfd, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode) && !stays_inside(rel)) {
      // Returning here skips the listing, which would find the same link again. locate passes the
      // mark on as blocked, so a caller can tell this name from a free one.
      out.hidden = true;
      return false;
    }
    out.name = std::move(linux_comp);
    out.is_dir = S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && is_dir_at(rel, DT_LNK));
    return true;
  }
  const DirListing* l = listing(drive, dir);
  if (!l) return false;
  const DirEntry* e = l->find_upper(upper(comp));
  if (!e) {
    FcbName f;
    if (parse_component(comp, false, f)) e = l->find_dos(f);
  }
  if (!e) return false;
  std::string found = join(dir, e->linux_name);
  // A listed type other than link or unknown spares this extra stat.
  if ((e->dtype == DT_LNK || e->dtype == DT_UNKNOWN) && fstatat(rfd, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode) && !stays_inside(found)) {
    out.hidden = true;
    return false;
  }
  out.name = e->linux_name;
  out.is_dir = is_dir_at(join(dir, e->linux_name), e->dtype);
  return true;
}

// Each component before the last must be an existing directory. A missing last one is no error:
// exists stays false and leaf empty, while parent and last tell where it could be created.
Result<Dos::Located> Dos::locate(const ParsedPath& p) {
  Located loc;
  loc.drive = p.drive;
  loc.device = p.device;
  if (p.comps.empty()) {
    loc.exists = loc.is_dir = true;
    return {ERR_NONE, std::move(loc)};
  }
  std::string dir;
  for (size_t i = 0; i + 1 < p.comps.size(); ++i) {
    Found f;
    if (!lookup(p.drive, dir, p.comps[i], f) || !f.is_dir) return {ERR_PATH_NOT_FOUND, {}};
    dir = join(dir, f.name);
  }
  loc.parent = std::move(dir);
  loc.last = p.comps.back();
  // A device still needs a valid directory in front of it, but its own name is not looked up.
  if (loc.device != Device::NONE) return {ERR_NONE, std::move(loc)};
  Found f;
  if (lookup(p.drive, loc.parent, loc.last, f)) {
    loc.leaf = std::move(f.name);
    loc.exists = true;
    loc.is_dir = f.is_dir;
  }
  loc.blocked = f.hidden;
  return {ERR_NONE, std::move(loc)};
}

// The name a new file gets on Linux: the whole name as the program gives it,
// in its case, a long one included (a Linux command line names files that
// way); only a name DOS would refuse is refused.
bool Dos::creation_name(std::string_view comp, std::string& out) {
  // The fixed form is a test and then dropped: "longfilename.text" passes as LONGFILE.TEX, yet out
  // keeps the whole name.
  FcbName f;
  if (!parse_component(comp, false, f)) return false;
  out = dos_name_to_linux(comp);
  return true;
}

void Dos::shown(uint8_t drive, const std::string& dir, const DirEntry& e) {
  // A name shown as itself needs no record: readme.txt shows as README.TXT, which is also its
  // lookup key. A name with no DOS form has an empty key and is recorded.
  if (fcb_to_display(e.dos) != dos_lookup_key(e.linux_name)) aliases_.record(drive, dir, e.linux_name, alias_number(e.dos));
}

// Turns exact Linux names into their shown forms, "src/main.c" to SRC\MAIN.C. An empty rel
// succeeds with an empty result; on false, out may hold the part done so far.
bool Dos::dos_names_of(uint8_t drive, const std::string& rel, std::string& out) {
  out.clear();
  std::string dir;
  size_t pos = 0;
  while (pos < rel.size()) {
    size_t end = rel.find('/', pos);
    if (end == std::string::npos) end = rel.size();
    std::string name = rel.substr(pos, end - pos);
    const DirListing* l = listing(drive, dir);
    if (!l) return false;
    const DirEntry* e = l->find_name(name);
    if (!e) return false;
    if (!out.empty()) out += '\\';
    out += fcb_to_display(e->dos);
    shown(drive, dir, *e);
    dir = join(dir, name);
    pos = end + 1;
  }
  return true;
}

void Dos::poll_media(uint8_t drive) {
  std::string disk;
  if (!hooks_.media_change || !hooks_.media_change(drive, disk)) return;
  if (!disk.empty()) {
    // A disk that is not there leaves the drive empty.
    char real[PATH_MAX];
    disk = ::realpath(disk.c_str(), real) ? std::string(real) : std::string();
  }
  change_disk(drive, disk);
}

// Each pass of the loop tests the drive afresh, so a Retry answer succeeds once the cause is gone.
uint16_t Dos::drive_ready(uint8_t drive, Access access, uint8_t area, bool no_critical) {
  poll_media(drive);
  for (;;) {
    DosDriveRecord& r = table_.drive(drive);
    // image_volume may replace this code. A fixed drive still at not ready returns an
    // invalid-drive error without calling the handler.
    uint8_t code = CRIT_NOT_READY;
    FatVolume* vol = nullptr;
    if (r.not_ready) {
      // Counts down once per test: a value of 2 fails twice and the third try goes on.
      // NOT_READY_ALWAYS is not counted down.
      if (r.not_ready != NOT_READY_ALWAYS) --r.not_ready;
    } else if ((r.flags & DRIVE_IMAGE) ? !(vol = image_volume(drive, code)) : root_fd(drive) < 0) {
      // No disk in the drive, or one that holds no FAT volume.
      if (!(r.flags & DRIVE_REMOVABLE) && code == CRIT_NOT_READY) return ERR_INVALID_DRIVE;
    } else if (access == Access::WRITE && ((r.flags & DRIVE_WRITE_PROTECT) || (vol && !vol->device().writable()))) {
      code = CRIT_WRITE_PROTECT;
    } else if (access == Access::WRITE && (r.flags & DRIVE_READ_ONLY)) {
      // Unlike write protection, a read-only drive gives a plain error and raises no critical one.
      return ERR_ACCESS_DENIED;
    } else {
      return ERR_NONE;
    }
    if (no_critical) return ERR_FAIL_I24;
    CritInfo ci;
    ci.ah = uint8_t(area | CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY | (area == CRIT_AREA_DATA ? CRIT_ALLOW_IGNORE : 0) |
                    (access == Access::WRITE ? CRIT_WRITE : 0));
    ci.drive = drive;
    ci.code = code;
    // DOS's extended errors for critical codes start at 13h, so code 2 gives 15h.
    ci.ext_error = uint16_t(0x13 + code);
    CritAnswer a = raise_critical(ci);
    if (a == CritAnswer::RETRY) continue;
    return critical_outcome(a);
  }
}

// Takes a positive errno; a negative result from open_beneath has to be negated first.
uint16_t Dos::linux_error(uint8_t drive, int err, Access access, bool no_critical) {
  // Goes through drive_ready so that the program meets the same write-protect critical error as in
  // a check made beforehand.
  if (err == EROFS && (table_.drive(drive).flags & DRIVE_WRITE_PROTECT))
    return drive_ready(drive, access, CRIT_AREA_DATA, no_critical);
  // The disk failed under us: DOS's "general failure", for the program's
  // handler to answer. The call cannot be redone from here, so Fail or Abort.
  if (err == EIO) {
    if (no_critical) return ERR_FAIL_I24;
    CritInfo ci;
    ci.ah = uint8_t(CRIT_AREA_DATA | CRIT_ALLOW_FAIL | (access == Access::WRITE ? CRIT_WRITE : 0));
    ci.drive = drive;
    ci.code = CRIT_GEN_FAILURE;
    ci.ext_error = uint16_t(0x13 + CRIT_GEN_FAILURE);
    return critical_outcome(raise_critical(ci));
  }
  return dos_error_from_errno(err);
}

}  // namespace vxr::dos
