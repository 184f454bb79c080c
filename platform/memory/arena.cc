/*
 * Backs the arena with a memfd or an existing file and lays it out in the process, shared below
 * and above a private stretch of conventional memory. Creating, attaching and the fallback without
 * a run all go through map_fd, which sets the base and descriptor only once the whole layout
 * stands. A parent hands the run on through environment entries, and open_from_environment in the
 * child checks the header before it reports a run as joined.
 */
#include "platform/memory/arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string>

namespace vxr::mem {

Arena::~Arena() { unmap(); }

void Arena::unmap() {
  // One munmap over the reserve drops the regions laid inside it and the guard together. Resetting
  // both members makes a repeated call harmless.
  if (base_) munmap(base_, ARENA_RESERVE);
  if (fd_ >= 0) close(fd_);
  base_ = nullptr;
  fd_ = -1;
}

// Reserve the whole range inaccessible, then lay the shared regions and the
// private conventional memory over it; the top segment stays a guard.
int Arena::map_fd(int fd) {
  void* r = mmap(nullptr, ARENA_RESERVE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (r == MAP_FAILED) return errno;
  auto* b = static_cast<uint8_t*>(r);
  const int rw = PROT_READ | PROT_WRITE;
  // MAP_FIXED replaces pages of the reservation just made. File offsets equal linear addresses, so
  // a shared byte such as B8000h is the same one in every process.
  if (mmap(b, CONV_BEGIN, rw, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED ||
      mmap(b + CONV_BEGIN, CONV_END - CONV_BEGIN, rw, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
          MAP_FAILED ||
      mmap(b + CONV_END, ARENA_SIZE - CONV_END, rw, MAP_SHARED | MAP_FIXED, fd, CONV_END) == MAP_FAILED) {
    int e = errno;
    munmap(b, ARENA_RESERVE);
    return e;
  }
  // The descriptor is owned from here on; after a failure above it is still the caller's to close.
  base_ = b;
  fd_ = fd;
  return 0;
}

static int new_memfd() {
  int fd = memfd_create("vxr-arena", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // A new memfd is empty, and touching a mapped page past its end would raise SIGBUS. The added
  // length reads as zeros.
  if (ftruncate(fd, ARENA_SIZE) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Arena::create(ArenaMode mode) {
  unmap();
  int fd = new_memfd();
  if (fd < 0) return errno;
  if (int e = map_fd(fd)) {
    close(fd);
    return e;
  }
  ArenaHeader& h = header();
  std::memcpy(h.magic, ARENA_MAGIC, sizeof h.magic);
  h.version = ARENA_VERSION;
  h.mode = uint8_t(mode);
  h.owner_pid = uint32_t(getpid());
  return 0;
}

int Arena::attach_fd(int fd) {
  unmap();
  // A failed lseek gives -1 and so also ends in EINVAL. A larger file passes here.
  off_t size = lseek(fd, 0, SEEK_END);
  if (size < off_t(ARENA_SIZE)) return EINVAL;
  // Starting at 3 keeps the duplicate off the standard streams.
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return errno;
  if (int e = map_fd(own)) {
    close(own);
    return e;
  }
  return 0;
}

bool Arena::has_header() const {
  return base_ && std::memcmp(header().magic, ARENA_MAGIC, sizeof ARENA_MAGIC) == 0 &&
         header().version == ARENA_VERSION;
}

const char* arena_file_refusal(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size != off_t(ARENA_SIZE)) return "not of the arena's size";
  if (st.st_uid != geteuid()) return "not the user's own";
  if (st.st_mode & S_IWOTH) return "writable by everyone";
  return nullptr;
}

bool Arena::open_from_environment() {
  if (const char* s = std::getenv("VXR_ARENA_FD")) {
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    // "12x" and an empty string are refused. An attached arena without a header falls through and
    // is replaced or unmapped below.
    if (end != s && *end == 0 && n >= 0 && n < 65536 && attach_fd(int(n)) == 0 && has_header()) {
      end_with_parent();
      return true;
    }
  }
  if (const char* p = std::getenv("VXR_ARENA")) {
    // A path anyone could have put there: only the user's own arena file,
    // which not everyone may write, is mapped and written at detach.
    int fd = open(p, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      const char* why = arena_file_refusal(fd);
      if (!why && attach_fd(fd) == 0 && has_header()) {
        // attach_fd made its own duplicate, so the arena outlives this close.
        close(fd);
        return true;
      }
      close(fd);
      std::fprintf(stderr, "VXR_ARENA: %s is %s\n", p, why ? why : "no arena of a run");
    } else if (errno == ELOOP) {
      std::fprintf(stderr, "VXR_ARENA: %s is a link\n", p);
    }
  }
  // No run to join: private zeros, still a memfd so EXEC can hand it on.
  unmap();
  int fd = new_memfd();
  if (fd >= 0 && map_fd(fd) != 0) close(fd);
  return false;
}

std::string Arena::parent_env() { return "VXR_PARENT_PID=" + std::to_string(getpid()); }

void end_with_parent() {
  const char* s = std::getenv("VXR_PARENT_PID");
  if (!s || !*s) return;
  char* end = nullptr;
  long parent = std::strtol(s, &end, 10);
  if (*end || parent <= 0) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have ended before the line above took effect.
  if (getppid() != pid_t(parent)) raise(SIGTERM);
}

std::string Arena::inheritable_env() {
  if (fd_ < 0) return {};
  int flags = fcntl(fd_, F_GETFD);
  // The descriptor stays inheritable afterwards, and a child gets it under the same number.
  if (flags >= 0) fcntl(fd_, F_SETFD, flags & ~FD_CLOEXEC);
  return "VXR_ARENA_FD=" + std::to_string(fd_);
}

size_t Arena::read(uint32_t lin, void* dst, size_t n) const {
  if (lin >= ARENA_SIZE) return 0;
  // Clipping by subtraction cannot overflow: at 10FFF0h a request for 20h bytes moves 10h.
  if (n > ARENA_SIZE - lin) n = ARENA_SIZE - lin;
  std::memcpy(dst, base_ + lin, n);
  return n;
}

size_t Arena::write(uint32_t lin, const void* src, size_t n) {
  if (lin >= ARENA_SIZE) return 0;
  if (n > ARENA_SIZE - lin) n = ARENA_SIZE - lin;
  std::memcpy(base_ + lin, src, n);
  return n;
}

}  // namespace vxr::mem
