// Members into a destination directory: name checks, directories opened
// part by part without following links, a temporary file renamed over the
// target.
#include "zip/engine/safe_extract.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/names.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip {

namespace {

constexpr uint16_t MSG_UNABLE_TO_CREATE = 2;
constexpr uint16_t MSG_UNABLE_TO_MAKE_DIRECTORY = 4;
constexpr uint16_t MSG_UNABLE_TO_RENAME = 8;
constexpr uint16_t MSG_INVALID_PATH = 15;
constexpr unsigned TEMPORARY_TRIES = 100;

// "/" and "\" both separate parts: DOS archivers wrote either.
std::vector<std::string> split_name(const uint8_t* name, unsigned length) {
  std::vector<std::string> parts(1);
  for (unsigned i = 0; i < length; ++i) {
    if (name[i] == '/' || name[i] == '\\') parts.emplace_back();
    else parts.back() += char(name[i]);
  }
  return parts;
}

// Renames tmp over name in dir. A plain rename over an existing file makes
// ext4 write the new file's data out before it returns; exchanging the two
// names is just as atomic for a reader of the target and does not wait, and
// the old file then goes under the temporary name.
bool replace_file(int dir, const char* tmp, const char* name) {
  if (renameat2(dir, tmp, dir, name, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        renameat2(dir, tmp, dir, name, RENAME_EXCHANGE) == 0) {
      unlinkat(dir, tmp, 0);
      return true;
    }
  }
  // No such renames on this file system, or the target is no regular file.
  return renameat(dir, tmp, dir, name) == 0;
}

}  // namespace

bool member_name_refused(const uint8_t* name, unsigned length) {
  if (member_path_refused(name, length)) return true;
  for (unsigned i = 0; i < length; ++i)
    if (name[i] == 0) return true;
  for (const std::string& part : split_name(name, length))
    if (!part.empty() && dos::device_of(part) != dos::Device::NONE) return true;
  return false;
}

std::string linux_member_name(const uint8_t* entry, std::string_view unicode_name) {
  const char* name = reinterpret_cast<const char*>(entry + CEN_FIXED_SIZE);
  const std::string_view raw(name, get16(entry + CEN_NAME_LENGTH));
  if (!unicode_name.empty()) return std::string(unicode_name);
  if (get16(entry + CEN_FLAGS) & FLAG_UTF8_NAME) return std::string(raw);
  return dos::dos_name_to_linux(raw);
}

SafeExtractor::~SafeExtractor() {
  if (cached_fd_ >= 0) ::close(cached_fd_);
  if (destination_ >= 0) ::close(destination_);
}

uint16_t SafeExtractor::open_destination(const char* path) {
  if (destination_ >= 0) ::close(destination_);
  ::mkdir(path, 0755);
  destination_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return destination_ >= 0 ? uint16_t(ZIP_OK) : MSG_INVALID_PATH;
}

// Opens (making it when missing) each directory of `path` ("a/b/") below the
// destination, never following a symbolic link. Returns a descriptor or -1.
int SafeExtractor::directory(const std::string& path) {
  if (cached_fd_ >= 0 && path == cached_path_) return cached_fd_;
  if (cached_fd_ >= 0) ::close(cached_fd_);
  cached_path_ = path;
  int fd = ::dup(destination_);
  size_t start = 0;
  while (fd >= 0 && start < path.size()) {
    size_t end = path.find('/', start);
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(fd);
      fd = -1;
      break;
    }
    int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  cached_fd_ = fd;
  return fd;
}

uint16_t SafeExtractor::extract(const uint8_t* entry, std::string_view unicode_name) {
  const unsigned length = get16(entry + CEN_NAME_LENGTH);
  if (destination_ < 0) return MSG_INVALID_PATH;
  // Both the stored name and the one it becomes must stay inside.
  const std::string linux_name = linux_member_name(entry, unicode_name);
  const uint8_t* name = reinterpret_cast<const uint8_t*>(linux_name.data());
  if (member_name_refused(entry + CEN_FIXED_SIZE, length) || member_name_refused(name, unsigned(linux_name.size())))
    return ZIP_MSG_BAD_DIRECTORY_SIZE;
  std::vector<std::string> parts = split_name(name, unsigned(linux_name.size()));
  // DOS archivers mark a directory by its attribute, without a closing slash.
  const bool is_directory = parts.back().empty() || (entry[CEN_EXTERNAL_ATTR] & 0x10);
  std::string path;
  for (size_t i = 0; i + (is_directory ? 0 : 1) < parts.size(); ++i) path += parts[i] + '/';
  int dir = directory(path);
  if (dir < 0) return MSG_UNABLE_TO_MAKE_DIRECTORY;
  if (is_directory) return ZIP_OK;

  char tmp[48];
  int fd = -1;
  for (unsigned i = 0; fd < 0 && i < TEMPORARY_TRIES; ++i) {
    std::snprintf(tmp, sizeof tmp, ".vxz%ld.%u.tmp", long(getpid()), serial_++);
    fd = openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return MSG_UNABLE_TO_CREATE;
  std::vector<uint8_t> copy(entry, entry + CEN_FIXED_SIZE + length);
  ZipArgs a;
  a.pointer = copy.data();
  a.handle = uint16_t(fd);
  uint16_t st = zip_interface(engine_, ZIP_CMD_EXTRACT, a);
  if (::close(fd) != 0 && st == ZIP_OK) st = ZIP_MSG_WRITE_FAILURE;
  if (st == ZIP_OK && !replace_file(dir, tmp, parts.back().c_str())) st = MSG_UNABLE_TO_RENAME;
  if (st) unlinkat(dir, tmp, 0);
  return st;
}

}  // namespace vxr::zip
