// The file functions on a FAT image drive, with DOS's own directory and
// allocation behaviour: a new entry takes the directory's first free slot,
// an erased entry keeps its start cluster and size, clusters come from the
// next-free search, and a 0-byte write sets the size without touching the
// clusters' contents.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"

namespace vxr::dos {

namespace {

// Carries out file and directory calls on a FAT volume by editing directory entries and cluster
// chains. Calls that take a path start with image_locate, which yields the parent directory, the
// entry and its index, or a negative index when the name is absent. An open handle holds copies of
// the entry's fields and the place they came from; image_store_entry writes them back after a
// write and on close. Reads and writes find clusters through image_cluster, and file chains grow
// or shrink in image_resize. Code that allocates reads the drive's next-free hint first and stores
// it afterwards.
constexpr uint32_t DOS_FILE_MAX = 0xFFFFFFFFu;

// Rounds up, with 64-bit bytes so that sizes near 4 GB do not overflow. For 1024-byte clusters,
// 1025 bytes give (1025 + 1023) / 1024 = 2, and 0 bytes give 0.
uint32_t clusters_for(uint64_t bytes, uint32_t cluster) { return uint32_t((bytes + cluster - 1) / cluster); }

}  // namespace

// ---- Handles

Result<uint16_t> Dos::image_handle(uint8_t drive, const ImagePath& ip, uint32_t index, uint8_t access) {
  auto h = new_handle();
  if (!h.ok()) return h;
  FatDirEntry e = ip.parent.get(index);
  Handle& x = handles_[h.value];
  // Clears what the slot's last user left, above all the cached chain position and the written
  // flag.
  x = Handle{};
  x.kind = Handle::IMAGE;
  x.drive = drive;
  x.access = access;
  // The entry is remembered by directory cluster and index, which is how image_store_entry finds
  // it again.
  x.dir_cluster = ip.parent.first_cluster();
  x.dir_index = uint16_t(index);
  x.first_cluster = e.cluster();
  x.size = e.size();
  x.attr = e.attr();
  x.time = {e.time(), e.date()};
  return h;
}

Result<uint16_t> Dos::image_open(const ParsedPath& p, uint8_t access) {
  auto ip = image_locate(p);
  if (!ip.ok()) return failed<uint16_t>(ip.error);
  if (ip.value.root || ip.value.index < 0) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  uint8_t a = ip.value.entry.attr();
  if (a & (ATTR_DIRECTORY | ATTR_VOLUME)) return failed<uint16_t>(ERR_ACCESS_DENIED);
  // A read-only file opens only when the whole access byte equals OPEN_READ.
  if ((a & ATTR_READ_ONLY) && access != OPEN_READ) return failed<uint16_t>(ERR_ACCESS_DENIED);
  return image_handle(p.drive, ip.value, uint32_t(ip.value.index), access);
}

// Puts the entry in the first free slot, growing the directory when there is none, and returns the
// slot's index. Errors have already gone through fail or image_fail, so callers pass them on.
Result<uint32_t> Dos::image_add_entry(uint8_t drive, FatDirectory& dir, const FatDirEntry& e) {
  FatVolume& vol = volume(drive);
  int32_t slot = dir.first_free();
  if (slot < 0) {
    uint16_t hint = next_free_hint(drive);
    SectorStatus s;
    bool grown = dir.grow(vol, hint, s);
    set_next_free_hint(drive, hint);
    // A disk fault is told apart from a full directory, so it must be tested before grown.
    if (!s.ok()) return {image_fail(), 0};
    // A full root directory, or no cluster left for a subdirectory.
    if (!grown) return {fail(ERR_ACCESS_DENIED), 0};
    slot = dir.first_free();
    if (slot < 0) return {fail(ERR_ACCESS_DENIED), 0};
  }
  if (!dir.put(vol, uint32_t(slot), e).ok()) return {image_fail(), 0};
  return {ERR_NONE, uint32_t(slot)};
}

Result<uint16_t> Dos::image_create(const ParsedPath& p, uint16_t attr, bool must_be_new, bool* created) {
  auto loc = image_locate(p);
  if (!loc.ok()) return failed<uint16_t>(loc.error);
  ImagePath& ip = loc.value;
  if (ip.root) return failed<uint16_t>(ERR_ACCESS_DENIED);
  FatVolume& vol = volume(p.drive);
  FileTime now = file_time_now();
  // Says that the name was absent, not that the create succeeded; later steps can still fail.
  if (created) *created = ip.index < 0;
  if (ip.index >= 0) {
    if (must_be_new) return failed<uint16_t>(ERR_FILE_EXISTS);
    FatDirEntry e = ip.entry;
    if (e.attr() & (ATTR_DIRECTORY | ATTR_VOLUME | ATTR_READ_ONLY)) return failed<uint16_t>(ERR_ACCESS_DENIED);
    // The same slot, cut to nothing.
    vol.free_chain(e.cluster());
    if (!vol.flush().ok()) return failed<uint16_t>(image_fail());
    e.set_cluster(0);
    e.set_size(0);
    // The mask keeps read-only, hidden, system and archive and drops the directory and label bits:
    // 0x12 becomes 0x02, then 0x22 with archive.
    e.set_attr(uint8_t((attr & 0x27) | ATTR_ARCHIVE));
    e.set_time(now.time, now.date);
    if (!ip.parent.put(vol, uint32_t(ip.index), e).ok()) return failed<uint16_t>(image_fail());
    // The handle can write even when the new attribute is read-only, as that bit is tested only
    // against the entry found before.
    return image_handle(p.drive, ip, uint32_t(ip.index), OPEN_READ_WRITE);
  }
  FatDirEntry e;
  e.set_name(ip.leaf);
  e.set_attr(uint8_t((attr & 0x27) | ATTR_ARCHIVE));
  e.set_time(now.time, now.date);
  auto slot = image_add_entry(p.drive, ip.parent, e);
  if (!slot.ok()) return {slot.error, 0};
  return image_handle(p.drive, ip, slot.value, OPEN_READ_WRITE);
}

Status Dos::image_store_entry(Handle& h) {
  FatVolume& vol = volume(h.drive);
  FatDirectory dir;
  // The directory is loaded afresh, and the index is checked in case it is now shorter than when
  // the file was opened.
  if (!dir.load(vol, h.dir_cluster).ok() || h.dir_index >= dir.count()) return failed_status(image_fail());
  // Starts from the entry on disk, so the name and other bytes the handle does not hold are kept.
  FatDirEntry e = dir.get(h.dir_index);
  e.set_cluster(h.first_cluster);
  e.set_size(h.size);
  e.set_attr(h.attr);
  e.set_time(h.time.time, h.time.date);
  if (!dir.put(vol, h.dir_index, e).ok()) return failed_status(image_fail());
  return {};
}

Status Dos::image_close(Handle& h) {
  // A handle that never wrote leaves its directory entry, time included, untouched.
  if (!h.written) return {};
  uint8_t code = 0;
  if (!image_volume(h.drive, code)) return failed_status(ERR_FAIL_I24);
  // DOS stamps a written file when it is closed, unless 5701h set a time.
  if (!h.time_set) h.time = file_time_now();
  h.attr |= ATTR_ARCHIVE;
  return image_store_entry(h);
}

// ---- Reading and writing

void Dos::image_chain(Handle& h) {
  // The chain is counted once per handle; from then on image_resize keeps the count and the last
  // cluster current.
  if (h.chain_known) return;
  FatVolume& vol = volume(h.drive);
  h.chain_count = 0;
  h.chain_last = 0;
  // An invalid start cluster counts as an empty chain. The limit on the count ends the walk when a
  // damaged chain loops.
  for (uint16_t c = vol.valid_cluster(h.first_cluster) ? h.first_cluster : 0;
       c && h.chain_count <= vol.geometry().highest_cluster; c = vol.next(c)) {
    ++h.chain_count;
    h.chain_last = c;
  }
  h.chain_known = true;
}

// Returns the cluster at a zero-based place in the chain, or 0 when the chain ends first. Links
// run forward only, so it continues from the remembered place when it can: from 5 to 7 is two
// steps, while asking for 3 restarts at the first cluster.
uint16_t Dos::image_cluster(Handle& h, uint32_t index) {
  FatVolume& vol = volume(h.drive);
  uint32_t i = 0;
  uint16_t c = vol.valid_cluster(h.first_cluster) ? h.first_cluster : 0;
  if (h.at_cluster && index >= h.at_index) i = h.at_index, c = h.at_cluster;
  for (uint32_t steps = 0; c && i < index; ++i, ++steps) {
    if (steps > vol.geometry().highest_cluster) return 0;  // a chain that loops
    c = vol.next(c);
  }
  // A failed lookup is not remembered, so the last good place stays usable.
  if (c) h.at_index = index, h.at_cluster = c;
  return c;
}

Result<uint32_t> Dos::image_read(Handle& h, uint8_t* out, uint32_t count) {
  FatVolume& vol = volume(h.drive);
  const uint32_t cb = vol.geometry().cluster_bytes();
  if (h.pos >= h.size) return {ERR_NONE, 0};
  // Cannot underflow, as the position was just shown to be below the size.
  count = std::min(count, h.size - h.pos);
  std::vector<uint8_t> sectors;
  uint32_t done = 0;
  uint16_t c = image_cluster(h, h.pos / cb);
  while (done < count && c) {
    uint32_t pos = h.pos + done;
    uint32_t off = pos % cb;
    uint32_t n = std::min(count - done, cb - off);
    // The device reads whole sectors, so the range is widened. With 512-byte sectors, off 700 and
    // n 100 give first = last = 1, and the copy starts 188 bytes into the buffer.
    uint32_t first = off / SECTOR_SIZE, last = (off + n - 1) / SECTOR_SIZE;
    sectors.resize(size_t(last - first + 1) * SECTOR_SIZE);
    if (!vol.device().read(vol.cluster_sector(c) + first, last - first + 1, sectors.data()).ok()) {
      // A fault after some data ends the read with a short count; only a fault on the first piece
      // is reported.
      if (done) break;
      return failed<uint32_t>(image_fail());
    }
    std::memcpy(out + done, sectors.data() + (off - first * SECTOR_SIZE), n);
    done += n;
    if (off + n == cb && done < count) c = image_cluster(h, (pos + n) / cb);
  }
  h.pos += done;
  return {ERR_NONE, done};
}

// Makes the chain hold a size: clusters taken from the next-free search or
// given back; the clusters it holds then. A disk too full for the size
// gives what there is when partial, else nothing and access denied.
Result<uint32_t> Dos::image_resize(Handle& h, uint32_t size, bool partial) {
  FatVolume& vol = volume(h.drive);
  const uint32_t cb = vol.geometry().cluster_bytes();
  // Must come first: the count and the last cluster are used below both to grow and to undo.
  image_chain(h);
  const uint32_t want = clusters_for(size, cb), have = h.chain_count;
  if (want > have) {
    const uint16_t hint_before = next_free_hint(h.drive);
    uint16_t hint = hint_before;
    uint16_t last = h.chain_last;
    uint32_t got = have;
    for (; got < want; ++got) {
      uint16_t c = vol.allocate(hint);
      if (!c) break;
      // A new cluster is linked behind the last one. For an empty file it becomes the start
      // cluster, which reaches the disk only when image_store_entry runs.
      if (last) vol.set_entry(last, c);
      else h.first_cluster = c;
      last = c;
    }
    if (got < want && !partial) {
      // All or nothing: what was taken goes back, the search start with it.
      if (h.chain_last) {
        // Only the clusters behind the old last one are new, so the file's earlier contents stay
        // in place.
        vol.free_chain(vol.next(h.chain_last));
        vol.set_entry(h.chain_last, FAT_EOC);
      } else {
        vol.free_chain(h.first_cluster);
        h.first_cluster = 0;
      }
      if (!vol.flush().ok()) return {image_fail(), have};
      return {ERR_ACCESS_DENIED, have};
    }
    set_next_free_hint(h.drive, hint);
    h.chain_count = got;
    h.chain_last = last;
  } else if (want < have) {
    if (want == 0) {
      vol.free_chain(h.first_cluster);
      h.first_cluster = 0;
      h.chain_last = 0;
    } else {
      // The last cluster to stay: with 2048-byte clusters a size of 5000 wants 3, so this is the
      // one at index 2.
      uint16_t keep = image_cluster(h, want - 1);
      // The rest is freed before the end mark goes in, because that mark overwrites the only link
      // to it.
      vol.free_chain(vol.next(keep));
      vol.set_entry(keep, FAT_EOC);
      h.chain_last = keep;
    }
    h.chain_count = want;
    // Matters when the file is cut to nothing: the remembered cluster has been freed and must be
    // forgotten. Otherwise the lookup above has already moved the place to want - 1.
    if (h.at_index >= want) h.at_cluster = 0;
  }
  if (!vol.flush().ok()) return {image_fail(), h.chain_count};
  return {ERR_NONE, h.chain_count};
}

Result<uint32_t> Dos::image_write(Handle& h, const uint8_t* buf, uint32_t count) {
  FatVolume& vol = volume(h.drive);
  const uint32_t cb = vol.geometry().cluster_bytes();
  // Set even for a 0-byte write, so that closing stamps the time and the archive bit.
  h.written = true;
  if (count == 0) {
    // A 0-byte write sets the size to the position; a disk without room for
    // it leaves the file as it was.
    auto r = image_resize(h, h.pos, false);
    // No room is reported as success with 0 bytes, and the size is left alone.
    if (r.error == ERR_ACCESS_DENIED) return {ERR_NONE, 0};
    if (!r.ok()) return {r.error, 0};
    h.size = h.pos;
    Status st = image_store_entry(h);
    return {st.error, 0};
  }
  // Keeps the end of the write within 32 bits: at position 0xFFFFFFF0 a count of 0x20 becomes
  // 0x0F.
  if (count > DOS_FILE_MAX - h.pos) count = DOS_FILE_MAX - h.pos;
  uint64_t end = uint64_t(h.pos) + count;
  if (end > h.size) {
    // A full disk writes what fits and reports the short count.
    auto r = image_resize(h, uint32_t(end), true);
    if (!r.ok()) return {r.error, 0};
    // With 2048-byte clusters, 5000 bytes at 3000 end at 8000 and want 4 clusters. If only 3 are
    // had, the end becomes 6144 and the count 3144.
    end = std::min<uint64_t>(end, uint64_t(r.value) * cb);
    // After a seek far past the end, the clusters had may stop short of the position; the count is
    // then 0.
    count = end > h.pos ? uint32_t(end - h.pos) : 0;
  }
  std::vector<uint8_t> sectors;
  uint32_t done = 0;
  uint16_t c = count ? image_cluster(h, h.pos / cb) : 0;
  bool failed_io = false;
  while (done < count && c) {
    uint32_t pos = h.pos + done;
    uint32_t off = pos % cb;
    uint32_t n = std::min(count - done, cb - off);
    uint32_t first = off / SECTOR_SIZE, last = (off + n - 1) / SECTOR_SIZE, nsec = last - first + 1;
    uint32_t sector = vol.cluster_sector(c) + first;
    sectors.resize(size_t(nsec) * SECTOR_SIZE);
    uint32_t lead = off - first * SECTOR_SIZE;
    // Partial sectors at either end keep the bytes around the write.
    if (lead || (lead + n) % SECTOR_SIZE) {
      if (!vol.device().read(sector, 1, sectors.data()).ok() ||
          (nsec > 1 && !vol.device().read(sector + nsec - 1, 1, sectors.data() + size_t(nsec - 1) * SECTOR_SIZE).ok())) {
        failed_io = true;
        break;
      }
    }
    std::memcpy(sectors.data() + lead, buf + done, n);
    if (!vol.device().write(sector, nsec, sectors.data()).ok()) {
      failed_io = true;
      break;
    }
    done += n;
    if (off + n == cb && done < count) c = image_cluster(h, (pos + n) / cb);
  }
  // Grows by the bytes that reached the disk, so a failed write does not count its missing part.
  if (h.pos + done > h.size) h.size = h.pos + done;
  // Clusters taken for bytes that were not written go back.
  if (h.chain_count > clusters_for(h.size, cb)) image_resize(h, h.size, false);
  h.pos += done;
  Status st = image_store_entry(h);
  // A fault after some bytes were written shows up as a short count, not as this error.
  if (failed_io && done == 0) return failed<uint32_t>(image_fail());
  return {st.error, done};
}

// ---- Names

Status Dos::image_remove(const ParsedPath& p) {
  auto loc = image_locate(p);
  if (!loc.ok()) return failed_status(loc.error);
  ImagePath& ip = loc.value;
  if (ip.root || ip.index < 0) return failed_status(ERR_FILE_NOT_FOUND);
  FatDirEntry e = ip.entry;
  if (e.attr() & ATTR_VOLUME) return failed_status(ERR_FILE_NOT_FOUND);
  if (e.attr() & (ATTR_DIRECTORY | ATTR_READ_ONLY)) return failed_status(ERR_ACCESS_DENIED);
  FatVolume& vol = volume(p.drive);
  // The erased entry keeps its start cluster and size: undelete reads them.
  e.b[0] = DIR_ERASED;
  // The entry is erased before its chain is freed, so if this write fails the file still owns its
  // clusters.
  if (!ip.parent.put(vol, uint32_t(ip.index), e).ok()) return failed_status(image_fail());
  vol.free_chain(e.cluster());
  if (!vol.flush().ok()) return failed_status(image_fail());
  return {};
}

Status Dos::image_rename(const ParsedPath& a, const ParsedPath& b) {
  auto la = image_locate(a);
  if (!la.ok()) return failed_status(la.error);
  if (la.value.root || la.value.index < 0) return failed_status(ERR_FILE_NOT_FOUND);
  auto lb = image_locate(b);
  if (!lb.ok()) return failed_status(lb.error);
  // Any existing target is refused, including the file's own name.
  if (lb.value.root || lb.value.index >= 0) return failed_status(ERR_ACCESS_DENIED);
  FatVolume& vol = volume(a.drive);
  FatDirEntry e = la.value.entry;
  if (e.attr() & ATTR_VOLUME) return failed_status(ERR_FILE_NOT_FOUND);
  e.set_name(lb.value.leaf);
  // Within one directory the entry is renamed in place and keeps its slot.
  if (la.value.parent.first_cluster() == lb.value.parent.first_cluster()) {
    if (!la.value.parent.put(vol, uint32_t(la.value.index), e).ok()) return failed_status(image_fail());
    return {};
  }
  // A directory moves only within its parent: its ".." would be wrong elsewhere.
  if (e.attr() & ATTR_DIRECTORY) return failed_status(ERR_ACCESS_DENIED);
  // The new entry is written before the old one is erased, so a failure here leaves the file under
  // its old name.
  auto slot = image_add_entry(a.drive, lb.value.parent, e);
  if (!slot.ok()) return failed_status(slot.error);
  // The old entry is read again: the new one may share its directory's sectors.
  FatDirectory from;
  if (!from.load(vol, la.value.parent.first_cluster()).ok()) return failed_status(image_fail());
  FatDirEntry old = from.get(uint32_t(la.value.index));
  // The chain is not freed, since the new entry now owns it.
  old.b[0] = DIR_ERASED;
  if (!from.put(vol, uint32_t(la.value.index), old).ok()) return failed_status(image_fail());
  return {};
}

Result<uint16_t> Dos::image_get_attributes(const ParsedPath& p) {
  auto ip = image_locate(p);
  if (!ip.ok()) return failed<uint16_t>(ip.error);
  if (ip.value.root) return failed<uint16_t>(ERR_PATH_NOT_FOUND);
  if (ip.value.index < 0) return failed<uint16_t>(ERR_FILE_NOT_FOUND);
  return {ERR_NONE, ip.value.entry.attr()};
}

Status Dos::image_set_attributes(const ParsedPath& p, uint16_t attr) {
  auto ip = image_locate(p);
  if (!ip.ok()) return failed_status(ip.error);
  if (ip.value.root) return failed_status(ERR_PATH_NOT_FOUND);
  if (ip.value.index < 0) return failed_status(ERR_FILE_NOT_FOUND);
  FatDirEntry e = ip.value.entry;
  // The directory and label bits come from the entry and cannot be changed by the caller: a
  // directory set to 0x21 becomes 0x31.
  e.set_attr(uint8_t((e.attr() & (ATTR_DIRECTORY | ATTR_VOLUME)) | (attr & 0x27)));
  if (!ip.value.parent.put(volume(p.drive), uint32_t(ip.value.index), e).ok()) return failed_status(image_fail());
  return {};
}

// ---- Directories

Status Dos::image_mkdir(const ParsedPath& p) {
  auto loc = image_locate(p);
  if (!loc.ok()) return failed_status(loc.error == ERR_FILE_NOT_FOUND ? uint16_t(ERR_PATH_NOT_FOUND) : loc.error);
  ImagePath& ip = loc.value;
  if (ip.root || ip.index >= 0) return failed_status(ERR_ACCESS_DENIED);
  FatVolume& vol = volume(p.drive);
  const FatGeometry& g = vol.geometry();
  uint16_t hint = next_free_hint(p.drive);
  uint16_t c = vol.allocate(hint);
  if (!c) return failed_status(ERR_ACCESS_DENIED);
  FileTime now = file_time_now();
  // The cluster is zeroed as a whole, because a zero first byte marks the end of a directory and
  // stale data would read as entries.
  std::vector<uint8_t> cluster(g.cluster_bytes(), 0);
  FatDirEntry dot, dotdot;
  dot.set_name(fcb_of("."));
  dotdot.set_name(fcb_of(".."));
  for (FatDirEntry* e : {&dot, &dotdot}) {
    e->set_attr(ATTR_DIRECTORY);
    e->set_time(now.time, now.date);
  }
  dot.set_cluster(c);
  dotdot.set_cluster(ip.parent.first_cluster());
  std::memcpy(cluster.data(), dot.b.data(), DIR_ENTRY_SIZE);
  std::memcpy(cluster.data() + DIR_ENTRY_SIZE, dotdot.b.data(), DIR_ENTRY_SIZE);
  // The new directory's contents and FAT entry go to disk before its name does, so the name never
  // leads to an unwritten cluster.
  if (!vol.device().write(vol.cluster_sector(c), g.sectors_per_cluster, cluster.data()).ok() || !vol.flush().ok()) {
    vol.set_entry(c, FAT_FREE);
    return failed_status(image_fail());
  }
  // Must precede image_add_entry, which reads the hint itself if the parent has to grow.
  set_next_free_hint(p.drive, hint);
  FatDirEntry e;
  e.set_name(ip.leaf);
  e.set_attr(ATTR_DIRECTORY);
  e.set_time(now.time, now.date);
  e.set_cluster(c);
  auto slot = image_add_entry(p.drive, ip.parent, e);
  if (!slot.ok()) {
    // Without a name nothing leads to the new cluster, so it is given back.
    vol.free_chain(c);
    vol.flush();
    return failed_status(slot.error);
  }
  return {};
}

Status Dos::image_rmdir(const ParsedPath& p) {
  auto loc = image_locate(p);
  if (!loc.ok()) return failed_status(loc.error == ERR_FILE_NOT_FOUND ? uint16_t(ERR_PATH_NOT_FOUND) : loc.error);
  ImagePath& ip = loc.value;
  if (ip.root) return failed_status(ERR_ACCESS_DENIED);
  if (ip.index < 0 || !(ip.entry.attr() & ATTR_DIRECTORY)) return failed_status(ERR_PATH_NOT_FOUND);
  // Built the same way as in image_chdir, so that the two strings can be compared.
  std::string names = ip.dos_dir.empty() ? fcb_to_display(ip.leaf) : ip.dos_dir + "\\" + fcb_to_display(ip.leaf);
  if (names == table_.cwd(p.drive)) return failed_status(ERR_CURRENT_DIRECTORY);
  FatVolume& vol = volume(p.drive);
  FatDirectory dir;
  if (!dir.load(vol, ip.entry.cluster()).ok()) return failed_status(image_fail());
  // Entries other than the dot pair block the removal, which also protects a parent of the current
  // directory.
  if (!dir.empty_dir()) return failed_status(ERR_ACCESS_DENIED);
  FatDirEntry e = ip.entry;
  e.b[0] = DIR_ERASED;
  if (!ip.parent.put(vol, uint32_t(ip.index), e).ok()) return failed_status(image_fail());
  vol.free_chain(e.cluster());
  if (!vol.flush().ok()) return failed_status(image_fail());
  return {};
}

Status Dos::image_chdir(const ParsedPath& p) {
  auto loc = image_locate(p);
  if (!loc.ok()) return failed_status(ERR_PATH_NOT_FOUND);
  const ImagePath& ip = loc.value;
  // The root has no entry to check; its current directory is the empty string.
  if (ip.root) {
    table_.set_cwd(p.drive, "");
    return {};
  }
  if (ip.index < 0 || !(ip.entry.attr() & ATTR_DIRECTORY)) return failed_status(ERR_PATH_NOT_FOUND);
  std::string names = ip.dos_dir.empty() ? fcb_to_display(ip.leaf) : ip.dos_dir + "\\" + fcb_to_display(ip.leaf);
  // A path longer than the drive table's limit is refused before the old directory is replaced.
  if (names.size() > CWD_MAX) return failed_status(ERR_PATH_NOT_FOUND);
  table_.set_cwd(p.drive, names);
  return {};
}

Result<DiskFree> Dos::image_disk_free(uint8_t drive) {
  FatVolume& vol = volume(drive);
  const FatGeometry& g = vol.geometry();
  DiskFree f;
  f.sectors_per_cluster = g.sectors_per_cluster;
  f.bytes_per_sector = g.bytes_per_sector;
  // Data clusters are numbered from 2, so a highest cluster of 355 means 354 clusters.
  f.total_clusters = uint16_t(g.highest_cluster - 1);
  f.free_clusters = uint16_t(vol.free_clusters());
  return {ERR_NONE, f};
}

// ---- Volume labels: an entry of the root directory

namespace {

// A boot sector with an extended BPB names the label too; both stay the
// same, as checkers of the disk expect.
SectorStatus copy_label_to_boot(FatVolume& vol, const char label[11]) {
  uint8_t boot[SECTOR_SIZE];
  SectorStatus s = vol.device().read(0, 1, boot);
  // Without the extended signature this returns the read's own success and leaves the boot sector
  // unwritten.
  if (!s.ok() || boot[0x26] != 0x29) return s;
  std::memcpy(boot + 0x2B, label, 11);
  return vol.device().write(0, 1, boot);
}

}  // namespace

Result<uint16_t> Dos::image_create_label(uint8_t drive, std::string_view text) {
  FatVolume& vol = volume(drive);
  FatDirectory root;
  if (!root.load(vol, 0).ok()) return failed<uint16_t>(image_fail());
  // A volume holds one label; the old one must be deleted first.
  if (root.find_label() >= 0) return failed<uint16_t>(ERR_ACCESS_DENIED);
  FcbName name;
  label_from_text(text, name.data());
  FatDirEntry e;
  e.set_name(name);
  e.set_attr(ATTR_VOLUME);
  FileTime now = file_time_now();
  e.set_time(now.time, now.date);
  auto slot = image_add_entry(drive, root, e);
  if (!slot.ok()) return {slot.error, 0};
  if (!copy_label_to_boot(vol, name.data()).ok()) return failed<uint16_t>(image_fail());
  auto h = new_handle();
  if (!h.ok()) return h;
  Handle& x = handles_[h.value];
  x = Handle{};
  // The label is already on disk at this point, so the handle carries no entry position or size.
  x.kind = Handle::LABEL;
  x.drive = drive;
  x.access = OPEN_READ_WRITE;
  return h;
}

Status Dos::image_delete_label(uint8_t drive) {
  FatVolume& vol = volume(drive);
  FatDirectory root;
  if (!root.load(vol, 0).ok()) return failed_status(image_fail());
  int32_t at = root.find_label();
  if (at < 0) return failed_status(ERR_FILE_NOT_FOUND);
  FatDirEntry e = root.get(uint32_t(at));
  e.b[0] = DIR_ERASED;
  if (!root.put(vol, uint32_t(at), e).ok()) return failed_status(image_fail());
  // The text is padded to the full 11 bytes, as that many are copied into the boot sector.
  if (!copy_label_to_boot(vol, "NO NAME    ").ok()) return failed_status(image_fail());
  return {};
}

}  // namespace vxr::dos
