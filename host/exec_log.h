// The run's log of programs started by modules (EXEC through the library),
// kept in the arena so the host can report them. Header-only: the library
// writes it, the host reads it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/arena.h"

namespace vxr::host {

inline constexpr size_t EXEC_ENTRY_SIZE = 256;
inline constexpr size_t EXEC_PROGRAM_SIZE = 120;  // the program path, NUL-padded
inline constexpr size_t EXEC_TAIL_SIZE = 128;     // the tail, NUL-padded
inline constexpr size_t EXEC_CODE = 248;          // word: exit code, FFFFh when it did not start
inline constexpr size_t EXEC_CAPACITY = (mem::HOST_EXEC_LOG_END - mem::HOST_EXEC_LOG - 16) / EXEC_ENTRY_SIZE;

struct ExecEntry {
  std::string program, tail;
  uint16_t code = 0;
};

// Appends one entry; past the log's end only the count goes on.
inline void log_exec(mem::Arena& a, std::string_view program, std::string_view tail, uint16_t code) {
  uint16_t n = a.rd16(mem::HOST_EXEC_LOG);
  if (n < EXEC_CAPACITY) {
    uint32_t at = uint32_t(mem::HOST_EXEC_LOG + 16 + n * EXEC_ENTRY_SIZE);
    std::memset(a.at(at), 0, EXEC_ENTRY_SIZE);
    a.write(at, program.data(), std::min(program.size(), EXEC_PROGRAM_SIZE - 1));
    a.write(at + EXEC_PROGRAM_SIZE, tail.data(), std::min(tail.size(), EXEC_TAIL_SIZE - 1));
    a.wr16(at + EXEC_CODE, code);
  }
  if (n < 0xFFFF) a.wr16(mem::HOST_EXEC_LOG, uint16_t(n + 1));
}

// Programs logged, those past the log's end included (at most FFFFh).
inline size_t exec_log_total(const mem::Arena& a) { return a.rd16(mem::HOST_EXEC_LOG); }

inline std::vector<ExecEntry> read_exec_log(const mem::Arena& a) {
  std::vector<ExecEntry> v;
  size_t n = std::min<size_t>(a.rd16(mem::HOST_EXEC_LOG), EXEC_CAPACITY);
  for (size_t i = 0; i < n; ++i) {
    uint32_t at = uint32_t(mem::HOST_EXEC_LOG + 16 + i * EXEC_ENTRY_SIZE);
    const char* p = reinterpret_cast<const char*>(a.at(at));
    v.push_back({std::string(p, strnlen(p, EXEC_PROGRAM_SIZE)),
                 std::string(p + EXEC_PROGRAM_SIZE, strnlen(p + EXEC_PROGRAM_SIZE, EXEC_TAIL_SIZE)),
                 a.rd16(at + EXEC_CODE)});
  }
  return v;
}

}  // namespace vxr::host
