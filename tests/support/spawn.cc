/*
 * Starts a program with posix_spawn, waits for it and collects its status, run time and output.
 * spawn_program builds the environment and the argument arrays, sets the streams up as file
 * actions, and lets wait_for finish before read_back fetches the output. Captured streams go to
 * temporary files and not to pipes, so a child that writes a lot does not block for want of a
 * reader.
 */
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace vxr::test_support {
namespace {

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> environment(const Spawn& s) {
  std::vector<std::string> envs;
  if (!s.only_env)
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      bool replaced = false;
      for (const std::string& x : s.env) replaced |= name_of(x) == name_of(entry);
      if (!replaced) envs.push_back(entry);
    }
  // "NAME=" has done its work above by keeping the inherited entry out, so it is not passed on;
  // with only_env it does reach the program, as an empty value.
  for (const std::string& x : s.env)
    if (s.only_env || x.back() != '=') envs.push_back(x);
  return envs;
}

// An unnamed file the child writes a stream into; -1 when it cannot be made.
int capture_file() {
  char name[] = "/tmp/vxr_spawn_XXXXXX";
  // Close-on-exec keeps this descriptor out of the child; the duplicate that adddup2 makes on 1 or
  // 2 does not carry the flag.
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd >= 0) unlink(name);
  return fd;
}

std::string read_back(int fd) {
  std::string s;
  // The child wrote through a duplicate that shares this file offset, so the offset must be moved
  // back to the start before reading.
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  close(fd);
  return s;
}

void direct(posix_spawn_file_actions_t* fa, Stream how, int capture, int target) {
  if (how == Stream::DISCARD) posix_spawn_file_actions_addopen(fa, target, "/dev/null", O_WRONLY, 0);
  if (how == Stream::CAPTURE && capture >= 0) posix_spawn_file_actions_adddup2(fa, capture, target);
}

// Waits for the child; past the limit kills its process group and reaps it.
int wait_for(pid_t pid, double limit_s) {
  int st = 0;
  if (limit_s > 0) {
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      pollfd p = {pidfd, POLLIN, 0};
      int ready;
      do ready = poll(&p, 1, int(limit_s * 1000));
      while (ready < 0 && errno == EINTR);
      // A pidfd becomes readable when the process ends, so 0 from poll means the limit passed
      // first. The negative pid addresses the whole group, which works because spawn_program makes
      // the child its leader.
      if (ready == 0) kill(-pid, SIGKILL);
      close(pidfd);
    }
  }
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return st;
}

}  // namespace

SpawnRun spawn_program(const Spawn& s) {
  SpawnRun run;
  std::vector<std::string> envs = environment(s);
  // The pointers refer to strings held by s.argv and envs, which must stay unchanged until
  // posix_spawn returns.
  std::vector<char*> av, ev;
  for (const std::string& a : s.argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  for (const std::string& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
  ev.push_back(nullptr);

  int out = s.out == Stream::CAPTURE ? capture_file() : -1;
  int err = s.err == Stream::CAPTURE ? capture_file() : -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (s.stdin_null) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  direct(&fa, s.out, out, 1);
  direct(&fa, s.err, err, 2);
  if (!s.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, s.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (s.time_limit_s > 0) {
    // A group of its own, so that the kill reaches the programs it started too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (!s.argv.empty() && posix_spawn(&pid, av[0], &fa, &attr, av.data(), ev.data()) == 0) {
    run.started = true;
    int st = wait_for(pid, s.time_limit_s);
    run.exited = WIFEXITED(st);
    // SIGKILL is 9, so a program killed at its limit reports 137.
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  run.out = read_back(out);
  run.err = read_back(err);
  return run;
}

}  // namespace vxr::test_support
