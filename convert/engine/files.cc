#include "convert/engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "convert/engine/dos_path.h"
#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {

constexpr mode_t NEW_FILE_MODE = 0600;

// A file we may treat as a DOS file: a regular file, or a character device
// (the stand-in for DOS devices such as NUL).
bool usable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode); }

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(std::string_view name) {
  const std::string mapped = mapDosPath(name);
  const size_t slash = mapped.rfind('/');
  return slash == std::string::npos ? mapped : mapped.substr(slash + 1);
}

int openExisting(const std::string& path, int flags) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !usable(st)) return -1;
  int fd;
  do fd = open(path.c_str(), flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int createNew(const std::string& path) {
  int fd;
  do fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

FileLayer::~FileLayer() {
  for (int fd : fds_)
    if (fd >= 0) close(fd);
}

int FileLayer::fdOf(int handle) const {
  const int i = handle - FIRST_HANDLE;
  if (i < 0 || i >= static_cast<int>(fds_.size())) return -1;
  return fds_[i];
}

int FileLayer::adopt(int fd, const std::string& path) {
  if (fd < 0) return -1;
  openedPaths_.push_back(path);
  for (size_t i = 0; i < fds_.size(); ++i)
    if (fds_[i] < 0) {
      fds_[i] = fd;
      return FIRST_HANDLE + static_cast<int>(i);
    }
  fds_.push_back(fd);
  return FIRST_HANDLE + static_cast<int>(fds_.size()) - 1;
}

int FileLayer::openFile(const char* name, int mode) {
  if (name == nullptr || *name == '\0') return -1;
  if (mode == OPEN_CREATE && engine_.link.active && std::strstr(name, LINK_TARGET_NAME) != nullptr)
    return LINK_HANDLE;
  const std::string path = resolvePath(name);
  switch (mode) {
    case OPEN_READ:
      return adopt(openExisting(path, O_RDONLY), path);
    case OPEN_CREATE: {
      struct stat st;
      if (lstat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) return adopt(openExisting(path, O_WRONLY), path);
        // The old file goes first, so the new one is ours alone (and a link
        // in its place is not followed).
        if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) || unlink(path.c_str()) != 0) return -1;
      }
      const std::string created = directoryOf(path) + baseOf(name);
      return adopt(createNew(created), created);
    }
    case OPEN_UPDATE:
    case OPEN_APPEND: {
      int fd = openExisting(path, O_RDWR);
      std::string used = path;
      if (fd < 0) {
        used = directoryOf(path) + baseOf(name);
        fd = createNew(used);
      }
      if (fd >= 0 && mode == OPEN_APPEND && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return -1;
      }
      return adopt(fd, used);
    }
    default:
      return -1;
  }
}

int32_t FileLayer::readFile(int handle, void* buffer, uint32_t count) {
  const int fd = fdOf(handle);
  ssize_t n = -1;
  if (fd >= 0) {
    do n = read(fd, buffer, count);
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
  if (count == 0) {
    if (diagnostic) engine_.reportDebugError(DIAG_ZERO_WRITE);
    return 0;
  }
  if (handle == LINK_HANDLE && engine_.link.active)
    return engine_.writeBlock(static_cast<const uint8_t*>(buffer), count);
  const int fd = fdOf(handle);
  if (fd < 0) {
    if (diagnostic) engine_.reportDebugError(ERR_WRITE);
    return -1;
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, p + done, count - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full disk writes what fits; anything else is a failed write.
    if (n == 0 || errno == ENOSPC || errno == EDQUOT || done > 0) break;
    if (diagnostic) engine_.reportDebugError(ERR_WRITE);
    return -1;
  }
  if (diagnostic && done == 0) engine_.reportDebugError(ERR_DISK_FULL);
  else if (diagnostic && done < count) engine_.reportDebugError(ERR_WRITE);
  return static_cast<int32_t>(done);
}

int FileLayer::createNewFile(const char* name, bool* exists) {
  if (exists != nullptr) *exists = false;
  if (name == nullptr || *name == '\0') return -1;
  const std::string path = resolvePath(name);
  const std::string created = directoryOf(path) + baseOf(name);
  const int fd = createNew(created);
  if (fd < 0 && exists != nullptr) *exists = errno == EEXIST;
  return adopt(fd, created);
}

int FileLayer::reopenFile(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  const std::string path = resolvePath(name);
  int fd;
  do fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
  }
  return adopt(fd, path);
}

int FileLayer::truncateFile(int handle) {
  const int fd = fdOf(handle);
  if (fd < 0) return -1;
  const off_t pos = lseek(fd, 0, SEEK_CUR);
  struct stat st;
  // Devices have no size to cut.
  if (pos < 0 || fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode) || st.st_size <= pos) return 0;
  return ftruncate(fd, pos) == 0 ? 0 : -1;
}

int64_t FileLayer::seekFile(int handle, int64_t offset, int origin) {
  static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const int fd = fdOf(handle);
  off_t pos = -1;
  if (fd >= 0 && origin >= 0 && origin <= 2) pos = lseek(fd, offset, WHENCE[origin]);
  if (pos < 0) {
    if (engine_.profile().diagnostic) engine_.reportDebugError(ERR_SEEK);
    return -1;
  }
  return pos;
}

int FileLayer::closeFile(int handle) {
  if (handle == LINK_HANDLE && engine_.link.active) return 0;
  const int fd = fdOf(handle);
  if (fd < 0) return -1;
  fds_[handle - FIRST_HANDLE] = -1;
  return close(fd) == 0 ? 0 : -1;
}

int FileLayer::deleteFile(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  const std::string path = resolvePath(name);
  // Files only: a device or a directory of that name is never removed.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return -1;
  return unlink(path.c_str()) == 0 ? 0 : -1;
}

int FileLayer::renameFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return -1;
  const std::string source = resolvePath(from);
  const std::string target = resolvePath(to);
  const std::string created = directoryOf(target) + baseOf(to);
  // DOS does not rename over an existing file.
  return renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, created.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
}

uint32_t FileLayer::getFileSize(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  struct stat st;
  if (stat(resolvePath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
}

int FileLayer::fileExists(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  struct stat st;
  return stat(resolvePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 0 : -1;
}

bool FileLayer::wasOpened(const char* name) const {
  if (name == nullptr || *name == '\0') return false;
  const std::string path = resolvePath(name);
  return std::find(openedPaths_.begin(), openedPaths_.end(), path) != openedPaths_.end();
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
