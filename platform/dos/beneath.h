// Opens beneath a drive root: no path or symlink may lead outside it.
// openat2 with RESOLVE_BENEATH where the kernel has it; otherwise a walk
// one component at a time that refuses every symlink.
#pragma once
#include <sys/types.h>

#include <string>

namespace vxr::dos {

class BeneathOpener {
 public:
  // rel: Linux names joined by "/", no "." or ".." ("" is the root itself).
  // A root of "/" cannot be escaped, so its symlinks resolve as usual.
  // Returns an fd (close-on-exec) or -errno.
  int open(int rootfd, bool root_is_slash, const std::string& rel, int flags, mode_t mode = 0);

 private:
  int walk(int rootfd, const std::string& rel, int flags, mode_t mode);
  enum : int { UNKNOWN, OPENAT2, WALK } how_ = UNKNOWN;
};

}  // namespace vxr::dos
