/*
 * Keeps recently read directories as hashed listings, so a DOS, upper-cased or Linux name is found
 * without reading the directory again. A request first goes to lookup, which accepts a slot only
 * while device, inode and change time match; otherwise fill reads the directory and build_listing
 * indexes it. After a change of our own, added or removed edits the listing and refresh stores the
 * directory's new time, or the slot is dropped. The name maps and the order hold indexes into
 * entries, so a built listing never shifts its entries.
 */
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


// File times move in coarse steps; a listing read within one step of the
// last change may miss a change made in that same step.
constexpr int64_t RACY_NS = 20'000'000;
// Used when the change time has no nanosecond part, taken as a sign of whole-second or coarser
// stamps.
constexpr int64_t RACY_COARSE_NS = 2'000'000'000;

int64_t ns_of(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The drive is one leading character, so no two pairs collide: drive 2 with "GAMES" gives
// "CGAMES".
std::string own_key(uint8_t drive, const std::string& rel) { return char('A' + drive) + rel; }

}  // namespace

// Matches the key as given, without folding case. The pointer leads into entries, so an add or a
// rebuild can leave it dangling.
const DirEntry* DirListing::find_upper(const std::string& u) const {
  auto it = by_upper.find(u);
  return it == by_upper.end() ? nullptr : &entries[it->second];
}

const DirEntry* DirListing::find_dos(const FcbName& f) const {
  auto it = by_dos.find(fcb_key(f));
  return it == by_dos.end() ? nullptr : &entries[it->second];
}

const DirEntry* DirListing::find_name(const std::string& name) const {
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : &entries[it->second];
}

namespace {

// The alias of entry i: BASIS~N with the first N from the basis' counter
// that no other name holds.
void give_alias(DirListing& l, uint32_t i) {
  DirEntry& e = l.entries[i];
  AliasBasis b = alias_basis(e.linux_name);
  // The counter outlives this call, so many names with one basis don't each start again at 1. If
  // ~1 is held by a real 8.3 name, the emplace fails, ~2 is taken and the counter is left at 3.
  unsigned& n = l.next_alias.try_emplace(b.name + "." + b.ext, 1).first->second;
  for (;; ++n) {
    e.dos = make_alias(b, n);
    if (l.by_dos.emplace(fcb_key(e.dos), i).second) break;
  }
  ++n;
}

// Entry i must already have its Linux name, since the search compares through entries.
void insert_in_order(DirListing& l, uint32_t i) {
  auto pos = std::lower_bound(l.order.begin(), l.order.end(), l.entries[i].linux_name,
                              [&l](uint32_t k, const std::string& n) { return l.entries[k].linux_name < n; });
  l.order.insert(pos, i);
}

}  // namespace

unsigned alias_number(const FcbName& f) {
  unsigned n = 0;
  size_t i = 0;
  while (i < 8 && f[i] != '~') ++i;
  // Either there is no tilde (i is 8) or it is the last of the eight characters, with no room for
  // a digit.
  if (i >= 7) return 0;
  for (++i; i < 8 && f[i] >= '0' && f[i] <= '9'; ++i) n = n * 10 + unsigned(f[i] - '0');
  while (i < 8 && f[i] == ' ') ++i;
  // Only digits and then blanks may follow the tilde: "LONGNA~1" gives 1, "AB~12   " gives 12, but
  // "A~1B    " stops at the B and gives 0. The extension is not looked at.
  return i == 8 ? n : 0;
}

namespace {
// A number shown before, when that alias is still free.
bool give_hinted_alias(DirListing& l, uint32_t i, unsigned n) {
  DirEntry& e = l.entries[i];
  e.dos = make_alias(alias_basis(e.linux_name), n);
  return l.by_dos.emplace(fcb_key(e.dos), i).second;
}
}  // namespace

void build_listing(std::vector<DirEntry>&& names, DirListing& out, const AliasHint& hint) {
  out.entries = std::move(names);
  std::sort(out.entries.begin(), out.entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.linux_name < b.linux_name; });
  const size_t n = out.entries.size();
  out.order.resize(n);
  out.by_upper.clear();
  out.by_dos.clear();
  out.by_name.clear();
  out.next_alias.clear();
  out.upper_count.clear();
  out.by_upper.reserve(n);
  out.by_dos.reserve(n);
  out.by_name.reserve(n);
  std::vector<uint32_t> need_alias;
  for (uint32_t i = 0; i < n; ++i) {
    DirEntry& e = out.entries[i];
    out.order[i] = i;
    out.by_name.emplace(e.linux_name, i);
    // A name with no DOS form has no key: only its alias reaches it.
    std::string u = dos_lookup_key(e.linux_name);
    if (!u.empty()) {
      ++out.upper_count[u];
      out.by_upper.emplace(std::move(u), i);
    }
    // Real 8.3 names are entered before any alias is made, so an alias can't take a name that a
    // later file owns. With "README" and "readme", the first sorts lower and keeps the form; the
    // second fails the emplace and waits for an alias.
    if (linux_name_is_83(e.linux_name, e.dos) && out.by_dos.emplace(fcb_key(e.dos), i).second) continue;
    need_alias.push_back(i);
  }
  // Known numbers go in before fresh ones, or a new name could take a number already shown for
  // another. Names that miss out keep their sorted order in rest.
  if (hint) {
    std::vector<uint32_t> rest;
    for (uint32_t i : need_alias) {
      unsigned n = hint(out.entries[i].linux_name);
      if (!n || !give_hinted_alias(out, i, n)) rest.push_back(i);
    }
    need_alias.swap(rest);
  }
  for (uint32_t i : need_alias) give_alias(out, i);
}

bool DirListing::add(const std::string& name, uint8_t dtype, const AliasHint& hint) {
  if (by_name.count(name)) return true;
  std::string u = dos_lookup_key(name);
  // A case twin might sort before the present holder and so deserve its place; only a full rebuild
  // settles that. Nothing has been changed yet at this point.
  if (!u.empty() && by_upper.count(u)) return false;
  uint32_t i = uint32_t(entries.size());
  entries.push_back({name, {}, dtype});
  by_name.emplace(name, i);
  if (!u.empty()) {
    upper_count[u] = 1;
    by_upper.emplace(std::move(u), i);
  }
  // Taken after push_back, which may move the entries.
  DirEntry& e = entries[i];
  if (!linux_name_is_83(name, e.dos) || !by_dos.emplace(fcb_key(e.dos), i).second) {
    unsigned n = hint ? hint(name) : 0;
    if (!n || !give_hinted_alias(*this, i, n)) give_alias(*this, i);
  }
  insert_in_order(*this, i);
  return true;
}

bool DirListing::remove(const std::string& name) {
  auto it = by_name.find(name);
  if (it == by_name.end()) return true;
  uint32_t i = it->second;
  DirEntry& e = entries[i];
  // A twin differing only in case would take over the name.
  std::string u = dos_lookup_key(name);
  auto twins = upper_count.find(u);
  if (twins != upper_count.end() && twins->second > 1) return false;
  if (twins != upper_count.end()) upper_count.erase(twins);
  // The search needs this entry's name still in place, so the name is cleared only at the end.
  auto pos = std::lower_bound(order.begin(), order.end(), name,
                              [this](uint32_t k, const std::string& n) { return entries[k].linux_name < n; });
  if (pos != order.end() && *pos == i) order.erase(pos);
  by_name.erase(it);
  if (!u.empty()) by_upper.erase(u);
  by_dos.erase(fcb_key(e.dos));
  // The entry stays as an empty shell, because erasing it would shift the indexes held for later
  // entries.
  e.linux_name.clear();
  return true;
}

DirCache::Slot* DirCache::lookup(uint8_t drive, int rootfd, const std::string& rel) {
  for (Slot& s : slots_) {
    if (!s.used || s.drive != drive || s.rel != rel) continue;
    struct stat st;
    if (fstatat(rootfd, rel.empty() ? "." : rel.c_str(), &st, 0) != 0 || st.st_dev != s.dev || st.st_ino != s.ino ||
        st.st_mtim.tv_sec != s.mtime.tv_sec || st.st_mtim.tv_nsec != s.mtime.tv_nsec) {
      s.used = false;
      return nullptr;
    }
    // A listing read right after a change is read once more when the
    // change's time step has surely passed.
    if (s.racy) {
      // With a 20 ms margin, a change at 0 and a listing at 5 ms, the slot serves until 25 ms and
      // is then dropped. The new reading is more than a margin away from the change, so it isn't
      // marked again.
      timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      if (ns_of(now) - ns_of(s.listed_at) >= s.margin_ns) {
        s.used = false;
        return nullptr;
      }
    }
    s.last_use = ++clock_;
    return &s;
  }
  return nullptr;
}

// Owns fd on every path: closedir closes it once fdopendir has succeeded. errno is saved around
// each close so the caller sees the first failure.
const DirListing* DirCache::fill(uint8_t drive, const std::string& rel, int fd) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct stat st;
  // The time is taken before the names are read, so a change during the reading leaves a newer
  // time on the directory and the next lookup rejects the slot.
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
  // readdir returns null both at the end and on an error; only errno tells them apart.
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
  // The first unused slot wins; with none, the one with the smallest last_use goes, and pointers
  // to its listing then see another directory.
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
  s.margin_ns = st.st_mtim.tv_nsec == 0 ? RACY_COARSE_NS : RACY_NS;
  // A change of our own is in the listing we hold; only a recent change by
  // someone else leaves a doubt.
  auto own = own_.find(own_key(drive, rel));
  bool ours = own != own_.end() && own->second.tv_sec == st.st_mtim.tv_sec && own->second.tv_nsec == st.st_mtim.tv_nsec;
  s.racy = !ours && ns_of(now) - ns_of(st.st_mtim) < s.margin_ns;
  clock_gettime(CLOCK_REALTIME, &s.listed_at);
  s.last_use = ++clock_;
  build_listing(std::move(names), s.listing, hint_for(drive, rel));
  return &s.listing;
}

// Doesn't compare times as lookup does: after our own change the directory's time already differs,
// and lookup would drop the slot about to be updated.
DirCache::Slot* DirCache::find_slot(uint8_t drive, const std::string& rel) {
  for (Slot& s : slots_)
    if (s.used && s.drive == drive && s.rel == rel) return &s;
  return nullptr;
}

void DirCache::refresh(Slot& s, int rootfd) {
  struct stat st;
  if (fstatat(rootfd, s.rel.empty() ? "." : s.rel.c_str(), &st, 0) != 0 || st.st_ino != s.ino) {
    s.used = false;
    return;
  }
  s.mtime = st.st_mtim;
  // Forgetting these times costs at most an extra reading, as fill may then treat our own change
  // as a doubtful one.
  if (own_.size() > 1024) own_.clear();
  own_[own_key(s.drive, s.rel)] = st.st_mtim;
}

void DirCache::added(uint8_t drive, int rootfd, const std::string& rel, const std::string& name, uint8_t dtype) {
  Slot* s = find_slot(drive, rel);
  if (!s) return;
  if (!s->listing.add(name, dtype, hint_for(drive, rel))) s->used = false;
  else refresh(*s, rootfd);
}

void DirCache::removed(uint8_t drive, int rootfd, const std::string& rel, const std::string& name) {
  Slot* s = find_slot(drive, rel);
  if (!s) return;
  if (!s->listing.remove(name)) s->used = false;
  else refresh(*s, rootfd);
}

AliasHint DirCache::hint_for(uint8_t drive, const std::string& rel) {
  if (!hints_) return {};
  // The function holds rel by reference, so it must be used up while the caller's string lives;
  // fill and added use it within their own call.
  return [this, drive, &rel](const std::string& name) { return hints_(drive, rel, name); };
}

// Drops just this path; listings of directories beneath it stay.
void DirCache::invalidate(uint8_t drive, const std::string& rel) {
  for (Slot& s : slots_)
    if (s.used && s.drive == drive && s.rel == rel) s.used = false;
}

void DirCache::clear() {
  for (Slot& s : slots_) s.used = false;
  own_.clear();
}

}  // namespace vxr::dos
