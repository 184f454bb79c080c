// Undelete's view of a FAT disk below the file system: the drive checks
// on DOS's drive tables, the drive parameter block copy, absolute sector
// reads, the first FAT copy in memory with its lookup, and the directory
// walk sector by sector. Nothing here writes to the disk.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/dos/dos.h"

namespace vxr::tools {

// The messages of the undelete module's own (45-69; 1-44 are the common ones).
enum UndeleteMessage : uint16_t {
  UNDEL_OK = 0,
  MSG_DISK_CHANGED = 1,
  MSG_CANNOT_CREATE = 2,
  MSG_CLOSE_FAILURE = 10,
  MSG_WRITE_FAILURE = 12,
  MSG_NAME_EXISTS = 14,
  MSG_INVALID_SPEC = 21,
  MSG_OUT_OF_MEMORY_COMMON = 35,
  MSG_OUT_OF_MEMORY = 45,
  MSG_NO_FILES = 46,
  MSG_OLD_DOS = 47,
  MSG_CANNOT_UNDELETE_HERE = 48,
  MSG_READ_ERROR_FIRST = 49,  // + the int 25h code (0-12)
  MSG_FAT_TOO_LARGE = 62,
  MSG_BAD_CLUSTER = 63,
  MSG_NO_DIRECTORY = 64,
  MSG_CORRUPT_FAT = 65,
  MSG_FIRST_E5 = 66,
  MSG_FIRST_CONTROL = 67,
  MSG_FIRST_WILDCARD = 68,
  MSG_NO_MORE_FILES = 69,
};
// The text of message n (1-69); empty outside the table.
std::string undelete_message_text(uint16_t n);
inline uint16_t read_error_message(uint16_t code) { return uint16_t(MSG_READ_ERROR_FIRST + (code > 12 ? 12 : code)); }

// The drive parameter block's fields, in its order.
struct DiskParameters {
  uint8_t drive = 0, unit = 0;
  uint16_t bytes_per_sector = 0;
  uint8_t cluster_mask = 0, cluster_shift = 0;
  uint16_t first_fat_sector = 0;
  uint8_t fat_count = 0;
  uint16_t root_entries = 0, first_data_sector = 0, highest_cluster = 0, sectors_per_fat = 0;
  uint16_t first_root_sector = 0;
  uint32_t driver = 0;
  uint8_t media = 0, access = 0;
  uint32_t next_block = 0;
  dos::FarPointer next_free_word;  // inside DOS's own block: recovery steers allocation by it
  uint32_t cluster_bytes() const { return uint32_t(cluster_mask + 1) * bytes_per_sector; }
  bool fat12() const { return highest_cluster <= 0xFF6; }
  bool valid_cluster(uint32_t c) const { return c >= 2 && c <= highest_cluster; }
};

// The directory to undelete: the drive's real directory for the path (a
// substituted drive followed), or a message number (47, 48).
struct CheckedDrive {
  uint16_t message = UNDEL_OK;
  std::string path;
};
CheckedDrive check_drive(dos::Dos& dos, const std::string& path);

// 32h for drive (0 = A); none when DOS answers FFh.
std::optional<DiskParameters> read_disk_parameters(dos::Dos& dos, uint8_t drive0);

// int 25h: 0, or the int 25h error code + 1.
uint16_t absolute_read(dos::Dos& dos, uint8_t drive0, uint32_t sector, uint16_t count, uint8_t* buffer);

// 36h for the drive: the free bytes (a 32-bit value); none when DOS answers FFFFh.
struct FreeSpace {
  uint16_t sectors_per_cluster = 0, bytes_per_sector = 0, total_clusters = 0;
  uint32_t free_bytes = 0;
};
std::optional<FreeSpace> free_space_query(dos::Dos& dos, uint8_t drive0);

// One directory entry as it lies on the disk.
using RawEntry = std::array<uint8_t, 32>;
inline uint16_t entry_word(const RawEntry& e, size_t at) { return uint16_t(e[at] | e[at + 1] << 8); }
inline uint32_t entry_long(const RawEntry& e, size_t at) { return entry_word(e, at) | uint32_t(entry_word(e, at + 2)) << 16; }
inline constexpr size_t ENTRY_ATTR = 0x0B, ENTRY_TIME = 0x16, ENTRY_DATE = 0x18, ENTRY_CLUSTER = 0x1A,
                        ENTRY_SIZE = 0x1C;
inline constexpr uint16_t WALK_END = 0xFFFF;

// The disk as undelete reads it: the parameters, the FAT buffer (the FAT's
// sectors, then one sector's room for directory sectors) and the walker.
class UndeleteDisk {
 public:
  UndeleteDisk(dos::Dos& dos, const DiskParameters& p, std::span<uint8_t> buffer)
      : dos_(dos), p_(p), buffer_(buffer) {}

  const DiskParameters& parameters() const { return p_; }
  // The FAT's paragraphs: must fit in 16 bits and in the buffer (less one sector).
  uint32_t fat_paragraphs() const { return uint32_t(p_.bytes_per_sector / 16) * p_.sectors_per_fat; }
  uint16_t read_fat();
  // The FAT value of a cluster; a cluster the FAT does not hold reads as
  // in use (a bad-cluster mark), so no walk takes it.
  uint16_t fat_entry(uint32_t cluster) const;
  // Sector of cluster (0: the root directory) and index; none for a
  // cluster that is no data cluster.
  std::optional<uint32_t> cluster_to_sector(uint32_t cluster, uint32_t index) const;

  uint16_t dir_open(uint16_t first_cluster);
  // The next entry and its number (WALK_END at the end), or a failure
  // (the message number) in *message.
  uint16_t dir_next(RawEntry& entry, uint16_t* message);

  // The FAT bytes, which the conflict analysis writes its map over.
  std::span<uint8_t> fat_bytes() { return buffer_.first(std::min<size_t>(buffer_.size(), fat_paragraphs() * 16)); }

 private:
  uint16_t read_sector(uint16_t* message);

  dos::Dos& dos_;
  DiskParameters p_;
  std::span<uint8_t> buffer_;
  // The walker: cluster (0 root), sector in it, entry in the sector, the
  // running number, and the clusters followed (a loop in the chain ends it).
  uint16_t cluster_ = 0;
  uint32_t sector_ = 0, followed_ = 0;
  uint16_t entry_ = 0, number_ = 0, per_sector_ = 0;
  bool loaded_ = false;
};

// The directory's first cluster: 0 for a root ("X:\"), else from the
// find-first data area of "*.*" inside it; none: message 64.
std::optional<uint16_t> directory_first_cluster(dos::Dos& dos, const std::string& path);

}  // namespace vxr::tools
