#include "convert/engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "convert/engine/engine.h"
#include "platform/dos/dos.h"
#include "platform/dos/tail.h"

namespace vxr::conv {

namespace {

// 6Ch mode words: no critical-error prompt; read and deny write, or read and
// write and deny all.
constexpr uint16_t OPEN_FOR_READING = dos::EXT_NO_CRITICAL | 0x20 | dos::OPEN_READ;
constexpr uint16_t OPEN_FOR_UPDATE = dos::EXT_NO_CRITICAL | 0x10 | dos::OPEN_READ_WRITE;
constexpr uint16_t ONLY_WHEN_IT_EXISTS = dos::EXT_IF_EXISTS_OPEN | dos::EXT_IF_MISSING_FAIL;
constexpr uint16_t CHARACTER_DEVICE = 0x80;  // 4400h
constexpr uint16_t NOT_NORMAL = dos::ATTR_DIRECTORY | dos::ATTR_VOLUME | dos::ATTR_HIDDEN | dos::ATTR_SYSTEM;
// Device handles follow the DOS ones.
constexpr int FIRST_DEVICE_HANDLE = dos::HANDLE_COUNT;

}  // namespace

FileLayer::~FileLayer() {
  // A run that never reached its end leaves the old files as they were.
  if (!replacements_.empty()) abandonReplacements();
  for (size_t h = 0; h < entries_.size(); ++h) {
    if (entries_[h].kind == Kind::DOS) dos_->close(static_cast<uint16_t>(h));
    else if (entries_[h].kind == Kind::DEVICE) close(entries_[h].fd);
  }
}

dos::Dos& FileLayer::dos() {
  if (dos_ == nullptr) {
    // Whether this process belongs to a run with a screen is settled before
    // the DOS layer sets up a run of its own for a program started alone.
    arenaProgressScreen();
    dos_ = &dos::process_dos();
    // A program started from a shell in a folder deeper than a DOS current
    // directory can hold (63 characters) is left at the drive's root; its
    // relative names still mean the Linux working directory.
    const auto cwd = dos_->getcwd(0);
    char here[PATH_MAX];
    if (dos_->drives().root(dos_->current_drive()) == "/" && cwd.ok() && cwd.value.empty() &&
        getcwd(here, sizeof here) != nullptr && std::strcmp(here, "/") != 0)
      shellDirectory_ = here;
  }
  return *dos_;
}

int FileLayer::runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::vector<std::string> words = arguments;
  std::string self = program;
  argv.push_back(self.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  dos::Dos& d = dos();
  const std::string name = dosName(program.c_str());
  if (!d.exec(name, dos::tail_from_args(static_cast<int>(argv.size()) - 1, argv.data())).ok()) return -1;
  return d.child_return().code;
}

std::string FileLayer::dosName(const char* name) const {
  const bool relative = name[0] != '/' && name[0] != '\\' && !(name[0] != '\0' && name[1] == ':');
  if (shellDirectory_.empty() || !relative) return name;
  return shellDirectory_ + "/" + name;
}

const FileLayer::Entry* FileLayer::entryOf(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(entries_.size()) || entries_[handle].kind == Kind::FREE)
    return nullptr;
  return &entries_[handle];
}

int FileLayer::adoptDos(uint16_t handle, const char* name, bool recordName) {
  if (entries_.size() <= handle) entries_.resize(handle + 1u);
  entries_[handle] = {Kind::DOS, -1};
  if (recordName) openedNames_.emplace_back(name);
  return handle;
}

int FileLayer::createReplacement(const std::string& dosTarget, const char* name) {
  const auto t = dos().create_temporary(splitPath(dosTarget, PathPart::DIRECTORY), 0);
  if (!t.ok()) return -1;
  replacements_.push_back({t.value.path, dosTarget, name, t.value.handle});
  // The name is this run's only once the new file stands under it.
  return adoptDos(t.value.handle, name, false);
}

int FileLayer::commitReplacement(size_t index) {
  dos::Dos& d = dos();
  const Replacement r = replacements_[index];
  replacements_.erase(replacements_.begin() + static_cast<std::ptrdiff_t>(index));
  // DOS renames onto no existing name: the old file goes just before.
  d.remove(r.target);
  if (!d.rename(r.temp, r.target).ok()) {
    replaceFailed_ = true;
    return -1;
  }
  openedNames_.push_back(r.given);
  return 0;
}

int FileLayer::commitReplacements() {
  while (!replacements_.empty()) {
    if (replacements_.back().handle >= 0) closeFile(replacements_.back().handle);
    else commitReplacement(replacements_.size() - 1);
  }
  return replaceFailed_ ? -1 : 0;
}

void FileLayer::abandonReplacements() {
  dos::Dos& d = dos();
  for (const Replacement& r : replacements_) {
    if (r.handle >= 0 && entryOf(r.handle) != nullptr) {
      entries_[r.handle] = Entry{};
      d.close(static_cast<uint16_t>(r.handle));
    }
    d.remove(r.temp);
  }
  replacements_.clear();
}

bool FileLayer::isDevice(uint16_t handle) {
  const auto info = dos().device_info(handle);
  return !info.ok() || (info.value & CHARACTER_DEVICE) != 0;
}

bool FileLayer::isPlainFile(const std::string& name) {
  // The DOS layer opens regular files only.
  const auto h = dos().open(name, dos::OPEN_READ);
  if (!h.ok()) return false;
  const bool plain = !isDevice(h.value);
  dos().close(h.value);
  return plain;
}

// A character device of this machine by its Linux path (/dev/null,
// /dev/full), as a program started from a shell may be given: only where
// the current drive is the whole of Linux, so no drive root is passed by.
int FileLayer::openLinuxDevice(const char* name, int mode) {
  dos::Dos& d = dos();
  if (name[0] != '/' || d.drives().root(d.current_drive()) != "/") return -1;
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISCHR(st.st_mode)) return -1;
  const int flags = mode == OPEN_READ ? O_RDONLY : mode == OPEN_CREATE ? O_WRONLY : O_RDWR;
  int fd;
  do fd = open(name, flags | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (mode == OPEN_APPEND && lseek(fd, 0, SEEK_END) < 0) {
    close(fd);
    return -1;
  }
  size_t h = FIRST_DEVICE_HANDLE;
  while (h < entries_.size() && entries_[h].kind != Kind::FREE) ++h;
  if (entries_.size() <= h) entries_.resize(h + 1);
  entries_[h] = {Kind::DEVICE, fd};
  return static_cast<int>(h);
}

int FileLayer::openFile(const char* name, int mode) {
  if (name == nullptr || *name == '\0') return -1;
  if (mode == OPEN_CREATE && engine_.link.active && std::strstr(name, LINK_TARGET_NAME) != nullptr)
    return LINK_HANDLE;
  if (mode < OPEN_READ || mode > OPEN_APPEND) return -1;
  dos::Dos& d = dos();
  const std::string n = dosName(name);
  dos::Result<uint16_t> h;
  if (mode == OPEN_READ) {
    const auto r = d.extended_open(n, OPEN_FOR_READING, 0, ONLY_WHEN_IT_EXISTS);
    h = {r.error, r.value.handle};
  } else if (mode == OPEN_CREATE) {
    h = d.create_new(n, 0);
    if (h.error == dos::ERR_FILE_EXISTS) {
      // The new file is written beside the old one and takes its place at
      // the end (a link in its place is replaced, never written through).
      // A device such as NUL is written, never replaced.
      h = d.open(n, dos::OPEN_WRITE);
      if (h.ok() && !isDevice(h.value)) {
        d.close(h.value);
        return createReplacement(n, name);
      }
    }
  } else {
    const auto r = d.extended_open(n, OPEN_FOR_UPDATE, 0, ONLY_WHEN_IT_EXISTS);
    h = {r.error, r.value.handle};
    if (!h.ok()) h = d.create_new(n, 0);
    if (h.ok() && mode == OPEN_APPEND && !d.seek(h.value, 0, dos::SEEK_FROM_END).ok()) {
      d.close(h.value);
      return -1;
    }
  }
  if (!h.ok()) return openLinuxDevice(name, mode);
  return adoptDos(h.value, name);
}

int32_t FileLayer::readFile(int handle, void* buffer, uint32_t count) {
  const Entry* e = entryOf(handle);
  int64_t n = -1;
  if (e != nullptr && e->kind == Kind::DOS) {
    const auto r = dos().read(static_cast<uint16_t>(handle), buffer, count);
    if (r.ok()) n = r.value;
  } else if (e != nullptr) {
    do n = read(e->fd, buffer, count);
    while (n < 0 && errno == EINTR);
  }
  if (n < 0) {
    if (engine_.profile().diagnostic) engine_.reportDebugError(ERR_READ);
    return -1;
  }
  return static_cast<int32_t>(n);
}

int32_t FileLayer::writeFile(int handle, const void* buffer, uint32_t count) {
  const bool diagnostic = engine_.profile().diagnostic;
  // Not passed on: a DOS write of 0 bytes would cut the file here.
  if (count == 0) {
    if (diagnostic) engine_.reportDebugError(DIAG_ZERO_WRITE);
    return 0;
  }
  if (handle == LINK_HANDLE && engine_.link.active)
    return engine_.writeBlock(static_cast<const uint8_t*>(buffer), count);
  const Entry* e = entryOf(handle);
  if (e == nullptr) {
    if (diagnostic) engine_.reportDebugError(ERR_WRITE);
    return -1;
  }
  uint32_t done = 0;
  if (e->kind == Kind::DOS) {
    // A full disk or quota writes what fits: the short count.
    const auto r = dos().write(static_cast<uint16_t>(handle), buffer, count);
    if (!r.ok()) {
      if (diagnostic) engine_.reportDebugError(ERR_WRITE);
      return -1;
    }
    done = r.value;
  } else {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
      const ssize_t n = write(e->fd, p + done, count - done);
      if (n > 0) {
        done += static_cast<uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || errno == ENOSPC || errno == EDQUOT || done > 0) break;
      if (diagnostic) engine_.reportDebugError(ERR_WRITE);
      return -1;
    }
  }
  if (diagnostic && done == 0) engine_.reportDebugError(ERR_DISK_FULL);
  else if (diagnostic && done < count) engine_.reportDebugError(ERR_WRITE);
  return static_cast<int32_t>(done);
}

int FileLayer::createNewFile(const char* name, bool* exists) {
  if (exists != nullptr) *exists = false;
  if (name == nullptr || *name == '\0') return -1;
  // 5Bh makes the file private (0600) and never follows a link.
  const auto h = dos().create_new(dosName(name), 0);
  if (!h.ok()) {
    if (exists != nullptr) *exists = h.error == dos::ERR_FILE_EXISTS;
    return -1;
  }
  return adoptDos(h.value, name);
}

int FileLayer::reopenFile(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  const auto h = dos().open(dosName(name), dos::OPEN_READ_WRITE);
  if (!h.ok()) return -1;
  if (isDevice(h.value)) {
    dos().close(h.value);
    return -1;
  }
  return adoptDos(h.value, name);
}

int FileLayer::truncateFile(int handle) {
  const Entry* e = entryOf(handle);
  if (e == nullptr) return -1;
  if (e->kind == Kind::DEVICE) return 0;  // devices have no size to cut
  dos::Dos& d = dos();
  const auto h = static_cast<uint16_t>(handle);
  const auto pos = d.seek(h, 0, dos::SEEK_FROM_CURRENT);
  const auto end = d.seek(h, 0, dos::SEEK_FROM_END);
  if (!pos.ok() || !end.ok() || !d.seek(h, static_cast<int32_t>(pos.value), dos::SEEK_FROM_START).ok()) return -1;
  if (end.value <= pos.value) return 0;
  // A DOS write of 0 bytes sets the size to the position.
  return d.write(h, "", 0).ok() ? 0 : -1;
}

int64_t FileLayer::seekFile(int handle, int64_t offset, int origin) {
  static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const Entry* e = entryOf(handle);
  int64_t pos = -1;
  if (e != nullptr && origin >= 0 && origin <= 2) {
    if (e->kind == Kind::DEVICE) {
      pos = lseek(e->fd, offset, WHENCE[origin]);
    } else {
      // From the start the offset is unsigned; from elsewhere it is signed.
      const bool fits = origin == 0 ? offset >= 0 && offset <= UINT32_MAX : offset >= INT32_MIN && offset <= INT32_MAX;
      const auto r = fits ? dos().seek(static_cast<uint16_t>(handle), static_cast<int32_t>(static_cast<uint32_t>(offset)),
                                       static_cast<uint8_t>(origin))
                          : dos::Result<uint32_t>{dos::ERR_SEEK, 0};
      if (r.ok()) pos = r.value;
    }
  }
  if (pos < 0) {
    if (engine_.profile().diagnostic) engine_.reportDebugError(ERR_SEEK);
    return -1;
  }
  return pos;
}

int FileLayer::closeFile(int handle) {
  if (handle == LINK_HANDLE && engine_.link.active) return 0;
  const Entry* e = entryOf(handle);
  if (e == nullptr) return -1;
  for (size_t i = 0; i < replacements_.size(); ++i) {
    if (replacements_[i].handle != handle) continue;
    entries_[handle] = Entry{};
    const bool closed = dos().close(static_cast<uint16_t>(handle)).ok();
    return commitReplacement(i) == 0 && closed ? 0 : -1;
  }
  const Entry closing = *e;
  entries_[handle] = Entry{};
  if (closing.kind == Kind::DEVICE) return close(closing.fd) == 0 ? 0 : -1;
  return dos().close(static_cast<uint16_t>(handle)).ok() ? 0 : -1;
}

int FileLayer::deleteFile(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  // Files only: a device or a directory of that name is never removed.
  dos::Dos& d = dos();
  const std::string n = dosName(name);
  if (!isPlainFile(n)) return -1;
  return d.remove(n).ok() ? 0 : -1;
}

int FileLayer::renameFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return -1;
  // DOS does not rename over an existing file.
  dos::Dos& d = dos();
  return d.rename(dosName(from), dosName(to)).ok() ? 0 : -1;
}

uint32_t FileLayer::getFileSize(const char* name) {
  if (fileExists(name) != 0) return 0;
  dos::Dos& d = dos();
  const auto h = d.open(dosName(name), dos::OPEN_READ);
  if (!h.ok()) return 0;
  const auto end = d.seek(h.value, 0, dos::SEEK_FROM_END);
  d.close(h.value);
  return end.ok() ? end.value : 0;
}

int FileLayer::fileExists(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  // What DOS find first shows with attribute 0: normal files only.
  dos::Dos& d = dos();
  const auto a = d.get_attributes(dosName(name));
  return a.ok() && (a.value & NOT_NORMAL) == 0 ? 0 : -1;
}

bool FileLayer::wasOpened(const char* name) const {
  if (name == nullptr || *name == '\0') return false;
  if (std::find(openedNames_.begin(), openedNames_.end(), name) != openedNames_.end()) return true;
  if (dos_ == nullptr) return false;
  // Another spelling of a name opened: the DOS layer's full names agree.
  const auto full = dos_->truename(dosName(name));
  if (!full.ok()) return false;
  for (const std::string& opened : openedNames_) {
    const auto other = dos_->truename(dosName(opened.c_str()));
    if (other.ok() && other.value == full.value) return true;
  }
  return false;
}

void reverseString(char* text) {
  if (text != nullptr) std::reverse(text, text + std::strlen(text));
}

std::string splitPath(std::string_view path, PathPart part) {
  const size_t sep = path.find_last_of("\\/:");
  const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
  std::string_view file = path.substr(nameStart);
  const size_t dot = file.rfind('.');
  switch (part) {
    case PathPart::DIRECTORY:
      return std::string(path.substr(0, nameStart));
    case PathPart::NAME:
      return std::string(file.substr(0, dot));
    case PathPart::EXTENSION:
      return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1));
  }
  return {};
}

std::string joinPath(std::string_view directory, std::string_view name, std::string_view extension) {
  std::string out(directory);
  out += name;
  if (!extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

void makeDateStamp(uint8_t out[8]) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  const int year = t.tm_year + 1900;
  out[0] = static_cast<uint8_t>(t.tm_wday);
  out[1] = static_cast<uint8_t>((year & 0xFF) + 0x44);
  out[2] = static_cast<uint8_t>(t.tm_mon + 1);
  out[3] = static_cast<uint8_t>(t.tm_mday);
  out[4] = static_cast<uint8_t>(t.tm_hour);
  out[5] = static_cast<uint8_t>(t.tm_min);
  out[6] = static_cast<uint8_t>(t.tm_sec);
  out[7] = static_cast<uint8_t>(ts.tv_nsec / 10000000);
}

}  // namespace vxr::conv
