// Undelete's candidates: the erased entries of a directory that can be
// brought back, the clusters each is taken to have held (the first free
// clusters from its start cluster on), the candidates whose clusters
// collide, and the recovery of one under a new name.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/undelete_disk.h"

namespace vxr::tools {

inline constexpr uint8_t CANDIDATE_CONFLICT = 0x01;
inline constexpr uint8_t CANDIDATE_FIRST_SLOT = 0x02;  // the slot DOS fills with the next file made here

struct UndeleteCandidate {
  std::array<char, 11> name{};  // "?" and the 10 bytes after the erased first one
  uint16_t date = 0, time = 0;
  uint32_t size = 0;
  uint8_t flags = 0;
  // The extent.
  uint16_t start_cluster = 0, cluster_count = 0, entry_number = 0, directory_cluster = 0, number = 0;
};

struct ScanResult {
  uint16_t message = UNDEL_OK;
  std::vector<UndeleteCandidate> candidates;  // in order of discovery
  uint16_t erased_seen = 0;
  uint16_t conflicting() const;
};

// Walks the directory (first cluster dir_cluster) of a disk whose FAT is
// read, with the drive's free bytes; at most `room` candidates (more: 45).
// Runs the conflict analysis, which consumes the FAT copy.
ScanResult scan_for_erased(UndeleteDisk& disk, uint16_t dir_cluster, uint32_t free_bytes, size_t room);

// The claiming and marking passes over a cluster map: one byte a cluster
// from 2 (80h in use, 01h claimed, 02h claimed twice). 0 or 65.
uint16_t analyse_conflicts(std::span<uint8_t> map, uint16_t highest_cluster, std::vector<UndeleteCandidate>& cands);

// The recovery of a candidate as the file `name` (a full DOS path in the
// directory): 0 or a message number (2, 10, 12). The new file's clusters
// are the first free ones from the candidate's start cluster on.
uint16_t recover_candidate(dos::Dos& dos, const DiskParameters& p, const UndeleteCandidate& c,
                           const std::string& name);

}  // namespace vxr::tools
