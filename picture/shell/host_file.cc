#include "picture/shell/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vxr::picture {

int file_open_read(const std::string& path) {
  // Non-blocking for the open itself, so a FIFO under a picture's name cannot hang us.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int file_create_new(const std::string& path) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  // A temporary file left by an earlier run that was cut off: replace it
  // when it is a plain file of ours, never follow or remove anything else.
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return -1;
  if (::unlink(path.c_str()) != 0) return -1;
  return ::open(path.c_str(), flags, 0600);
}

long file_read(int h, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(h, static_cast<char*>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return done ? long(done) : -1;
    if (r == 0) break;
    done += size_t(r);
  }
  return long(done);
}

long file_write(int h, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(h, static_cast<const char*>(buf) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return done ? long(done) : -1;
    done += size_t(r);
  }
  return long(done);
}

int64_t file_seek(int h, int64_t offset, int origin) {
  static constexpr int WHENCE[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  off_t r = ::lseek(h, off_t(offset), WHENCE[origin]);
  return r < 0 ? -1 : int64_t(r);
}

void file_close(int h) {
  if (h >= 0) ::close(h);
}

int file_delete(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : -1; }

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vxr::picture
