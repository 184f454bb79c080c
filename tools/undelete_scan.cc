#include "tools/undelete_scan.h"

#include <algorithm>
#include <cstring>

namespace vxr::tools {

namespace {

constexpr uint8_t ERASED = 0xE5, END_OF_DIRECTORY = 0x00;
constexpr uint8_t ATTR_LABEL = 0x08, ATTR_DIRECTORY = 0x10;
constexpr uint8_t MAP_IN_USE = 0x80, MAP_CLAIMED = 0x01, MAP_TWICE = 0x02;

// One candidate's walk over the free clusters from its start cluster,
// wrapping past the highest cluster to 2: step(index) for each free one
// until it says stop or the count is used up. False when the walk meets
// its start again first (the FAT has fewer free clusters than it says).
template <class Step>
bool walk_free(std::span<uint8_t> map, uint16_t highest, const UndeleteCandidate& c, Step step) {
  uint32_t left = c.cluster_count;
  uint32_t cl = c.start_cluster;
  do {
    uint8_t& m = map[cl - 2];
    if (!(m & MAP_IN_USE)) {
      if (!step(m) || --left == 0) return true;
    }
    cl = cl >= highest ? 2 : cl + 1;
  } while (cl != c.start_cluster);
  return false;
}

}  // namespace

uint16_t ScanResult::conflicting() const {
  return uint16_t(std::count_if(candidates.begin(), candidates.end(),
                                [](const UndeleteCandidate& c) { return c.flags & CANDIDATE_CONFLICT; }));
}

uint16_t analyse_conflicts(std::span<uint8_t> map, uint16_t highest, std::vector<UndeleteCandidate>& cands) {
  for (const UndeleteCandidate& c : cands) {
    bool whole = walk_free(map, highest, c, [](uint8_t& m) {
      if (m & MAP_CLAIMED) m |= MAP_TWICE;
      m |= MAP_CLAIMED;
      return true;
    });
    if (!whole) return MSG_CORRUPT_FAT;
  }
  for (UndeleteCandidate& c : cands) {
    bool whole = walk_free(map, highest, c, [&](uint8_t& m) {
      if (!(m & MAP_TWICE)) return true;
      c.flags |= CANDIDATE_CONFLICT;
      return false;
    });
    if (!whole) return MSG_CORRUPT_FAT;
  }
  return UNDEL_OK;
}

ScanResult scan_for_erased(UndeleteDisk& disk, uint16_t dir_cluster, uint32_t free_bytes, size_t room) {
  ScanResult out;
  const DiskParameters& p = disk.parameters();
  const uint32_t cluster_bytes = p.cluster_bytes();
  if (p.highest_cluster < 2 || cluster_bytes == 0) {
    out.message = MSG_CORRUPT_FAT;
    return out;
  }
  disk.dir_open(dir_cluster);
  RawEntry e{};
  for (;;) {
    uint16_t message = UNDEL_OK;
    uint16_t number = disk.dir_next(e, &message);
    if (message) {
      out.message = message;
      return out;
    }
    if (number == WALK_END || e[0] == END_OF_DIRECTORY) break;
    if (e[0] != ERASED) continue;
    const bool first = out.erased_seen++ == 0;
    const uint32_t size = entry_long(e, ENTRY_SIZE);
    const uint16_t start = entry_word(e, ENTRY_CLUSTER);
    if ((e[ENTRY_ATTR] & (ATTR_LABEL | ATTR_DIRECTORY)) || size == 0 || size > free_bytes ||
        !p.valid_cluster(start) || disk.fat_entry(start) != 0)
      continue;
    const uint32_t count = (size + cluster_bytes - 1) / cluster_bytes;
    if (out.candidates.size() >= room || count > 0xFFFF) {
      out.message = MSG_OUT_OF_MEMORY;
      return out;
    }
    UndeleteCandidate c;
    c.name[0] = '?';
    std::memcpy(c.name.data() + 1, e.data() + 1, 10);
    c.time = entry_word(e, ENTRY_TIME);
    c.date = entry_word(e, ENTRY_DATE);
    c.size = size;
    c.flags = first ? CANDIDATE_FIRST_SLOT : 0;
    c.start_cluster = start;
    c.cluster_count = uint16_t(count);
    c.entry_number = number;
    c.directory_cluster = dir_cluster;
    c.number = uint16_t(out.candidates.size());
    out.candidates.push_back(c);
  }
  if (out.candidates.empty()) return out;
  // The map goes over the FAT copy: each byte lands below every FAT entry
  // still to be read.
  std::span<uint8_t> map = disk.fat_bytes();
  if (map.size() < size_t(p.highest_cluster) - 1) {
    out.message = MSG_FAT_TOO_LARGE;
    return out;
  }
  for (uint32_t c = 2; c <= p.highest_cluster; ++c) map[c - 2] = disk.fat_entry(c) ? MAP_IN_USE : 0;
  out.message = analyse_conflicts(map.first(size_t(p.highest_cluster) - 1), p.highest_cluster, out.candidates);
  return out;
}

uint16_t recover_candidate(dos::Dos& dos, const DiskParameters& p, const UndeleteCandidate& c,
                           const std::string& name) {
  dos.arena().wr16(p.next_free_word.linear(), c.start_cluster <= 2 ? 0 : uint16_t(c.start_cluster - 1));
  dos::Result<uint16_t> made = dos.create(name, 0);
  if (!made.ok()) return MSG_CANNOT_CREATE;
  const uint16_t h = made.value;
  auto undo = [&](uint16_t message) {
    dos.close(h);
    dos.remove(name);
    return message;
  };
  // A 0-byte write at the size makes DOS take the clusters and leave their
  // bytes as they are. A disk that has no room leaves the file empty, and
  // says nothing: the size is looked at again.
  dos::Result<uint32_t> at = dos.seek(h, int32_t(c.size), 0);
  if (!at.ok() || !dos.write(h, nullptr, 0).ok()) return undo(MSG_WRITE_FAILURE);
  dos::Result<uint32_t> end = dos.seek(h, 0, 2);
  if (!end.ok() || end.value != c.size) return undo(MSG_WRITE_FAILURE);
  if (!dos.set_file_time(h, dos::FileTime{c.time, c.date}).ok()) return undo(MSG_WRITE_FAILURE);
  if (!dos.close(h).ok()) {
    dos.remove(name);
    return MSG_CLOSE_FAILURE;
  }
  return UNDEL_OK;
}

}  // namespace vxr::tools
