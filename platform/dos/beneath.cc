/*
 * Opens a path relative to a root descriptor by plain openat when the root is "/", otherwise by
 * openat2 or a walk through the components. The object remembers which of those two works here:
 * one success settles on openat2, while a refusal of the call before any success settles on the
 * walk.
 */
#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vxr::dos {

int BeneathOpener::open(int rootfd, bool root_is_slash, const std::string& rel, int flags, mode_t mode) {
  const char* path = rel.empty() ? "." : rel.c_str();
  // openat2 refuses O_PATH with any flag beyond these.
  flags |= (flags & O_PATH) ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY;
  if (root_is_slash) {
    int fd = ::openat(rootfd, path, flags, mode);
    return fd >= 0 ? fd : -errno;
  }
  if (how_ != WALK) {
    open_how h{};
    h.flags = uint64_t(flags);
    h.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    h.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    int tries = 0;
    // EAGAIN: a rename raced the lookup; the kernel asks for another try.
    do fd = syscall(SYS_openat2, rootfd, path, &h, sizeof h);
    while (fd < 0 && errno == EAGAIN && ++tries < 8);
    if (fd >= 0) {
      how_ = OPENAT2;
      return int(fd);
    }
    // After one success, EPERM is an answer about the file and goes back to the caller.
    int e = errno;
    // Some sandboxes refuse the call itself; fall back for good then.
    if (!(how_ == UNKNOWN && (e == ENOSYS || e == EPERM))) return -e;
    how_ = WALK;
  }
  return walk(rootfd, rel, flags, mode);
}

int BeneathOpener::walk(int rootfd, const std::string& rel, int flags, mode_t mode) {
  // A duplicate, because the loop closes each directory it leaves and the caller keeps rootfd.
  int dir = ::fcntl(rootfd, F_DUPFD_CLOEXEC, 3);
  if (dir < 0) return -errno;
  size_t pos = 0;
  for (;;) {
    size_t slash = rel.find('/', pos);
    std::string comp = rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (slash == std::string::npos) {
      int fd = ::openat(dir, comp.empty() ? "." : comp.c_str(), flags | O_NOFOLLOW, mode);
      int e = errno;
      ::close(dir);
      return fd >= 0 ? fd : -e;
    }
    int next = ::openat(dir, comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int e = errno;
    ::close(dir);
    // With O_DIRECTORY a symlink fails as ENOTDIR; ELOOP reports it as a refused link.
    if (next < 0) return -(e == ENOTDIR ? ELOOP : e);
    dir = next;
    pos = slash + 1;
  }
}

}  // namespace vxr::dos
