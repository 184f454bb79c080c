/*
 * Reads a FAT volume beneath DOS's file calls: it turns down network and joined drives, copies the
 * drive parameter block, loads the FAT and walks a directory's raw entries. UndeleteDisk works in
 * a buffer the caller owns, with the FAT at the front and one directory sector right behind it.
 * read_fat has to succeed before a subdirectory is walked, because dir_next takes the chain from
 * those bytes, and dir_open has to come before dir_next.
 */
#include "tools/undelete_disk.h"

#include <algorithm>
#include <cstring>

#include "lib/drive_tables.h"
#include "zip/engine/zip_messages.h"

namespace vxr::tools {

namespace {

// Indexed by message number less 45, so the order is fixed: 69 gives index 24, the last of the 25
// texts. The thirteen from 49 on follow the int 25h error codes 0 to 12.
constexpr const char* OWN_MESSAGES[] = {
    "Out of memory",                                        // 45
    "No files to undelete in this directory",
    "Undelete requires DOS version 3.1 or greater",
    "Cannot undelete on Network, SUBST or JOINED volumes",
    "Disk is write protected",
    "Invalid disk drive unit number",                       // 50
    "Drive not ready",
    "Invalid command",
    "Data CRC error",
    "Bad request block",
    "Seek error",                                           // 55
    "Unknown media",
    "Sector not found",
    "Printer not ready",
    "Write fault accessing drive",
    "Read fault accessing drive",                           // 60
    "General failure accessing drive",
    "Disk FAT larger than memory buffer",
    "Invalid cluster number in chain",
    "Directory not found",
    "Corrupt disk FAT",                                     // 65
    "First letter cannot be \xE5",
    "First letter cannot be a control character",
    "First letter cannot be a wildcard",
    "No more files to undelete in this directory",
};
constexpr uint16_t FIRST_OWN = 45, LAST_OWN = 69, LAST_COMMON = 44;

// CDS kinds of the drive check: the byte at entry offset 44h.
constexpr uint8_t KIND_LOCAL = 0x40, KIND_SUBST = 0x50, KIND_JOINED = 0x60;
constexpr size_t CDS_KIND_BYTE = 0x44;
constexpr uint32_t FAT_PIECE_PARAS = 4096;  // 64 KB
constexpr uint16_t BAD_CLUSTER = 0xFFF7;

struct CdsEntry {
  std::string path;
  uint8_t kind = 0;
};

std::optional<CdsEntry> cds_entry(dos::Dos& dos, uint8_t drive0) {
  std::optional<dos::FarPointer> at = lib::drive_cds_entry(dos, drive0);
  if (!at) return std::nullopt;
  const uint8_t* e = dos.arena().at(at->linear());
  CdsEntry c;
  c.path.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 67));
  c.kind = e[CDS_KIND_BYTE];
  return c;
}

uint8_t drive_of(char letter) { return uint8_t((letter & ~0x20) - 'A'); }

}  // namespace

std::string undelete_message_text(uint16_t n) {
  if (n >= FIRST_OWN && n <= LAST_OWN) return OWN_MESSAGES[n - FIRST_OWN];
  if (n >= 1 && n <= LAST_COMMON) {
    const char* t = zip::zip_message_text(n);
    return t ? t : "";
  }
  return {};
}

// Only the drive letter of path is used; the directory returned is the one its table entry holds.
// If D: is substituted for C:\WORK, the result is C:\WORK and the later tests are made on C:. A
// refusal hands path back unchanged.
CheckedDrive check_drive(dos::Dos& dos, const std::string& path) {
  auto [major, minor] = dos.version();
  if (major < 3 || (major == 3 && minor < 10)) return {MSG_OLD_DOS, path};
  if (path.size() < 2 || path[1] != ':') return {MSG_CANNOT_UNDELETE_HERE, path};
  std::optional<CdsEntry> mine = cds_entry(dos, drive_of(path[0]));
  if (!mine || mine->path.empty() || mine->kind == KIND_JOINED) return {MSG_CANNOT_UNDELETE_HERE, path};
  // A substituted drive's entry holds the directory it maps to.
  CheckedDrive out{UNDEL_OK, mine->path};
  uint8_t real = drive_of(out.path[0]);
  std::optional<CdsEntry> base = cds_entry(dos, real);
  if (!base || base->path.empty() || base->kind != KIND_LOCAL) return {MSG_CANNOT_UNDELETE_HERE, path};
  // A drive joined into this one: its entry's path lies on this drive.
  for (uint8_t d = 0; d < 26; ++d) {
    std::optional<CdsEntry> other = d == real ? std::nullopt : cds_entry(dos, d);
    // Substituted letters may point here, and so may the letter that was asked for. An entry of
    // another kind that does so refuses the drive: D: holding C:\MNT rules out C:.
    if (other && !other->path.empty() && drive_of(other->path[0]) == real && other->kind != KIND_SUBST &&
        d != drive_of(path[0]))
      return {MSG_CANNOT_UNDELETE_HERE, path};
  }
  dos::Result<uint16_t> remote = dos.remote_info(uint8_t(real + 1));
  if (remote.ok() && (remote.value & dos::IOCTL_REMOTE)) return {MSG_CANNOT_UNDELETE_HERE, path};
  return out;
}

std::optional<DiskParameters> read_disk_parameters(dos::Dos& dos, uint8_t drive0) {
  dos::Result<dos::FarPointer> r = dos.drive_parameters(uint8_t(drive0 + 1));
  if (!r.ok()) return std::nullopt;
  const uint32_t b = r.value.linear();
  mem::Arena& a = dos.arena();
  const bool dos4 = dos.version().first >= 4;
  DiskParameters p;
  p.drive = a.rd8(b + 0);
  p.unit = a.rd8(b + 1);
  p.bytes_per_sector = a.rd16(b + 2);
  p.cluster_mask = a.rd8(b + 4);
  p.cluster_shift = a.rd8(b + 5);
  p.first_fat_sector = a.rd16(b + 6);
  p.fat_count = a.rd8(b + 8);
  p.root_entries = a.rd16(b + 9);
  p.first_data_sector = a.rd16(b + 0x0B);
  p.highest_cluster = a.rd16(b + 0x0D);
  p.sectors_per_fat = dos4 ? a.rd16(b + 0x0F) : a.rd8(b + 0x0F);
  const uint32_t s = dos4 ? b + 0x11 : b + 0x10;  // one byte later from DOS 4 on
  p.first_root_sector = a.rd16(s);
  p.driver = a.rd32(s + 2);
  p.media = a.rd8(s + 6);
  p.access = a.rd8(s + 7);
  p.next_block = a.rd32(s + 8);
  // Kept as an address, not a value, so that DOS's live block can be reached through it. The word
  // lies at 1Ch before DOS 4 and at 1Dh from then on.
  p.next_free_word = {r.value.segment, uint16_t(r.value.offset + (s + 12 - b))};
  return p;
}

// Error code 0 is a real failure, write protection, so codes are returned one higher and 0 is left
// to mean success. Callers take the 1 off again: code 2 comes back as 3 and ends as message 51,
// drive not ready.
uint16_t absolute_read(dos::Dos& dos, uint8_t drive0, uint32_t sector, uint16_t count, uint8_t* buffer) {
  auto [major, minor] = dos.version();
  dos::SectorStatus st;
  if (major > 3 || (major == 3 && minor >= 31)) {
    st = dos.absolute_read(drive0, dos::DiskPacket{sector, count, buffer});
  } else {
    if (sector > 0xFFFF) return uint16_t(0x08 + 1);  // sector not found: DX holds 16 bits
    st = dos.absolute_read(drive0, uint16_t(sector), count, buffer);
  }
  return st.ok() ? 0 : uint16_t(st.code + 1);
}

std::optional<FreeSpace> free_space_query(dos::Dos& dos, uint8_t drive0) {
  dos::Result<dos::DiskFree> f = dos.disk_free(uint8_t(drive0 + 1));
  if (!f.ok() || f.value.sectors_per_cluster == 0xFFFF) return std::nullopt;
  FreeSpace s{f.value.sectors_per_cluster, f.value.bytes_per_sector, f.value.total_clusters, 0};
  uint64_t bytes = uint64_t(f.value.free_clusters) * f.value.sectors_per_cluster * f.value.bytes_per_sector;
  s.free_bytes = uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
  return s;
}

uint16_t UndeleteDisk::read_fat() {
  const uint32_t paras = fat_paragraphs();
  const size_t sector_bytes = p_.bytes_per_sector;
  // A sector size under 32 would give no entries per sector and, at zero, a division by zero
  // below. The buffer must hold the FAT and the directory sector behind it.
  if (p_.bytes_per_sector < 32 || paras > 0xFFFF || size_t(paras) * 16 + sector_bytes > buffer_.size())
    return MSG_FAT_TOO_LARGE;
  // With 512-byte sectors this is 128 a call, so a FAT of 200 sectors is read as 128 and then 72.
  const uint32_t per_piece = std::max<uint32_t>(1, FAT_PIECE_PARAS * 16 / sector_bytes);
  uint32_t done = 0;
  while (done < p_.sectors_per_fat) {
    uint16_t n = uint16_t(std::min<uint32_t>(per_piece, p_.sectors_per_fat - done));
    if (uint16_t e = absolute_read(dos_, p_.drive, p_.first_fat_sector + done, n, buffer_.data() + done * sector_bytes))
      return read_error_message(uint16_t(e - 1));
    done += n;
  }
  return UNDEL_OK;
}

uint16_t UndeleteDisk::fat_entry(uint32_t cluster) const {
  const size_t fat = size_t(fat_paragraphs()) * 16;
  if (p_.fat12()) {
    // Two 12-bit values share three bytes: cluster 4 starts at byte 6 and takes the low 12 bits of
    // its word, cluster 5 starts at byte 7 and takes the high 12.
    const size_t at = cluster + cluster / 2;
    if (at + 1 >= fat) return BAD_CLUSTER;
    const uint16_t w = uint16_t(buffer_[at] | buffer_[at + 1] << 8);
    return cluster & 1 ? uint16_t(w >> 4) : uint16_t(w & 0x0FFF);
  }
  const size_t at = size_t(cluster) * 2;
  if (at + 1 >= fat) return BAD_CLUSTER;
  return uint16_t(buffer_[at] | buffer_[at + 1] << 8);
}

std::optional<uint32_t> UndeleteDisk::cluster_to_sector(uint32_t cluster, uint32_t index) const {
  if (cluster == 0) return uint32_t(p_.first_root_sector) + index;
  if (!p_.valid_cluster(cluster)) return std::nullopt;
  // Data clusters count from 2. With four sectors to a cluster (mask 3) and data from sector 100,
  // cluster 5 and index 2 give 3 * 4 + 100 + 2 = 114.
  return (cluster - 2) * uint32_t(p_.cluster_mask + 1) + p_.first_data_sector + index;
}

// Reads nothing: with loaded_ false, the first dir_next fetches the sector, and a bad first
// cluster shows up only there.
uint16_t UndeleteDisk::dir_open(uint16_t first_cluster) {
  cluster_ = first_cluster;
  sector_ = 0;
  entry_ = 0;
  number_ = 0;
  followed_ = 0;
  per_sector_ = uint16_t(p_.bytes_per_sector / 32);
  loaded_ = false;
  return UNDEL_OK;
}

uint16_t UndeleteDisk::read_sector(uint16_t* message) {
  std::optional<uint32_t> s = cluster_to_sector(cluster_, sector_);
  if (!s) {
    *message = MSG_BAD_CLUSTER;
    return 0;
  }
  uint8_t* room = buffer_.data() + size_t(fat_paragraphs()) * 16;
  if (uint16_t e = absolute_read(dos_, p_.drive, *s, 1, room)) {
    *message = read_error_message(uint16_t(e - 1));
    return 0;
  }
  loaded_ = true;
  entry_ = 0;
  return 1;
}

// Moves on only when asked for an entry past the loaded sector. Entry contents are not examined,
// so erased and unused slots come back and are numbered too. WALK_END comes with a failure as
// well, so the caller has to read *message to tell the two apart.
uint16_t UndeleteDisk::dir_next(RawEntry& entry, uint16_t* message) {
  *message = UNDEL_OK;
  if (loaded_ && entry_ >= per_sector_) {
    loaded_ = false;
    ++sector_;
    if (cluster_ == 0) {
      if (sector_ >= uint32_t(p_.first_data_sector - p_.first_root_sector)) return WALK_END;
    } else if (sector_ > p_.cluster_mask) {
      uint16_t next = fat_entry(cluster_);
      if (next > p_.highest_cluster) return WALK_END;
      // A free or reserved value, or more clusters than the disk has: the
      // chain is broken or runs in a loop.
      if (next < 2 || ++followed_ > p_.highest_cluster) {
        *message = MSG_BAD_CLUSTER;
        return WALK_END;
      }
      cluster_ = next;
      sector_ = 0;
    }
  }
  if (!loaded_) {
    // Needed on the first call, when no sector is loaded and the check above is skipped: a root of
    // no sectors ends at once.
    if (cluster_ == 0 && sector_ >= uint32_t(std::max(0, int(p_.first_data_sector) - int(p_.first_root_sector))))
      return WALK_END;
    if (!read_sector(message)) return WALK_END;
  }
  const uint8_t* room = buffer_.data() + size_t(fat_paragraphs()) * 16;
  std::memcpy(entry.data(), room + size_t(entry_) * 32, 32);
  ++entry_;
  return number_++;
}

std::optional<uint16_t> directory_first_cluster(dos::Dos& dos, const std::string& path) {
  if (path.size() <= 3) return uint16_t(0);
  std::array<uint8_t, 128> dta{};
  uint8_t* old = dos.dta();
  dos.set_dta(dta.data());
  std::string pattern = path + (path.back() == '\\' ? "" : "\\") + "*.*";
  dos::Status st = dos.find_first(pattern, 0x3F);
  // Restored before the status is looked at, so a failed search does not leave DOS pointing at
  // this function's local array.
  dos.set_dta(old);
  if (!st.ok()) return std::nullopt;
  // DOS keeps its search state in the first 21 bytes of the area, and the searched directory's
  // starting cluster is read from there, low byte first.
  return uint16_t(dta[0x0F] | dta[0x10] << 8);
}

}  // namespace vxr::tools
