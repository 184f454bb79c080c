#include "platform/dos/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vxr::dos {

namespace {

std::string fcb_key(const FcbName& f) { return std::string(f.data(), f.size()); }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = char(dos_upper(uint8_t(c)));
  return u;
}

// File times move in coarse steps; a listing read within one step of the
// last change may miss a change made in that same step.
constexpr int64_t RACY_NS = 20'000'000;
constexpr int64_t RACY_COARSE_NS = 2'000'000'000;

int64_t ns_of(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

const DirEntry* DirListing::find_upper(const std::string& u) const {
  auto it = by_upper.find(u);
  return it == by_upper.end() ? nullptr : &entries[it->second];
}

const DirEntry* DirListing::find_dos(const FcbName& f) const {
  auto it = by_dos.find(fcb_key(f));
  return it == by_dos.end() ? nullptr : &entries[it->second];
}

void build_listing(std::vector<DirEntry>&& names, DirListing& out) {
  out.entries = std::move(names);
  std::sort(out.entries.begin(), out.entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.linux_name < b.linux_name; });
  out.by_upper.clear();
  out.by_dos.clear();
  out.by_upper.reserve(out.entries.size());
  out.by_dos.reserve(out.entries.size());
  std::vector<uint32_t> need_alias;
  for (uint32_t i = 0; i < out.entries.size(); ++i) {
    DirEntry& e = out.entries[i];
    out.by_upper.emplace(upper(e.linux_name), i);
    if (linux_name_is_83(e.linux_name, e.dos) && out.by_dos.emplace(fcb_key(e.dos), i).second) continue;
    need_alias.push_back(i);
  }
  // The next number to try per basis keeps many names of one basis linear.
  std::unordered_map<std::string, unsigned> next;
  for (uint32_t i : need_alias) {
    DirEntry& e = out.entries[i];
    AliasBasis b = alias_basis(e.linux_name);
    std::string key = b.name + "." + b.ext;
    unsigned& n = next.try_emplace(key, 1).first->second;
    for (;; ++n) {
      e.dos = make_alias(b, n);
      if (out.by_dos.emplace(fcb_key(e.dos), i).second) break;
    }
    ++n;
  }
}

DirCache::Slot* DirCache::lookup(uint8_t drive, int rootfd, const std::string& rel) {
  for (Slot& s : slots_) {
    if (!s.used || s.drive != drive || s.rel != rel) continue;
    struct stat st;
    if (s.racy || fstatat(rootfd, rel.empty() ? "." : rel.c_str(), &st, 0) != 0 || st.st_dev != s.dev ||
        st.st_ino != s.ino || st.st_mtim.tv_sec != s.mtime.tv_sec || st.st_mtim.tv_nsec != s.mtime.tv_nsec) {
      s.used = false;
      return nullptr;
    }
    s.last_use = ++clock_;
    return &s;
  }
  return nullptr;
}

const DirListing* DirCache::fill(uint8_t drive, const std::string& rel, int fd) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return nullptr;
  }
  DIR* d = fdopendir(fd);
  if (!d) {
    int e = errno;
    close(fd);
    errno = e;
    return nullptr;
  }
  std::vector<DirEntry> names;
  errno = 0;
  while (dirent* de = readdir(d)) {
    std::string_view n = de->d_name;
    if (n == "." || n == "..") continue;
    names.push_back({std::string(n), {}, de->d_type});
  }
  int e = errno;
  closedir(d);
  if (e) {
    errno = e;
    return nullptr;
  }
  Slot* victim = &slots_[0];
  for (Slot& s : slots_) {
    if (!s.used) {
      victim = &s;
      break;
    }
    if (s.last_use < victim->last_use) victim = &s;
  }
  Slot& s = *victim;
  s.used = true;
  s.drive = drive;
  s.rel = rel;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.mtime = st.st_mtim;
  int64_t margin = st.st_mtim.tv_nsec == 0 ? RACY_COARSE_NS : RACY_NS;
  s.racy = ns_of(now) - ns_of(st.st_mtim) < margin;
  s.last_use = ++clock_;
  build_listing(std::move(names), s.listing);
  return &s.listing;
}

void DirCache::invalidate(uint8_t drive, const std::string& rel) {
  for (Slot& s : slots_)
    if (s.used && s.drive == drive && s.rel == rel) s.used = false;
}

void DirCache::clear() {
  for (Slot& s : slots_) s.used = false;
}

}  // namespace vxr::dos
