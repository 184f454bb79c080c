// EXEC (4B00h): a real child process, started with posix_spawn and never
// through a shell, given its exact tail, the arena and the DOS environment.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/tail.h"

extern char** environ;

namespace vxr::dos {

namespace {

// Variables a child gets from its parent's DOS, never from the Linux ones.
constexpr std::string_view OWN_VARS[] = {"VXR_TAIL=", "VXR_DOSENV=", "VXR_ARENA_FD=", "VXR_DOSMEM_PARAS=",
                                         "VXR_DRIVES=", "VXR_PRN=", "VXR_PARENT_PID="};

bool program_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext;
  for (char c : name.substr(dot + 1)) ext += char(dos_upper(uint8_t(c)));
  return ext == "EXE" || ext == "COM" || ext == "VXP";
}

uint16_t spawn_error(int e) {
  switch (e) {
    case ENOEXEC:
      return ERR_BAD_FORMAT;
    case ENOMEM:
      return ERR_NO_MEMORY;
    case E2BIG:
      return ERR_BAD_ENVIRONMENT;
    default:
      return dos_error_from_errno(e);
  }
}

}  // namespace

Status Dos::exec(std::string_view program, std::string_view tail, uint16_t env_seg) {
  Status st = exec_child(program, tail, env_seg);
  if (hooks_.exec_done)
    hooks_.exec_done(program, tail.substr(0, tail.find('\r')), st.error, st.ok() ? last_child_ : ChildReturn{});
  return st;
}

Status Dos::exec_child(std::string_view program, std::string_view tail, uint16_t env_seg) {
  tail = tail.substr(0, tail.find('\r'));
  // A tail that DOS cannot hold is refused, never cut.
  if (tail.size() > TAIL_MAX) return failed_status(ERR_INVALID_DATA);
  auto p = parse_path(program, false);
  if (!p.ok()) return failed_status(p.error);
  if (p.value.device != Device::NONE) return failed_status(ERR_ACCESS_DENIED);
  if (uint16_t e = drive_ready(p.value.drive, Access::READ, CRIT_AREA_DIRECTORY)) return failed_status(e);
  // A program runs from a Linux file; one inside a disk image has none.
  if (!serves_directory(p.value.drive)) return failed_status(ERR_FILE_NOT_FOUND);
  auto loc = locate(p.value);
  if (!loc.ok()) return failed_status(loc.error);
  if (!loc.value.exists && program_extension(p.value.comps.back())) {
    // A program built without an extension is found by its DOS name.
    ParsedPath bare = p.value;
    bare.comps.back() = bare.comps.back().substr(0, bare.comps.back().rfind('.'));
    auto again = locate(bare);
    if (again.ok() && again.value.exists) loc = std::move(again);
  }
  if (!loc.value.exists) return failed_status(ERR_FILE_NOT_FOUND);
  if (loc.value.is_dir || loc.value.leaf.empty()) return failed_status(ERR_ACCESS_DENIED);
  int fd = open_beneath(p.value.drive, loc.value.rel(), O_PATH);
  if (fd < 0) return failed_status(linux_error(p.value.drive, -fd, Access::READ));
  struct stat st;
  char path[PATH_MAX];
  ssize_t plen = -1;
  if (fstat(fd, &st) == 0) plen = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  ::close(fd);
  if (plen <= 0) return failed_status(ERR_FILE_NOT_FOUND);
  path[plen] = 0;
  if (!S_ISREG(st.st_mode) || !(st.st_mode & 0111)) return failed_status(ERR_BAD_FORMAT);

  // The child takes the largest free block; it must hold what the child needs.
  auto free = mcb_.largest_free();
  if (!free.ok()) return failed_status(free.error);
  if (free.value < cfg_.exec_need_paras) return failed_status(ERR_NO_MEMORY);

  std::string env_block;
  uint32_t env_at = uint32_t(env_seg ? env_seg : env_seg_) << 4;
  for (uint32_t i = 0; i < 0x8000 && arena_.in_range(env_at + i, 2); ++i) {
    if (arena_.rd8(env_at + i) == 0 && (i == 0 || arena_.rd8(env_at + i - 1) == 0)) break;
    env_block += char(arena_.rd8(env_at + i));
  }

  std::vector<std::string> args = split_tail(tail);
  std::vector<char*> argv;
  argv.push_back(path);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v = *e;
    bool own = false;
    for (auto name : OWN_VARS) own |= v.substr(0, name.size()) == name;
    if (!own) env.emplace_back(v);
  }
  env.push_back("VXR_TAIL=" + escape_bytes(tail));
  env.push_back("VXR_DOSENV=" + escape_bytes(env_block));
  env.push_back("VXR_DOSMEM_PARAS=" + std::to_string(free.value));
  env.push_back("VXR_DRIVES=" + table_.to_spec_text());
  const DosSystemHeader& h = table_.header();
  if (h.prn_state == PRN_OUT_OF_PAPER) env.push_back("VXR_PRN=paperout");
  else if (h.prn_state == PRN_FILE) env.push_back("VXR_PRN=" + std::string(table_.printer_target()));
  std::string arena_var = arena_.inheritable_env();
  if (!arena_var.empty()) env.push_back(arena_var);
  env.push_back(mem::Arena::parent_env());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child starts in the current DOS directory, for a child that does
  // not share the arena's state; on a drive with no Linux directory behind
  // it (an image, an empty floppy drive) it starts where this program is.
  std::string cwd;
  if (serves_directory(current_drive())) {
    std::string cwd_rel;
    if (auto here = parse_path(".", false); here.ok())
      if (auto l = locate(here.value); l.ok() && l.value.exists) cwd_rel = l.value.rel();
    cwd = std::string(table_.root(current_drive()));
    if (!cwd_rel.empty()) cwd += (cwd == "/" ? "" : "/") + cwd_rel;
  }

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  struct sigaction ignore {}, old_int {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The parent waits out Ctrl-C; the child gets the usual disposition back.
  sigaction(SIGINT, &ignore, &old_int);
  if (old_int.sa_handler != SIG_IGN) {
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  int err = posix_spawn(&pid, path, &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    sigaction(SIGINT, &old_int, nullptr);
    return failed_status(spawn_error(err));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGINT, &old_int, nullptr);

  ChildReturn r;
  if (WIFEXITED(status)) {
    r.code = uint8_t(WEXITSTATUS(status));
    if (h.child_pid == uint32_t(pid)) r.type = h.child_type;
  } else {
    r.code = 0xFF;
    r.type = TERM_CRITICAL;
  }
  last_child_ = r;
  drop_caches();
  return {};
}

}  // namespace vxr::dos
