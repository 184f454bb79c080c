// The arena: one run's emulated real-mode memory, shared by every process of
// the run. Each process maps the host and ROM regions shared and its own
// conventional memory private, then reads and writes by segment and offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/memory/memory_map.h"

namespace vxr::mem {

inline constexpr uint32_t linear(uint16_t seg, uint16_t off) {
  return (uint32_t(seg) << 4) + off;
}

enum class ArenaMode : uint8_t { HEADLESS = 0, INTERACTIVE = 1 };

// At ARENA_HEADER. A foreign or short arena fails the magic and is not used.
struct ArenaHeader {
  char magic[8];          // "VXRARENA"
  uint16_t version;       // ARENA_VERSION
  uint8_t mode;           // ArenaMode
  uint8_t reserved;
  uint32_t owner_pid;     // the process that created the run
};
inline constexpr char ARENA_MAGIC[8] = {'V', 'X', 'R', 'A', 'R', 'E', 'N', 'A'};
inline constexpr uint16_t ARENA_VERSION = 1;

class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // A new run: a fresh memfd of ARENA_SIZE with a valid header. Returns 0 or errno.
  int create(ArenaMode mode);
  // Joins the run named by VXR_ARENA_FD or VXR_ARENA. When neither names a
  // valid arena, makes a private zeroed one (no header), as a program started
  // by hand sees: the interface signature then fails as it must.
  // Returns true when a run's arena was joined. A program that joins one
  // started by another program of the run ends with it (end_with_parent).
  bool open_from_environment();
  // Maps an existing arena file descriptor (dup'ed; the caller keeps its own).
  int attach_fd(int fd);

  bool valid() const { return base_ != nullptr; }
  // True when this arena carries a header (joined or created, not private zeros).
  bool has_header() const;
  const ArenaHeader& header() const { return *reinterpret_cast<const ArenaHeader*>(base_ + ARENA_HEADER); }
  ArenaHeader& header() { return *reinterpret_cast<ArenaHeader*>(base_ + ARENA_HEADER); }

  int fd() const { return fd_; }
  // Clears close-on-exec on the arena descriptor so a child inherits it, and
  // returns the "VXR_ARENA_FD=n" entry to put in the child's environment.
  std::string inheritable_env();
  // The "VXR_PARENT_PID=n" entry that names this process to a child.
  static std::string parent_env();

  uint8_t* base() { return base_; }
  const uint8_t* base() const { return base_; }
  uint8_t* at(uint32_t lin) { return base_ + lin; }
  const uint8_t* at(uint32_t lin) const { return base_ + lin; }
  uint8_t* far(uint16_t seg, uint16_t off) { return base_ + linear(seg, off); }
  const uint8_t* far(uint16_t seg, uint16_t off) const { return base_ + linear(seg, off); }

  // Little-endian access by linear address; the part of an access that would
  // run past the arena reads as zero and is not written.
  uint8_t rd8(uint32_t lin) const { return lin < ARENA_SIZE ? base_[lin] : 0; }
  uint16_t rd16(uint32_t lin) const { return uint16_t(rd8(lin) | (rd8(lin + 1) << 8)); }
  uint32_t rd32(uint32_t lin) const { return rd16(lin) | (uint32_t(rd16(lin + 2)) << 16); }
  void wr8(uint32_t lin, uint8_t v) { if (lin < ARENA_SIZE) base_[lin] = v; }
  void wr16(uint32_t lin, uint16_t v) { wr8(lin, uint8_t(v)); wr8(lin + 1, uint8_t(v >> 8)); }
  void wr32(uint32_t lin, uint32_t v) { wr16(lin, uint16_t(v)); wr16(lin + 2, uint16_t(v >> 16)); }

  // Bulk copies, clipped at the arena's end; return the bytes moved.
  size_t read(uint32_t lin, void* dst, size_t n) const;
  size_t write(uint32_t lin, const void* src, size_t n);
  bool in_range(uint32_t lin, size_t n) const { return lin <= ARENA_SIZE && n <= ARENA_SIZE - lin; }

 private:
  int map_fd(int fd);
  void unmap();

  uint8_t* base_ = nullptr;
  int fd_ = -1;
};

// A program started by another program of the run (VXR_PARENT_PID names
// it) gets SIGTERM when that one ends, however it ends: a killed host takes
// its module along, and the module its children. When the parent is gone
// already, this program ends at once.
void end_with_parent();
// Why an arena file given by path must not be used (null when it may): it
// must be a regular file of exactly the arena's size, the user's own, and
// not writable by everyone.
const char* arena_file_refusal(int fd);

}  // namespace vxr::mem
