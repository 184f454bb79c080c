// Handles and the file functions: create, open, read, write, seek, close,
// delete, rename, attributes, times, directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"

namespace vxr::dos {

namespace {

// Hidden, system and archive live in one byte of this attribute.
constexpr const char* ATTR_XATTR = "user.dos.attrib";
// These three bits have no counterpart in a Unix mode. Directory and read-only are worked out from
// the mode itself, so this mask keeps them out of the stored byte.
constexpr uint8_t STORED_BITS = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
// The highest size and position a 32-bit file pointer can express. quota_room also returns it to
// say that no limit applies.
constexpr uint32_t DOS_FILE_MAX = 0xFFFFFFFFu;

// Gives a descriptor a path that path-based calls can follow. fgetxattr, fsetxattr and fchmod
// refuse a descriptor opened with O_PATH, so getxattr, setxattr and chmod go through this link and
// still reach the very object that was opened.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Errors taken to mean that the attribute cannot be kept. Callers clear xattr_ok_ on them and skip
// the attribute calls from then on.
bool xattr_unsupported(int e) { return e == ENOTSUP || e == EPERM || e == EACCES; }

// Rounds up to whole clusters: with 2048-byte clusters, 0 bytes need 0, 1 byte needs 1 and 2049
// bytes need 2. The cluster size must not be 0.
uint64_t clusters_for(uint64_t bytes, uint64_t cluster) { return (bytes + cluster - 1) / cluster; }

}  // namespace

// Records the extended form of the error for a later query and hands the plain code back, so a
// caller can do both in one return expression.
uint16_t Dos::fail(uint16_t code) {
  last_error_ = extended_error_of(code);
  return code;
}

// Checks the range before touching the table, so any number a program passes can be looked up. The
// result points into handles_, and changes made through it change the open handle itself.
Dos::Handle* Dos::handle(uint16_t h) {
  return h < HANDLE_COUNT && handles_[h].kind != Handle::FREE ? &handles_[h] : nullptr;
}

// Finds the lowest free number, as DOS does, but does not reserve it. The slot stays FREE until
// the caller sets its kind, so an open that fails halfway has nothing to undo, and no second
// handle may be filled in between.
Result<uint16_t> Dos::new_handle() {
  for (uint16_t i = 0; i < HANDLE_COUNT; ++i)
    if (handles_[i].kind == Handle::FREE) return {ERR_NONE, i};
  return failed<uint16_t>(ERR_TOO_MANY_OPEN);
}

// Keeps the cached listing of the parent in step with a name just made. Call it only after the
// file system call has worked.
void Dos::added(uint8_t drive, const std::string& parent, const std::string& name, bool dir) {
  cache_.added(drive, root_fd(drive), parent, name, dir ? DT_DIR : DT_REG);
}

void Dos::removed(uint8_t drive, const std::string& parent, const std::string& name) {
  cache_.removed(drive, root_fd(drive), parent, name);
}

// The caller closes the descriptor. A failure comes back as a negative errno, which is why callers
// pass -pfd to linux_error. O_PATH is enough for the *at calls and needs no read permission on the
// directory.
int Dos::parent_fd(const Located& loc) { return open_beneath(loc.drive, loc.parent, O_PATH | O_DIRECTORY); }

// Combines two sources: the mode gives directory and read-only, the extended attribute gives the
// rest. A regular file of mode 0444 with nothing stored comes out as read-only plus archive. The
// stat data must belong to the same object as rel.
uint8_t Dos::read_attributes(uint8_t drive, const std::string& rel, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= ATTR_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= ATTR_READ_ONLY;
  uint8_t stored = 0;
  bool have = false;
  if (xattr_ok_) {
    int fd = open_beneath(drive, rel, O_PATH);
    if (fd >= 0) {
      ssize_t n = getxattr(proc_path(fd).c_str(), ATTR_XATTR, &stored, 1);
      // Only a value of exactly one byte counts. A longer one fails with ERANGE and is treated as
      // absent, without turning the attribute calls off.
      if (n == 1) have = true;
      else if (n < 0 && xattr_unsupported(errno)) xattr_ok_ = false;
      ::close(fd);
    }
  }
  // A stored byte wins even when it is 0, so an archive bit that was cleared stays cleared. The
  // mask stops a byte written by another program from adding read-only or directory.
  if (have) a |= stored & STORED_BITS;
  else if (!S_ISDIR(st.st_mode)) a |= ATTR_ARCHIVE;  // never backed up
  return a;
}

// Best effort: the callers that create files or set attributes ignore the result, so they still
// succeed on a file system that has no extended attributes.
bool Dos::store_hidden_bits(uint8_t drive, const std::string& rel, uint8_t bits) {
  if (!xattr_ok_) return false;
  int fd = open_beneath(drive, rel, O_PATH);
  if (fd < 0) return false;
  // Callers may pass a whole attribute byte, read-only included. A result of 0 is stored too
  // rather than removing the attribute, because read_attributes takes a missing one on a file as
  // archive set.
  bits &= STORED_BITS;
  int r = setxattr(proc_path(fd).c_str(), ATTR_XATTR, &bits, 1, 0);
  // errno is read here, before the close below can change it.
  if (r != 0 && xattr_unsupported(errno)) xattr_ok_ = false;
  ::close(fd);
  return r == 0;
}

// ---- Devices

Result<uint16_t> Dos::open_device(Device d, uint8_t access) {
  // A device takes a slot in the same table as files, and the kind set below decides how read,
  // write, seek and close treat it.
  auto h = new_handle();
  if (!h.ok()) return h;
  Handle& e = handles_[h.value];
  e = Handle{};
  e.device = d;
  e.access = access;
  switch (d) {
    case Device::CON:
      e.kind = Handle::CONSOLE;
      // These are the process's own standard descriptors. own_fd is not set for them, so closing
      // the DOS handle leaves them open for the next one.
      e.fd = access == OPEN_READ ? 0 : 1;
      break;
    case Device::PRN:
    case Device::LPT1:
    case Device::LPT2:
    case Device::LPT3:
      // No target is opened yet. write_device does that on the first write, so a program that
      // merely opens the printer creates nothing.
      e.kind = Handle::PRINTER;
      break;
    default:
      // The remaining devices act as NUL: writes are counted and dropped, and reads give 0 bytes.
      e.kind = Handle::NUL;
      break;
  }
  return h;
}

// An installed hook takes the place of the descriptor altogether. Without one the loop carries on
// after partial writes, and a failure drops the rest silently, since the caller reports the full
// count either way.
void Dos::console_write(int fd, const uint8_t* buf, size_t n) {
  const auto& hook = fd == 2 ? hooks_.console_err : hooks_.console_out;
  if (hook) {
    hook(buf, n);
    return;
  }
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    // A result of 0 also ends the loop, which would otherwise spin without progress.
    if (w <= 0) return;
    buf += w;
    n -= size_t(w);
  }
}

Result<uint32_t> Dos::write_device(Handle& h, const uint8_t* buf, uint32_t count) {
  switch (h.kind) {
    case Handle::CONSOLE:
      // Any descriptor but 2 is written as standard output, so a console handle opened for reading
      // can still show text. write does not check the access of devices.
      console_write(h.fd == 2 ? 2 : 1, buf, count);
      return {ERR_NONE, count};
    case Handle::PRINTER: {
      uint16_t e = device_ready(h.device, Access::WRITE);
      // The program is told that all its bytes went out although none did, the same answer write
      // gives for a file when drive_ready returns IGNORED.
      if (e == IGNORED) return {ERR_NONE, count};
      if (e) return failed<uint32_t>(e);
      // Opened on the first write and kept in the handle, so later writes reuse it. O_APPEND keeps
      // two handles on one target from overwriting each other, and O_NOCTTY keeps a terminal used
      // as target from becoming the controlling one.
      if (h.fd < 0) {
        std::string target(table_.printer_target());
        h.fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (h.fd < 0) return failed<uint32_t>(ERR_WRITE_FAULT);
        // Marks the descriptor as the handle's own, which makes close release it.
        h.own_fd = true;
      }
      uint32_t done = 0;
      while (done < count) {
        ssize_t w = ::write(h.fd, buf + done, count - done);
        if (w < 0 && errno == EINTR) continue;
        // A failure after the target was opened shows as a short count, possibly 0, and not as an
        // error code.
        if (w <= 0) break;
        done += uint32_t(w);
      }
      return {ERR_NONE, done};
    }
    default:
      // Handles of kind NUL and LABEL end up here: the data is accepted in full and goes nowhere.
      return {ERR_NONE, count};
  }
}

// ---- Opening and creating

Result<uint16_t> Dos::open_located(const Located& loc, int flags, uint8_t access, uint16_t attr, bool created,
                                   NewFile kind) {
  // The slot is looked for before the file is touched, so a full handle table cannot leave a file
  // created or truncated. It is filled in only at the end, and a failure on the way leaves it
  // free.
  auto h = new_handle();
  if (!h.ok()) return h;
  mode_t perm = kind == NewFile::PRIVATE ? 0600 : 0666;
  // 0666 becomes 0444. The new handle can still write, because the kernel checks the mode on later
  // opens and not on the descriptor that creates the file.
  if (attr & ATTR_READ_ONLY) perm &= ~mode_t(0222);
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files pass.
  int fd = open_beneath(loc.drive, loc.rel(), flags | O_NONBLOCK, perm);
  // An exclusive create that meets a name made since the lookup (a link
  // included: O_EXCL never follows one) finds the file existing.
  if (fd == -EEXIST && (flags & O_EXCL)) return failed<uint16_t>(ERR_FILE_EXISTS);
  // open_beneath reports failure as a negative errno, hence -fd. The access tells linux_error
  // whether a read or a write went wrong.
  if (fd < 0) return failed<uint16_t>(linux_error(loc.drive, -fd, access == OPEN_READ ? Access::READ : Access::WRITE));
  struct stat st;
  // Tested on the open descriptor rather than by name, so the object checked is the one the handle
  // will use. The write bit is tested here because root could open a read-only file for writing
  // regardless. A file made by this call is exempt, as the requested attribute may have taken its
  // write bits away.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (!created && access != OPEN_READ && !(st.st_mode & S_IWUSR))) {
    ::close(fd);
    return failed<uint16_t>(ERR_ACCESS_DENIED);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Handle& e = handles_[h.value];
  e = Handle{};
  e.kind = Handle::FILE;
  e.fd = fd;
  e.own_fd = true;
  e.drive = loc.drive;
  e.access = access;
  // The name is kept because deleting a temporary file needs it; the descriptor alone is not
  // enough.
  e.rel = loc.rel();
  // Only a file this very call has made is marked, so a file that was there before is never
  // deleted as temporary.
  e.temporary = created && kind == NewFile::PRIVATE;
  return h;
}

// Closes and deletes the temporary files whose handles are still open. One that the program closed
// itself stays on disk, because close has already cleared its slot. A name that cannot be deleted
// is passed over.
void Dos::remove_open_temporaries() {
  for (Handle& h : handles_) {
    if (h.kind != Handle::FILE || !h.temporary) continue;
    if (h.own_fd && h.fd >= 0) ::close(h.fd);
    // "T/ABC" splits into parent "T" and leaf "ABC". Without a slash the parent is empty, which
    // means the root of the drive, and the whole string is the leaf.
    size_t slash = h.rel.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : h.rel.substr(0, slash);
    int pfd = open_beneath(h.drive, parent, O_PATH | O_DIRECTORY);
    if (pfd >= 0) {
      ::unlinkat(pfd, h.rel.c_str() + (slash == std::string::npos ? 0 : slash + 1), 0);
      ::close(pfd);
    }
    h = Handle{};
  }
}

Result<uint16_t> Dos::open(std::string_view path, uint8_t mode) {
  // Only the low three bits choose the access. The sharing and inheritance bits above them are
  // ignored.
  uint8_t access = mode & 7;
  if (access > OPEN_READ_WRITE) return failed<uint16_t>(ERR_INVALID_ACCESS);
  auto p = parse_path(path, false);
  if (!p.ok()) return failed<uint16_t>(p.error);
  if (p.value.device != Device::NONE) {
    // The location is looked up only for its errors: a device name in a path that locate rejects
    // fails to open. create hands out the device without this step.
    auto loc = locate(p.value);
    if (!loc.ok()) return failed<uint16_t>(loc.error);
    return open_device(p.value.device, access);
  }
  // Asked as a read even for write access, since opening only consults the directory. Whether the
  // drive may be written is settled by its flag just below.
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed<uint16_t>(e);
  if (access != OPEN_READ && (table_.drive(p.value.drive).flags & DRIVE_READ_ONLY))
    return failed<uint16_t>(ERR_ACCESS_DENIED);
  if (is_image(p.value.drive)) return image_open(p.value, access);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed<uint16_t>(loc.error);
  if (!loc.value.exists) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  // An empty leaf means the path names the root of the drive, which cannot be opened as a file.
  if (loc.value.is_dir || loc.value.leaf.empty()) return failed<uint16_t>(ERR_ACCESS_DENIED);
  int flags = access == OPEN_READ ? O_RDONLY : access == OPEN_WRITE ? O_WRONLY : O_RDWR;
  return open_located(loc.value, flags, access, 0, false);
}

// On a drive backed by a host directory the label lives in the drive table, not in a file. The
// handle returned is of kind LABEL: writes to it are counted and dropped, reads give 0 bytes. A
// second label is refused until delete_volume_label has cleared the first.
Result<uint16_t> Dos::create_label(uint8_t drive, std::string_view text) {
  if (uint16_t e = drive_ready(drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed<uint16_t>(e);
  if (is_image(drive)) return image_create_label(drive, text);
  DosDriveRecord& r = table_.drive(drive);
  if (r.flags & DRIVE_LABEL) return failed<uint16_t>(ERR_ACCESS_DENIED);
  // The handle comes first, so a full table leaves the drive without a half-made label.
  auto h = new_handle();
  if (!h.ok()) return h;
  label_from_text(text, r.label);
  r.flags |= DRIVE_LABEL;
  Handle& e = handles_[h.value];
  e = Handle{};
  e.kind = Handle::LABEL;
  e.drive = drive;
  e.access = OPEN_READ_WRITE;
  return h;
}

// The located name exists or not; creates it or cuts it to 0 bytes.
Result<uint16_t> Dos::create_at(const Located& loc, uint16_t attr, bool must_be_new, NewFile kind) {
  if (loc.exists) {
    if (must_be_new) return failed<uint16_t>(ERR_FILE_EXISTS);
    if (loc.is_dir || loc.leaf.empty()) return failed<uint16_t>(ERR_ACCESS_DENIED);
    // Zeroed so that a failing fstatat leaves a size of 0 and the quota gets nothing back. The
    // size has to be taken now, as the open below cuts the file to 0 bytes.
    struct stat st{};
    int rfd = root_fd(loc.drive);
    // Refused before the open, because O_TRUNC would empty a read-only file before open_located
    // could look at its mode.
    if (fstatat(rfd, loc.rel().c_str(), &st, 0) == 0 && !(st.st_mode & S_IWUSR))
      return failed<uint16_t>(ERR_ACCESS_DENIED);
    auto h = open_located(loc, O_RDWR | O_TRUNC, OPEN_READ_WRITE, attr, false);
    if (h.ok()) {
      // Gives back the clusters of the old contents: 5000 bytes in 2048-byte clusters return 3.
      quota_account(loc.drive, uint64_t(st.st_size), 0);
      // Archive is always added, since a file just cut or made has changed since any backup.
      store_hidden_bits(loc.drive, loc.rel(), uint8_t(attr | ATTR_ARCHIVE));
    }
    return h;
  }
  // A link there that leads out (or nowhere) holds the name: 5Bh finds it
  // taken, 3Ch may not replace it.
  if (loc.blocked) return failed<uint16_t>(must_be_new ? ERR_FILE_EXISTS : ERR_ACCESS_DENIED);
  // A copy, so that its leaf can be set to the name that will be created. rel() then gives the
  // path of the new file.
  Located fresh = loc;
  if (!creation_name(loc.last, fresh.leaf)) return failed<uint16_t>(ERR_PATH_NOT_FOUND);
  auto h = open_located(fresh, O_RDWR | O_CREAT | O_EXCL, OPEN_READ_WRITE, attr, true, kind);
  if (h.ok()) {
    store_hidden_bits(loc.drive, fresh.rel(), uint8_t(attr | ATTR_ARCHIVE));
    // Done only after success, so the cache never lists a file that could not be made.
    added(loc.drive, loc.parent, fresh.leaf, false);
  }
  return h;
}

Result<uint16_t> Dos::create(std::string_view path, uint16_t attr) {
  if (attr & ATTR_DIRECTORY) return failed<uint16_t>(ERR_ACCESS_DENIED);
  auto p = parse_path(path, false);
  if (!p.ok()) return failed<uint16_t>(p.error);
  // A volume label is handled before the device and drive checks, since its text is not a file
  // name. Only the last component counts as the label, and create_label checks the drive itself.
  if (attr & ATTR_VOLUME) {
    if (p.value.comps.empty()) return failed<uint16_t>(ERR_PATH_NOT_FOUND);
    return create_label(p.value.drive, p.value.comps.back());
  }
  // Creating a device name just opens the device for reading and writing, while create_new reports
  // the name as taken.
  if (p.value.device != Device::NONE) return open_device(p.value.device, OPEN_READ_WRITE);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed<uint16_t>(e);
  if (is_image(p.value.drive)) return image_create(p.value, attr, false);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed<uint16_t>(loc.error);
  return create_at(loc.value, attr, false, NewFile::ORDINARY);
}

// Unlike create, this fails if the name is in use and leaves the existing file alone. It accepts
// no label, and kind decides whether the file is private and marked as temporary.
Result<uint16_t> Dos::create_new(std::string_view path, uint16_t attr, NewFile kind) {
  if (attr & (ATTR_DIRECTORY | ATTR_VOLUME)) return failed<uint16_t>(ERR_ACCESS_DENIED);
  auto p = parse_path(path, false);
  if (!p.ok()) return failed<uint16_t>(p.error);
  if (p.value.device != Device::NONE) return failed<uint16_t>(ERR_FILE_EXISTS);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed<uint16_t>(e);
  if (is_image(p.value.drive)) return image_create(p.value, attr, true);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed<uint16_t>(loc.error);
  return create_at(loc.value, attr, true, kind);
}

Result<TempFile> Dos::create_temporary(std::string_view directory, uint16_t attr) {
  if (attr & (ATTR_DIRECTORY | ATTR_VOLUME)) return failed<TempFile>(ERR_ACCESS_DENIED);
  std::string dir(directory);
  // "DIR" gets a backslash, while "DIR\" and "C:" are complete already. An empty directory stays
  // empty, so the name falls in the current one.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  // The name comes from the date and time, as DOS makes it; a name taken
  // (by an earlier run at the same virtual time, say) passes to the next.
  FileTime t = file_time_now();
  // The date fills the upper 16 bits and the time the lower 16. The counter moves the start on,
  // because DOS time has steps of two seconds and several files may be made within one. Overflow
  // simply wraps.
  uint32_t seed = (uint32_t(t.date) << 16 | t.time) + temp_counter_;
  static const char HEX[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i <= 0xFFFF; ++i) {
    uint32_t n = seed + i;
    char name[9];
    // The highest digit comes first, the shift going from 28 down to 0, so 0x5A210001 gives
    // "5A210001". Eight digits fill a DOS name that has no extension.
    for (int k = 0; k < 8; ++k) name[k] = HEX[(n >> (28 - 4 * k)) & 0xF];
    name[8] = 0;
    TempFile f;
    f.path = dir + name;
    auto h = create_new(f.path, attr, NewFile::PRIVATE);
    if (h.ok()) {
      // Moves one past the number just used, so the next call starts on an untried name even if
      // the clock stands still.
      temp_counter_ += i + 1;
      f.handle = h.value;
      return {ERR_NONE, std::move(f)};
    }
    // Another name helps only against a clash. Trying all 65536 against, say, a missing directory
    // would be pointless.
    if (h.error != ERR_FILE_EXISTS) return failed<TempFile>(h.error);
  }
  return failed<TempFile>(ERR_ACCESS_DENIED);
}

// Combines open, create and create_new: the function finds out whether the name exists, then
// action picks what is done. The result carries the handle and a code saying whether the file was
// opened, created or replaced.
Result<ExtendedOpen> Dos::extended_open(std::string_view path, uint16_t mode, uint16_t attr, uint16_t action) {
  uint8_t access = mode & 7;
  bool quiet = mode & EXT_NO_CRITICAL;
  // The low four bits say what to do with an existing file, the next four what to do with a
  // missing one. An action of 0x11 gives 1 for both.
  uint8_t if_exists = action & 0x0F, if_missing = uint8_t(action >> 4) & 0x0F;
  if (access > OPEN_READ_WRITE) return failed<ExtendedOpen>(ERR_INVALID_ACCESS);
  // With both parts 0 no outcome could succeed, so the call is refused before the path is even
  // parsed.
  if (if_exists > EXT_IF_EXISTS_REPLACE || if_missing > 1 || (if_exists == 0 && if_missing == 0))
    return failed<ExtendedOpen>(ERR_INVALID_FUNCTION);
  auto p = parse_path(path, false);
  if (!p.ok()) return failed<ExtendedOpen>(p.error);
  if (p.value.device != Device::NONE) {
    auto h = open_device(p.value.device, access);
    // The action code is filled in whether or not the open worked. It means something only when
    // the error is ERR_NONE, as in the other returns of this kind below.
    return {h.error, {h.value, EXT_OPENED}};
  }
  // The drive must be writable as soon as any outcome could change it, since it is not yet known
  // whether the file exists. A read-only access that may create a missing file therefore counts as
  // a write.
  bool writes = access != OPEN_READ || if_exists == EXT_IF_EXISTS_REPLACE || if_missing;
  if (uint16_t e = drive_ready(p.value.drive, writes ? Access::WRITE : Access::READ, CRIT_AREA_DIRECTORY, quiet))
    return failed<ExtendedOpen>(e);
  if (is_image(p.value.drive)) {
    auto ip = image_locate(p.value);
    if (!ip.ok()) return failed<ExtendedOpen>(ip.error);
    // An entry that was found has an index of 0 or more. The root is tested separately and also
    // counts as existing.
    if (ip.value.index >= 0 || ip.value.root) {
      if (if_exists == EXT_IF_EXISTS_FAIL) return failed<ExtendedOpen>(ERR_FILE_EXISTS);
      if (if_exists == EXT_IF_EXISTS_REPLACE) {
        auto h = image_create(p.value, attr, false);
        return {h.error, {h.value, EXT_REPLACED}};
      }
      auto h = image_open(p.value, access);
      return {h.error, {h.value, EXT_OPENED}};
    }
    if (!if_missing) return failed<ExtendedOpen>(ERR_FILE_NOT_FOUND);
    auto h = image_create(p.value, attr, true);
    // image_create takes no access mode, so the requested one is put in afterwards. It applies to
    // later reads and writes, not to the creation.
    if (h.ok()) handles_[h.value].access = access;
    return {h.error, {h.value, EXT_CREATED}};
  }
  auto loc = locate(p.value);
  if (!loc.ok()) return failed<ExtendedOpen>(loc.error);
  const Located& l = loc.value;
  if (l.exists) {
    if (if_exists == EXT_IF_EXISTS_FAIL) return failed<ExtendedOpen>(ERR_FILE_EXISTS);
    if (if_exists == EXT_IF_EXISTS_REPLACE) {
      auto h = create_at(l, attr, false, NewFile::ORDINARY);
      return {h.error, {h.value, EXT_REPLACED}};
    }
    if (l.is_dir || l.leaf.empty()) return failed<ExtendedOpen>(ERR_ACCESS_DENIED);
    int flags = access == OPEN_READ ? O_RDONLY : access == OPEN_WRITE ? O_WRONLY : O_RDWR;
    auto h = open_located(l, flags, access, 0, false);
    return {h.error, {h.value, EXT_OPENED}};
  }
  if (!if_missing) return failed<ExtendedOpen>(ERR_FILE_NOT_FOUND);
  auto h = create_at(l, attr, true, NewFile::ORDINARY);
  // create_at always opens for reading and writing. The access stored here narrows that, because
  // read and write check this field and not the descriptor.
  if (h.ok()) handles_[h.value].access = access;
  return {h.error, {h.value, EXT_CREATED}};
}

// Clears the slot by assigning an empty Handle, after which the number is free for the next open.
Status Dos::close(uint16_t h) {
  Handle* e = handle(h);
  if (!e) return failed_status(ERR_INVALID_HANDLE);
  if (e->kind == Handle::IMAGE) {
    // The result is kept while the slot is cleared, so the handle is gone even when closing the
    // image file reports an error.
    Status s = image_close(*e);
    *e = Handle{};
    return s;
  }
  // This must come before the descriptor is closed, since the mark is set through it. A file
  // opened normally accepts fgetxattr directly and needs no detour through proc_path.
  if (e->kind == Handle::FILE && e->written && xattr_ok_) {
    // DOS marks a written file for the next backup.
    uint8_t bits = 0;
    // A missing or odd-sized value counts as 0. Otherwise hidden and system are carried over, and
    // only archive is added.
    if (fgetxattr(e->fd, ATTR_XATTR, &bits, 1) != 1) bits = 0;
    if (!(bits & ATTR_ARCHIVE)) {
      bits |= ATTR_ARCHIVE;
      if (fsetxattr(e->fd, ATTR_XATTR, &bits, 1, 0) != 0 && xattr_unsupported(errno)) xattr_ok_ = false;
    }
  }
  // Standard descriptors lent to a console handle are not own_fd and stay open.
  if (e->own_fd && e->fd >= 0) ::close(e->fd);
  *e = Handle{};
  return {};
}

// ---- Reading and writing

Result<uint32_t> Dos::read(uint16_t h, void* buf, uint32_t count) {
  Handle* e = handle(h);
  if (!e) return failed<uint32_t>(ERR_INVALID_HANDLE);
  auto* out = static_cast<uint8_t*>(buf);
  switch (e->kind) {
    case Handle::FILE: {
      if (e->access == OPEN_WRITE) return failed<uint32_t>(ERR_ACCESS_DENIED);
      uint16_t r = drive_ready(e->drive, Access::READ, CRIT_AREA_DATA);
      // The program is told the read was complete, but its buffer is untouched and the position
      // does not move.
      if (r == IGNORED) return {ERR_NONE, count};
      if (r) return failed<uint32_t>(r);
      // Keeps the position within 32 bits: at 0xFFFFFFF0 a request for 0x20 bytes is cut to 0x0F.
      if (count > DOS_FILE_MAX - e->pos) count = DOS_FILE_MAX - e->pos;
      uint32_t done = 0;
      while (done < count) {
        // The position lives in the handle and is passed with each call. The kernel's own file
        // offset is not used, which is why seek can simply change pos.
        ssize_t n = ::pread(e->fd, out + done, count - done, off_t(e->pos) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          // Bytes already read are delivered first. An error that persists is reported by the next
          // read, which then fails with nothing done.
          if (done) break;
          return failed<uint32_t>(linux_error(e->drive, errno, Access::READ));
        }
        if (n == 0) break;
        done += uint32_t(n);
      }
      e->pos += done;
      return {ERR_NONE, done};
    }
    case Handle::IMAGE: {
      if (e->access == OPEN_WRITE) return failed<uint32_t>(ERR_ACCESS_DENIED);
      uint16_t r = drive_ready(e->drive, Access::READ, CRIT_AREA_DATA);
      if (r == IGNORED) return {ERR_NONE, count};
      if (r) return failed<uint32_t>(r);
      return image_read(*e, out, count);
    }
    case Handle::CONSOLE: {
      if (e->fd != 0) return {ERR_NONE, 0};
      // One call and no loop: a terminal hands over a line at a time, and waiting until count is
      // full would hold the program up.
      long n = hooks_.console_in ? hooks_.console_in(out, count) : ::read(0, out, count);
      // A failed console read looks like end of input, with 0 bytes and no error.
      return {ERR_NONE, n > 0 ? uint32_t(n) : 0};
    }
    default:
      return {ERR_NONE, 0};
  }
}

// Tells how many bytes may be written from the handle's position when the write would end at end.
// With 2048-byte clusters, a 3000-byte file and 1 free cluster the limit is (2 + 1) * 2048 = 6144;
// from position 3000 to an end of 7000 it returns 3144. DOS_FILE_MAX means the write fits or the
// drive has no quota.
uint32_t Dos::quota_room(const Handle& h, uint64_t size, uint64_t end) {
  const DosDriveRecord& r = table_.drive(h.drive);
  if (!(r.flags & DRIVE_QUOTA)) return DOS_FILE_MAX;
  uint64_t cluster = uint64_t(r.sectors_per_cluster) * r.bytes_per_sector;
  uint64_t have = clusters_for(size, cluster);
  // The unused tail of the file's last cluster is included, as filling it costs no free cluster.
  uint64_t limit = (have + r.free_clusters) * cluster;  // the file may grow this far
  if (end <= limit) return DOS_FILE_MAX;
  return h.pos >= limit ? 0 : uint32_t(limit - h.pos);
}

// Charges or refunds the difference in whole clusters. With 2048-byte clusters, growing from 3000
// to 4000 bytes costs nothing, and growing from 3000 to 5000 costs one. Without the quota flag it
// does nothing, so callers need not test it.
void Dos::quota_account(uint8_t drive, uint64_t old_size, uint64_t new_size) {
  DosDriveRecord& r = table_.drive(drive);
  if (!(r.flags & DRIVE_QUOTA)) return;
  uint64_t cluster = uint64_t(r.sectors_per_cluster) * r.bytes_per_sector;
  int64_t delta = int64_t(clusters_for(new_size, cluster)) - int64_t(clusters_for(old_size, cluster));
  // Signed, because a shrinking file gives a negative delta and a growing one could take the count
  // below 0, where it is held.
  int64_t free = int64_t(r.free_clusters) - delta;
  if (free < 0) free = 0;
  if (free > int64_t(DOS_FILE_MAX)) free = DOS_FILE_MAX;
  r.free_clusters = uint32_t(free);
  // Free space may never exceed the total. With 99 of 100 clusters free, deleting a 3-cluster file
  // makes both 102.
  if (r.free_clusters > r.total_clusters) r.total_clusters = r.free_clusters;
}

Result<uint32_t> Dos::write_file(Handle& h, const uint8_t* buf, uint32_t count) {
  bool quota = table_.drive(h.drive).flags & DRIVE_QUOTA;
  uint64_t size = 0;
  // The size is needed only for the quota and for a 0-byte write. Other writes are spared the
  // extra system call.
  if (quota || count == 0) {
    struct stat st;
    if (fstat(h.fd, &st) != 0) return failed<uint32_t>(dos_error_from_errno(errno));
    size = uint64_t(st.st_size);
  }
  if (count == 0) {
    // A 0-byte write sets the size to the position, longer or shorter.
    if (quota && h.pos > size && quota_room(h, size, h.pos) != DOS_FILE_MAX) return {ERR_NONE, 0};
    if (ftruncate(h.fd, off_t(h.pos)) != 0) {
      int err = errno;
      if (err == ENOSPC || err == EDQUOT || err == EFBIG) return {ERR_NONE, 0};
      return failed<uint32_t>(linux_error(h.drive, err, Access::WRITE));
    }
    // Covers both directions: cutting the file returns clusters and extending it takes them.
    quota_account(h.drive, size, h.pos);
    h.written = true;
    return {ERR_NONE, 0};
  }
  if (count > DOS_FILE_MAX - h.pos) count = DOS_FILE_MAX - h.pos;
  if (quota) {
    // The end is worked out from the count already clipped above, so it stays within 32 bits.
    uint32_t room = quota_room(h, size, uint64_t(h.pos) + count);
    if (room < count) count = room;
  }
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(h.fd, buf + done, count - done, off_t(h.pos) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      // Once something has been written, any error turns into a short count. Only a first attempt
      // that fails for another reason than lack of space is reported as an error.
      if (err == ENOSPC || err == EDQUOT || err == EFBIG || done) break;  // a full disk: the short count
      return failed<uint32_t>(linux_error(h.drive, err, Access::WRITE));
    }
    if (n == 0) break;
    done += uint32_t(n);
  }
  // Only growth past the old end is charged; overwriting existing bytes uses no clusters.
  if (quota && h.pos + done > size) quota_account(h.drive, size, uint64_t(h.pos) + done);
  h.pos += done;
  // Makes close set the archive bit, and makes device_info report the file as written.
  h.written = true;
  return {ERR_NONE, done};
}

Result<uint32_t> Dos::write(uint16_t h, const void* buf, uint32_t count) {
  Handle* e = handle(h);
  if (!e) return failed<uint32_t>(ERR_INVALID_HANDLE);
  bool file = e->kind == Handle::FILE || e->kind == Handle::IMAGE;
  // The access mode binds files only. Devices take output however they were opened.
  if (e->access == OPEN_READ && file) return failed<uint32_t>(ERR_ACCESS_DENIED);
  // Devices leave before the drive check, since they do not depend on a drive.
  if (!file) return write_device(*e, static_cast<const uint8_t*>(buf), count);
  uint16_t r = drive_ready(e->drive, Access::WRITE, CRIT_AREA_DATA);
  if (r == IGNORED) return {ERR_NONE, count};
  if (r) return failed<uint32_t>(r);
  if (e->kind == Handle::IMAGE) return image_write(*e, static_cast<const uint8_t*>(buf), count);
  return write_file(*e, static_cast<const uint8_t*>(buf), count);
}

Result<uint32_t> Dos::seek(uint16_t h, int32_t offset, uint8_t origin) {
  Handle* e = handle(h);
  if (!e) return failed<uint32_t>(ERR_INVALID_HANDLE);
  if (origin > SEEK_FROM_END) return failed<uint32_t>(ERR_INVALID_FUNCTION);
  // Devices and labels accept any seek and report position 0.
  if (e->kind != Handle::FILE && e->kind != Handle::IMAGE) return {ERR_NONE, 0};
  int64_t base = 0;
  if (origin == SEEK_FROM_START) {
    // From the start the offset is unsigned (CX:DX).
    e->pos = uint32_t(offset);
    return {ERR_NONE, e->pos};
  }
  if (origin == SEEK_FROM_CURRENT) base = e->pos;
  else if (e->kind == Handle::IMAGE) base = e->size;
  else {
    struct stat st;
    // Asked afresh on each seek, as another handle or process may have changed the size.
    if (fstat(e->fd, &st) != 0) return failed<uint32_t>(dos_error_from_errno(errno));
    base = st.st_size > int64_t(DOS_FILE_MAX) ? int64_t(DOS_FILE_MAX) : int64_t(st.st_size);
  }
  // The sum is made in signed 64 bits so that going below 0 shows: position 10 with offset -20
  // gives -10 and is refused, with pos unchanged.
  int64_t pos = base + offset;
  // DOS would let the pointer go before the start; it stays put here.
  if (pos < 0) return failed<uint32_t>(ERR_SEEK);
  e->pos = uint32_t(pos);
  return {ERR_NONE, e->pos};
}

// ---- Names

Status Dos::remove(std::string_view path) {
  auto p = parse_path(path, false);
  if (!p.ok()) return failed_status(p.error);
  if (p.value.device != Device::NONE) return failed_status(ERR_ACCESS_DENIED);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(p.value.drive)) return image_remove(p.value);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  const Located& l = loc.value;
  if (!l.exists) return failed_status(ERR_FILE_NOT_FOUND);
  if (l.is_dir || l.leaf.empty()) return failed_status(ERR_ACCESS_DENIED);
  struct stat st;
  int pfd = parent_fd(l);
  if (pfd < 0) return failed_status(linux_error(l.drive, -pfd, Access::WRITE));
  // Looks at the name itself without following a link, because unlinkat removes the link and not
  // its target.
  if (fstatat(pfd, l.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    ::close(pfd);
    return failed_status(ERR_FILE_NOT_FOUND);
  }
  // Only files are erased: a device node or FIFO under a drive root (say
  // C:\DEV\FULL when C: is "/") is not a DOS file, and a read-only file stays.
  if ((!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))) {
    ::close(pfd);
    return failed_status(ERR_ACCESS_DENIED);
  }
  int r = unlinkat(pfd, l.leaf.c_str(), 0);
  // Saved before close, which may overwrite errno.
  int err = errno;
  ::close(pfd);
  if (r != 0) return failed_status(linux_error(l.drive, err, Access::WRITE));
  // The data was read before the unlink, so a link count of 1 means that this was the last name.
  // While other hard links remain, no space comes back, and a symbolic link was never charged.
  if (S_ISREG(st.st_mode) && st.st_nlink <= 1) quota_account(l.drive, uint64_t(st.st_size), 0);
  removed(l.drive, l.parent, l.leaf);
  return {};
}

Status Dos::rename(std::string_view from, std::string_view to) {
  auto a = parse_path(from, false);
  if (!a.ok()) return failed_status(a.error);
  auto b = parse_path(to, false);
  // A bad drive letter in the target is reported as a different device, since the source has
  // already parsed.
  if (!b.ok()) return failed_status(b.error == ERR_INVALID_DRIVE ? uint16_t(ERR_NOT_SAME_DEVICE) : b.error);
  if (a.value.drive != b.value.drive) return failed_status(ERR_NOT_SAME_DEVICE);
  if (a.value.device != Device::NONE || b.value.device != Device::NONE) return failed_status(ERR_ACCESS_DENIED);
  uint8_t drive = a.value.drive;
  if (uint16_t e = drive_ready(drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(drive)) return image_rename(a.value, b.value);
  auto la = locate(a.value);
  if (!la.ok()) return failed_status(la.error);
  if (!la.value.exists) return failed_status(ERR_FILE_NOT_FOUND);
  if (la.value.leaf.empty()) return failed_status(ERR_ACCESS_DENIED);
  auto lb = locate(b.value);
  if (!lb.ok()) return failed_status(lb.error);
  std::string name;
  // The new name must be free: DOS never overwrites on rename. creation_name turns the last
  // component into the name made on disk.
  if (lb.value.exists || lb.value.blocked || lb.value.last.empty() || !creation_name(lb.value.last, name))
    return failed_status(ERR_ACCESS_DENIED);
  int fa = parent_fd(la.value);
  int fb = parent_fd(lb.value);
  // EBADF is the error reported if either parent directory could not be opened.
  int r = -1, err = EBADF;
  if (fa >= 0 && fb >= 0) {
    // The flag covers the time since the lookup: a target that appeared meanwhile makes the call
    // fail instead of being overwritten.
    r = renameat2(fa, la.value.leaf.c_str(), fb, name.c_str(), RENAME_NOREPLACE);
    err = errno;
    if (r != 0 && err == EINVAL) {
      // No RENAME_NOREPLACE here; the target was seen missing just above.
      r = renameat(fa, la.value.leaf.c_str(), fb, name.c_str());
      err = errno;
    }
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  // EINVAL here is what moving a directory into itself gives, and DOS hears of it as access
  // denied.
  if (r != 0) return failed_status(err == EINVAL ? uint16_t(ERR_ACCESS_DENIED) : linux_error(drive, err, Access::WRITE));
  removed(drive, la.value.parent, la.value.leaf);
  added(drive, lb.value.parent, name, la.value.is_dir);
  if (la.value.is_dir) cache_.clear();  // every listing below it has another path now
  return {};
}

// Like rename, but an existing target file gives way. On a host directory a single renameat does
// it, so the target name is never missing in between.
Status Dos::replace(std::string_view from, std::string_view to) {
  auto a = parse_path(from, false);
  if (!a.ok()) return failed_status(a.error);
  auto b = parse_path(to, false);
  if (!b.ok()) return failed_status(b.error);
  if (a.value.drive != b.value.drive) return failed_status(ERR_NOT_SAME_DEVICE);
  if (a.value.device != Device::NONE || b.value.device != Device::NONE) return failed_status(ERR_ACCESS_DENIED);
  uint8_t drive = a.value.drive;
  // No drive check is made here for an image, because get_attributes, remove and rename each make
  // their own.
  if (is_image(drive)) {
    // An image needs two steps, removing the target and then renaming. A directory as target is
    // refused before anything is removed, and if the attributes cannot be read, rename is left to
    // judge the paths.
    auto attr = get_attributes(to);
    if (attr.ok()) {
      if (attr.value & ATTR_DIRECTORY) return failed_status(ERR_ACCESS_DENIED);
      if (Status st = remove(to); !st.ok()) return st;
    }
    return rename(from, to);
  }
  if (uint16_t e = drive_ready(drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  auto la = locate(a.value);
  if (!la.ok()) return failed_status(la.error);
  if (!la.value.exists) return failed_status(ERR_FILE_NOT_FOUND);
  if (la.value.leaf.empty() || la.value.is_dir) return failed_status(ERR_ACCESS_DENIED);
  auto lb = locate(b.value);
  if (!lb.ok()) return failed_status(lb.error);
  std::string name;
  if (lb.value.exists) {
    if (lb.value.is_dir || lb.value.leaf.empty()) return failed_status(ERR_ACCESS_DENIED);
    // An existing target keeps its spelling on the host. A name built anew could differ in case
    // and end up as a second file beside it.
    name = lb.value.leaf;
  } else if (lb.value.blocked || lb.value.last.empty() || !creation_name(lb.value.last, name)) {
    return failed_status(ERR_ACCESS_DENIED);
  }
  int fa = parent_fd(la.value);
  int fb = parent_fd(lb.value);
  int r = -1, err = EBADF;
  if (fa >= 0 && fb >= 0) {
    r = renameat(fa, la.value.leaf.c_str(), fb, name.c_str());
    err = errno;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  if (r != 0) return failed_status(linux_error(drive, err, Access::WRITE));
  removed(drive, la.value.parent, la.value.leaf);
  // An existing target is already in the cached listing, so only a new name is added.
  if (!lb.value.exists) added(drive, lb.value.parent, name, false);
  return {};
}

Result<uint16_t> Dos::get_attributes(std::string_view path) {
  auto p = parse_path(path, false);
  if (!p.ok()) return failed<uint16_t>(p.error);
  if (p.value.device != Device::NONE) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed<uint16_t>(e);
  if (is_image(p.value.drive)) return image_get_attributes(p.value);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed<uint16_t>(loc.error);
  // The root has no directory entry of its own and so no attributes to report.
  if (loc.value.leaf.empty() && loc.value.exists) return failed<uint16_t>(ERR_PATH_NOT_FOUND);
  if (!loc.value.exists) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  // O_PATH needs no read permission on the file and does not really open it, so a FIFO cannot
  // block here.
  int fd = open_beneath(p.value.drive, loc.value.rel(), O_PATH);
  if (fd < 0) return failed<uint16_t>(linux_error(p.value.drive, -fd, Access::READ));
  struct stat st;
  int r = fstat(fd, &st);
  ::close(fd);
  if (r != 0) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  return {ERR_NONE, read_attributes(p.value.drive, loc.value.rel(), st)};
}

Status Dos::set_attributes(std::string_view path, uint16_t attr) {
  // Leaves only read-only, hidden, system and archive. Bits 6 to 15 are refused along with volume
  // and directory.
  if (attr & (ATTR_VOLUME | ATTR_DIRECTORY | 0xFFC0)) return failed_status(ERR_ACCESS_DENIED);
  auto p = parse_path(path, false);
  if (!p.ok()) return failed_status(p.error);
  if (p.value.device != Device::NONE) return failed_status(ERR_FILE_NOT_FOUND);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(p.value.drive)) return image_set_attributes(p.value, attr);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  if (loc.value.leaf.empty()) return failed_status(ERR_PATH_NOT_FOUND);
  if (!loc.value.exists) return failed_status(ERR_FILE_NOT_FOUND);
  int fd = open_beneath(p.value.drive, loc.value.rel(), O_PATH);
  if (fd < 0) return failed_status(linux_error(p.value.drive, -fd, Access::WRITE));
  struct stat st;
  int r = fstat(fd, &st);
  // Read-only is applied to regular files alone. A directory keeps its mode, since without write
  // bits nothing could be created in it, but its other bits are still stored below.
  if (r == 0 && S_ISREG(st.st_mode)) {
    mode_t m = st.st_mode & 07777;
    // Read-only takes every write bit away; clearing it gives the owner's back.
    m = (attr & ATTR_READ_ONLY) ? (m & ~mode_t(0222)) : (m | S_IWUSR);
    // Mode 0664 becomes 0444 with read-only, and clearing it then gives 0644. The call is skipped
    // when nothing changes, so a file owned by another user does not fail over a mode that is
    // already right.
    if (m != (st.st_mode & 07777)) r = chmod(proc_path(fd).c_str(), m);
  }
  int err = errno;
  ::close(fd);
  if (r != 0) return failed_status(linux_error(p.value.drive, err, Access::WRITE));
  store_hidden_bits(p.value.drive, loc.value.rel(), uint8_t(attr));
  return {};
}

Result<uint16_t> Dos::device_info(uint16_t h) {
  Handle* e = handle(h);
  if (!e) return failed<uint16_t>(ERR_INVALID_HANDLE);
  switch (e->kind) {
    case Handle::FILE:
    case Handle::IMAGE:
    case Handle::LABEL:
      // The drive number with 0x40 added until the first write: drive 2 answers 0x42 at first and
      // 0x02 afterwards.
      return {ERR_NONE, uint16_t(e->drive | (e->written ? 0 : 0x40))};
    case Handle::CONSOLE:
      return {ERR_NONE, 0x80D3};
    case Handle::PRINTER:
      return {ERR_NONE, 0xA0C0};
    default:
      return {ERR_NONE, 0x8084};
  }
}

Result<uint16_t> Dos::is_fixed(uint8_t drive) {
  // 0 means the current drive and 1 means A:, so the number is shifted down to the 0-based form
  // the table uses. The other calls taking a drive number do the same.
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  if (!table_.present(d)) return failed<uint16_t>(ERR_INVALID_DRIVE);
  return {ERR_NONE, uint16_t((table_.drive(d).flags & DRIVE_REMOVABLE) ? 0 : 1)};
}

Result<uint16_t> Dos::remote_info(uint8_t drive) {
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  if (!table_.present(d)) return failed<uint16_t>(ERR_INVALID_DRIVE);
  uint16_t bits = 0;
  if (table_.drive(d).flags & DRIVE_NETWORK) bits |= IOCTL_REMOTE;
  if (table_.media(d).mapping == MAP_SUBST) bits |= IOCTL_SUBST;
  return {ERR_NONE, bits};
}

// Packs the clock into the two DOS words. 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF, the
// seconds being halved to fit five bits. 15 June 1995 gives 15 << 9 | 6 << 5 | 15 = 0x1ECF. The
// year must not be before 1980.
FileTime Dos::file_time_now() {
  DosDateTime now = now_local();
  FileTime t;
  t.time = uint16_t(now.time.hour << 11 | now.time.minute << 5 | now.time.second / 2);
  t.date = uint16_t((now.date.year - 1980) << 9 | now.date.month << 5 | now.date.day);
  return t;
}

Result<FileTime> Dos::get_file_time(uint16_t h) {
  Handle* e = handle(h);
  if (!e) return failed<FileTime>(ERR_INVALID_HANDLE);
  // An image file carries its time in the handle, so a time set through set_file_time shows at
  // once. Devices have none and answer with the present time.
  if (e->kind == Handle::IMAGE) return {ERR_NONE, e->time};
  if (e->kind != Handle::FILE) return {ERR_NONE, file_time_now()};
  struct stat st;
  if (fstat(e->fd, &st) != 0) return failed<FileTime>(dos_error_from_errno(errno));
  return {ERR_NONE, file_time_from_unix(st.st_mtim.tv_sec)};
}

Status Dos::set_file_time(uint16_t h, FileTime t) {
  Handle* e = handle(h);
  if (!e) return failed_status(ERR_INVALID_HANDLE);
  // Devices accept a time and ignore it.
  if (e->kind != Handle::FILE && e->kind != Handle::IMAGE) return {};
  uint16_t r = drive_ready(e->drive, Access::WRITE, CRIT_AREA_DATA);
  if (r == IGNORED) return {};
  if (r) return failed_status(r);
  if (e->kind == Handle::IMAGE) {
    e->time = t;
    e->time_set = true;
    return image_store_entry(*e);
  }
  timespec ts[2];
  // Leaves the access time as it is; with UTIME_OMIT the seconds of that entry are not looked at.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = time_t(unix_from_file_time(t));
  ts[1].tv_nsec = 0;
  if (futimens(e->fd, ts) != 0) return failed_status(linux_error(e->drive, errno, Access::WRITE));
  return {};
}

// Two handles can be the same file though opened separately or under different names, so what is
// compared depends on the kind.
Result<bool> Dos::same_file(uint16_t a, uint16_t b) {
  Handle* x = handle(a);
  Handle* y = handle(b);
  if (!x || !y) return failed<bool>(ERR_INVALID_HANDLE);
  // A file in an image has no inode, so the place of its directory entry identifies it.
  if (x->kind == Handle::IMAGE || y->kind == Handle::IMAGE)
    return {ERR_NONE, x->kind == y->kind && x->drive == y->drive && x->dir_cluster == y->dir_cluster &&
                          x->dir_index == y->dir_index};
  // The kind alone is not enough: LPT1 and LPT2 are both printers and differ only in device.
  if (x->kind != Handle::FILE || y->kind != Handle::FILE)
    return {ERR_NONE, x->kind == y->kind && x->device == y->device && x->drive == y->drive};
  struct stat sx, sy;
  if (fstat(x->fd, &sx) != 0 || fstat(y->fd, &sy) != 0) return failed<bool>(dos_error_from_errno(errno));
  // Device and inode together identify a host file, so two hard links to it compare as equal.
  return {ERR_NONE, sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino};
}

// Builds the full DOS path in three ways: devices by bare name, image paths from their components,
// and host paths by translating the directories and then the last name. The file itself need not
// exist.
Result<std::string> Dos::truename(std::string_view path) {
  auto p = parse_path(path, true);
  if (!p.ok()) return failed<std::string>(p.error);
  std::string out = std::string(1, char('A' + p.value.drive)) + ":";
  if (p.value.device != Device::NONE) {
    // DOS names a device in any directory "X:/NAME".
    std::string_view last = p.value.comps.back();
    out += '/';
    // The extension is dropped and the name put in capitals: "nul.txt" on drive 2 gives "C:/NUL".
    for (char c : last.substr(0, last.find('.'))) out += char(dos_upper(uint8_t(c)));
    return {ERR_NONE, out};
  }
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed<std::string>(e);
  if (is_image(p.value.drive)) {
    // On a FAT disk the names are DOS names already.
    out += '\\';
    for (size_t i = 0; i < p.value.comps.size(); ++i) {
      FcbName f;
      // Only the last component is parsed with the flag set, the same flag the wildcard branch
      // below passes.
      if (!parse_component(p.value.comps[i], i + 1 == p.value.comps.size(), f)) return failed<std::string>(ERR_PATH_NOT_FOUND);
      out += (i ? "\\" : "") + fcb_to_display(f);
    }
    return {ERR_NONE, out};
  }
  bool wild = !p.value.comps.empty() && p.value.comps.back().find_first_of("*?") != std::string::npos;
  ParsedPath dirs = p.value;
  std::string last;
  if (wild) {
    last = dirs.comps.back();
    dirs.comps.pop_back();
    dirs.comps.emplace_back("X");  // a stand-in leaf so the walk stops at the parent
  }
  auto loc = locate(dirs);
  if (!loc.ok()) return failed<std::string>(loc.error);
  std::string names;
  if (!dos_names_of(p.value.drive, loc.value.parent, names)) return failed<std::string>(ERR_PATH_NOT_FOUND);
  out += "\\" + names;
  // For the root, "X:\" is already complete.
  if (p.value.comps.empty()) return {ERR_NONE, out};
  std::string leaf;
  if (wild) {
    FcbName f;
    if (!parse_component(last, true, f)) return failed<std::string>(ERR_FILE_NOT_FOUND);
    leaf = fcb_to_display(f);
  } else if (loc.value.exists) {
    std::string n;
    if (!dos_names_of(p.value.drive, loc.value.rel(), n)) return failed<std::string>(ERR_FILE_NOT_FOUND);
    // The translation covers the whole path, but the parent part is already in out, so only what
    // follows the last backslash is kept.
    leaf = n.substr(n.rfind('\\') == std::string::npos ? 0 : n.rfind('\\') + 1);
  } else {
    FcbName f;
    if (!parse_component(loc.value.last, false, f)) return failed<std::string>(ERR_FILE_NOT_FOUND);
    // A name too long for 8.3 stays whole: it is the name create makes.
    std::string_view n = loc.value.last;
    size_t dot = n.find('.');
    // "README.TEXT" is long because its extension has 4 characters, and "LONGFILENAME.TXT" because
    // its base has 12. "A.B" fits and goes through the 8.3 form.
    bool long_name = n.substr(0, dot).size() > 8 || (dot != std::string_view::npos && n.size() - dot - 1 > 3);
    leaf = long_name ? std::string(n) : fcb_to_display(f);
  }
  // Directly under the root names is empty and the backslash is already there, so a second one is
  // avoided.
  if (!names.empty()) out += "\\";
  return {ERR_NONE, out + leaf};
}

// ---- Directories

Status Dos::mkdir(std::string_view path) {
  auto p = parse_path(path, false);
  // Directory calls speak of a missing path where the file calls speak of a missing file. Other
  // parse errors pass unchanged.
  if (!p.ok()) return failed_status(p.error == ERR_FILE_NOT_FOUND ? uint16_t(ERR_PATH_NOT_FOUND) : p.error);
  if (p.value.device != Device::NONE || p.value.comps.empty()) return failed_status(ERR_ACCESS_DENIED);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(p.value.drive)) return image_mkdir(p.value);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  // A link that leads outside the drive holds the name too, so it is refused like an existing one.
  if (loc.value.exists || loc.value.blocked) return failed_status(ERR_ACCESS_DENIED);
  std::string name;
  if (!creation_name(loc.value.last, name)) return failed_status(ERR_PATH_NOT_FOUND);
  int pfd = parent_fd(loc.value);
  if (pfd < 0) return failed_status(linux_error(p.value.drive, -pfd, Access::WRITE));
  int r = mkdirat(pfd, name.c_str(), 0777);
  int err = errno;
  ::close(pfd);
  if (r != 0) return failed_status(linux_error(p.value.drive, err, Access::WRITE));
  added(p.value.drive, loc.value.parent, name, true);
  return {};
}

Status Dos::rmdir(std::string_view path) {
  auto p = parse_path(path, false);
  if (!p.ok()) return failed_status(p.error == ERR_FILE_NOT_FOUND ? uint16_t(ERR_PATH_NOT_FOUND) : p.error);
  if (p.value.device != Device::NONE) return failed_status(ERR_PATH_NOT_FOUND);
  if (uint16_t e = drive_ready(p.value.drive, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(p.value.drive)) return image_rmdir(p.value);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  const Located& l = loc.value;
  if (l.leaf.empty() && l.exists) return failed_status(ERR_ACCESS_DENIED);  // the root
  if (!l.exists || !l.is_dir) return failed_status(ERR_PATH_NOT_FOUND);
  std::string names;
  // Both sides are DOS names, so spelling on the host does not matter. The directory compared is
  // the current one of this drive, even if another drive is selected.
  if (dos_names_of(l.drive, l.rel(), names) && names == table_.cwd(l.drive))
    return failed_status(ERR_CURRENT_DIRECTORY);
  int pfd = parent_fd(l);
  if (pfd < 0) return failed_status(linux_error(l.drive, -pfd, Access::WRITE));
  int r = unlinkat(pfd, l.leaf.c_str(), AT_REMOVEDIR);
  int err = errno;
  ::close(pfd);
  if (r != 0) return failed_status(err == ENOTDIR ? uint16_t(ERR_PATH_NOT_FOUND) : linux_error(l.drive, err, Access::WRITE));
  removed(l.drive, l.parent, l.leaf);
  // The parent has lost the entry above; this drops what is cached for the directory's own path,
  // so that a new directory of the same name does not show old contents.
  cache_.invalidate(l.drive, l.rel());
  return {};
}

Status Dos::chdir(std::string_view path) {
  auto p = parse_path(path, false);
  if (!p.ok()) return failed_status(p.error == ERR_INVALID_DRIVE ? p.error : uint16_t(ERR_PATH_NOT_FOUND));
  if (p.value.device != Device::NONE) return failed_status(ERR_PATH_NOT_FOUND);
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(p.value.drive)) return image_chdir(p.value);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  if (!loc.value.exists || !loc.value.is_dir) return failed_status(ERR_PATH_NOT_FOUND);
  std::string names;
  // The current directory is kept in DOS names and has a fixed maximum length. A path that exists
  // but is too long is reported as not found.
  if (!dos_names_of(p.value.drive, loc.value.rel(), names) || names.size() > CWD_MAX)
    return failed_status(ERR_PATH_NOT_FOUND);
  // Sets the directory of that drive only; the selected drive stays the same.
  table_.set_cwd(p.value.drive, names);
  return {};
}

Result<std::string> Dos::getcwd(uint8_t drive) {
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  if (!table_.present(d)) return failed<std::string>(ERR_INVALID_DRIVE);
  return {ERR_NONE, std::string(table_.cwd(d))};
}

// A drive that is not present is ignored without an error, and the return value is the same either
// way. A caller has to compare current_drive to learn whether the switch took place.
uint8_t Dos::select_drive(uint8_t drive0) {
  if (table_.present(drive0)) table_.header().current_drive = drive0;
  return table_.header().last_drive;
}

uint8_t Dos::current_drive() const { return table_.header().current_drive; }

Result<DiskFree> Dos::disk_free(uint8_t drive) {
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  DiskFree f;
  // In DOS, 0xFFFF sectors per cluster signals failure. It is set first so that the error returns
  // here carry it.
  f.sectors_per_cluster = 0xFFFF;
  if (!table_.present(d)) return {fail(ERR_INVALID_DRIVE), f};
  if (uint16_t e = drive_ready(d, Access::READ, CRIT_AREA_DOS)) return {fail(e), f};
  if (is_image(d)) return image_disk_free(d);
  const DosDriveRecord& r = table_.drive(d);
  // The counts are 16-bit, so larger values stop at 0xFFFF instead of wrapping to a small number.
  auto cap = [](uint64_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); };
  if (r.flags & DRIVE_QUOTA) {
    // With a quota the figures come from the drive record, which quota_account keeps up to date,
    // and the host's real space is not consulted.
    f = {r.sectors_per_cluster, cap(r.free_clusters), r.bytes_per_sector, cap(r.total_clusters)};
    return {ERR_NONE, f};
  }
  struct statfs sf;
  if (fstatfs(root_fd(d), &sf) != 0) return {fail(ERR_INVALID_DRIVE), f};
  // f_bavail counts what an ordinary user may still fill, leaving out blocks reserved for root.
  uint64_t total = uint64_t(sf.f_blocks) * sf.f_frsize, avail = uint64_t(sf.f_bavail) * sf.f_frsize;
  uint16_t bps = r.bytes_per_sector ? r.bytes_per_sector : 512;
  uint16_t spc = r.sectors_per_cluster;
  if (!spc) {
    // The smallest cluster that keeps the count within 16 bits, as far as 64 KiB.
    spc = 1;
    while (spc < 128 && total / (uint64_t(spc) * bps) > 0xFFFF) spc = uint16_t(spc * 2);
  }
  // With 512-byte sectors, 1 GiB gives 65536 clusters at 32 sectors, one too many, so 64 sectors
  // and 32768 clusters are used. At the ceiling of 128 sectors larger disks are capped, just under
  // 4 GiB.
  uint64_t cluster = uint64_t(spc) * bps;
  f = {spc, cap(avail / cluster), bps, cap(total / cluster)};
  return {ERR_NONE, f};
}

void Dos::disk_reset() { drop_caches(); }

Status Dos::delete_volume_label(uint8_t drive) {
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  if (!table_.present(d)) return failed_status(ERR_INVALID_DRIVE);
  if (uint16_t e = drive_ready(d, Access::WRITE, CRIT_AREA_DIRECTORY)) return failed_status(e);
  if (is_image(d)) return image_delete_label(d);
  DosDriveRecord& r = table_.drive(d);
  if (!(r.flags & DRIVE_LABEL)) return failed_status(ERR_FILE_NOT_FOUND);
  // The flag says whether a label exists, and the text is cleared along with it. create_label can
  // then set a new one.
  r.flags &= uint8_t(~DRIVE_LABEL);
  std::memset(r.label, 0, sizeof r.label);
  return {};
}

bool Dos::change_disk(uint8_t drive0, std::string_view root, std::string_view label) {
  // If the drive is absent or the new root is refused, the old label and the cache stay as they
  // were.
  if (!table_.present(drive0) || !table_.set_root(drive0, root)) return false;
  DosDriveRecord& r = table_.drive(drive0);
  // The old label belonged to the old disk and must go even if no new one is given.
  r.flags &= uint8_t(~DRIVE_LABEL);
  std::memset(r.label, 0, sizeof r.label);
  // An image holds its own label.
  if (!label.empty() && !(r.flags & DRIVE_IMAGE)) {
    label_from_text(label, r.label);
    r.flags |= DRIVE_LABEL;
  }
  // Cached listings describe the previous root and would otherwise be served for the new disk.
  cache_.clear();
  return true;
}

void Dos::drop_caches() {
  cache_.clear();
  // Slots may be empty. An image object stays in place and only loses its mounted mark.
  for (auto& img : images_)
    if (img) img->mounted = false;
}

}  // namespace vxr::dos
