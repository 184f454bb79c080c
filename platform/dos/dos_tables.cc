// DOS's own tables as programs read them below the file system: the drive
// parameter blocks (32h) with their next-free word, the list of lists (52h)
// with LASTDRIVE and the current directory structures, the BIOS equipment
// word's diskette count, and absolute sector reads and writes (int 25h/26h).
#include <cstring>

#include "platform/dos/dos.h"

namespace vxr::dos {

namespace {

constexpr uint16_t SEG = mem::DOS_TABLES_SEG;
constexpr uint16_t off_of(uint32_t linear) { return uint16_t(linear - mem::DOS_TABLES); }
constexpr uint32_t dpb_at(uint8_t drive) { return mem::DOS_DPB + drive * mem::DOS_DPB_SIZE; }

// The CDS kind words.
constexpr uint16_t CDS_VALID = 0x4000;
constexpr uint16_t CDS_NETWORK = 0x8000;
constexpr uint16_t CDS_JOINED = 0x2000;
constexpr uint16_t CDS_SUBST = 0x1000;
constexpr size_t CDS_PATH_MAX = 67;

}  // namespace

// Where the parameter block keeps its words moved by one byte in DOS 4,
// when the sectors-per-FAT count became a word.
uint16_t Dos::next_free_hint(uint8_t drive) const {
  return arena_.rd16(dpb_at(drive) + (table_.header().dos_major < 4 ? 0x1C : 0x1D));
}

void Dos::set_next_free_hint(uint8_t drive, uint16_t cluster) {
  arena_.wr16(dpb_at(drive) + (table_.header().dos_major < 4 ? 0x1C : 0x1D), cluster);
}

void Dos::build_drive_parameters(uint8_t drive, const FatGeometry& g) {
  const uint32_t b = dpb_at(drive);
  const bool dos4 = table_.header().dos_major >= 4;
  uint16_t hint = next_free_hint(drive);
  std::memset(arena_.at(b), 0, mem::DOS_DPB_SIZE);
  arena_.wr8(b + 0x00, drive);
  arena_.wr8(b + 0x01, drive);
  arena_.wr16(b + 0x02, g.bytes_per_sector);
  arena_.wr8(b + 0x04, uint8_t(g.sectors_per_cluster - 1));
  arena_.wr8(b + 0x05, g.cluster_shift);
  arena_.wr16(b + 0x06, g.reserved_sectors);
  arena_.wr8(b + 0x08, g.fat_count);
  arena_.wr16(b + 0x09, g.root_entries);
  arena_.wr16(b + 0x0B, g.first_data_sector);
  arena_.wr16(b + 0x0D, g.highest_cluster);
  uint32_t at = b + 0x0F;
  if (dos4) {
    arena_.wr16(at, g.sectors_per_fat);
    at += 2;
  } else {
    arena_.wr8(at, uint8_t(g.sectors_per_fat > 0xFF ? 0xFF : g.sectors_per_fat));
    at += 1;
  }
  arena_.wr16(at, g.first_root_sector);
  arena_.wr32(at + 2, uint32_t(SEG) << 16);  // no driver stands behind it
  arena_.wr8(at + 6, g.media);
  arena_.wr8(at + 7, 0);                      // accessed
  arena_.wr32(at + 8, 0xFFFFFFFFu);           // linked by list_of_lists()
  arena_.wr16(at + 12, hint);
  arena_.wr16(at + 14, 0xFFFF);               // free count not known
}

Result<FarPointer> Dos::drive_parameters(uint8_t drive) {
  uint8_t d = drive ? uint8_t(drive - 1) : current_drive();
  // An empty floppy drive is asked for its disk; a directory has no FAT.
  if (!table_.present(d) || !(is_image(d) || table_.root(d).empty())) return failed<FarPointer>(ERR_INVALID_DRIVE);
  if (uint16_t e = drive_ready(d, Access::READ, CRIT_AREA_DOS))
    return failed<FarPointer>(e == IGNORED ? uint16_t(ERR_FAIL_I24) : e);
  if (!is_image(d)) return failed<FarPointer>(ERR_INVALID_DRIVE);
  uint8_t code = 0;
  FatVolume* vol = image_volume(d, code);
  if (!vol) return failed<FarPointer>(ERR_INVALID_DRIVE);
  build_drive_parameters(d, vol->geometry());
  return {ERR_NONE, {SEG, off_of(dpb_at(d))}};
}

// The drive's current directory as DOS keeps it: its own "X:\PATH", or for a
// substituted or joined drive the directory of the drive it lies in.
void Dos::build_cds(uint8_t drive) {
  const bool dos4 = table_.header().dos_major >= 4;
  const uint32_t size = dos4 ? CDS_ENTRY_DOS4 : CDS_ENTRY_DOS3;
  const uint32_t e = mem::DOS_CDS + drive * size;
  std::memset(arena_.at(e), 0, size);
  std::string path = std::string(1, char('A' + drive)) + ":\\";
  uint16_t flags = 0;
  uint16_t backslash = 2;
  if (table_.present(drive)) {
    const DosDriveRecord& r = table_.drive(drive);
    const DosMediaRecord& m = table_.media(drive);
    flags = CDS_VALID;
    if (r.flags & DRIVE_NETWORK) flags |= CDS_NETWORK;
    if (m.mapping == MAP_SUBST || m.mapping == MAP_JOINED) {
      flags |= m.mapping == MAP_SUBST ? CDS_SUBST : CDS_JOINED;
      // The drive whose root holds this one's, the longest such root.
      std::string_view mine = table_.root(drive);
      uint8_t host = 0xFF;
      size_t best = 0;
      for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) {
        if (d == drive || !table_.present(d) || is_image(d) || table_.media(d).mapping != MAP_LOCAL) continue;
        std::string_view root = table_.root(d);
        bool under = root == "/" ? mine.size() > 1
                                 : mine.size() > root.size() && mine.substr(0, root.size()) == root && mine[root.size()] == '/';
        if (under && (host == 0xFF || root.size() > best)) host = d, best = root.size();
      }
      std::string names;
      if (host != 0xFF) {
        std::string rel(mine.substr(table_.root(host) == "/" ? 1 : best + 1));
        if (dos_names_of(host, rel, names)) {
          path = std::string(1, char('A' + host)) + ":\\" + names;
          backslash = uint16_t(path.size());
        }
      }
    }
    std::string_view cwd = table_.cwd(drive);
    if (!cwd.empty()) path += (path.back() == '\\' ? "" : "\\") + std::string(cwd);
  }
  if (path.size() > CDS_PATH_MAX - 1) path.resize(CDS_PATH_MAX - 1);
  std::memcpy(arena_.at(e), path.data(), path.size());
  arena_.wr16(e + CDS_FLAGS, flags);
  bool image = table_.present(drive) && is_image(drive);
  arena_.wr32(e + CDS_DPB, image ? (uint32_t(SEG) << 16 | off_of(dpb_at(drive))) : 0);
  arena_.wr16(e + CDS_START_CLUSTER, (flags & CDS_NETWORK) ? 0xFFFF : 0);
  arena_.wr16(e + 0x4B, 0xFFFF);
  arena_.wr16(e + 0x4D, 0xFFFF);
  arena_.wr16(e + CDS_BACKSLASH, backslash);
}

FarPointer Dos::list_of_lists() {
  const uint32_t l = mem::DOS_LIST_OF_LISTS;
  const uint8_t last = table_.header().last_drive;
  uint32_t first = 0xFFFFFFFFu, prev = 0;
  const bool dos4 = table_.header().dos_major >= 4;
  uint8_t blocks = 0;
  for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) {
    build_cds(d);
    if (!table_.present(d)) continue;
    ++blocks;
    if (!is_image(d)) continue;
    uint32_t far = uint32_t(SEG) << 16 | off_of(dpb_at(d));
    if (prev) arena_.wr32(prev + (dos4 ? 0x19 : 0x18), far);
    else first = far;
    prev = dpb_at(d);
    arena_.wr32(prev + (dos4 ? 0x19 : 0x18), 0xFFFFFFFFu);
  }
  arena_.wr16(l - 2, mcb_.first());
  arena_.wr32(l + LOL_FIRST_DPB, first);
  arena_.wr32(l + LOL_CDS, uint32_t(SEG) << 16 | off_of(mem::DOS_CDS));
  arena_.wr8(l + LOL_BLOCK_DEVICES, blocks);
  arena_.wr8(l + LOL_LASTDRIVE, last);
  return {SEG, off_of(l)};
}

void Dos::set_equipment_word() {
  uint8_t floppies = 0;
  for (uint8_t d = 0; d < 2; ++d)
    if (table_.present(d) && (table_.drive(d).flags & DRIVE_REMOVABLE)) ++floppies;
  uint16_t w = arena_.rd16(mem::BDA_EQUIPMENT) & ~uint16_t(0x00C1);
  if (floppies) w |= uint16_t(0x0001 | (floppies - 1) << 6);
  arena_.wr16(mem::BDA_EQUIPMENT, w);
}

// ---- int 25h / 26h

SectorStatus Dos::absolute_io(uint8_t d, uint32_t sector, uint32_t count, uint8_t* buf, bool write, bool long_form) {
  if (d >= mem::DOS_DRIVE_COUNT || !table_.present(d)) return {CRIT_BAD_UNIT};
  poll_media(d);
  DosDriveRecord& r = table_.drive(d);
  if (!is_image(d)) return {table_.root(d).empty() ? CRIT_NOT_READY : CRIT_BAD_UNIT};
  if (r.not_ready) {
    if (r.not_ready != NOT_READY_ALWAYS) --r.not_ready;
    return {CRIT_NOT_READY};
  }
  uint8_t code = 0;
  FatVolume* vol = image_volume(d, code);
  if (!vol) return {code};
  // Above 32 MB only the packet form reaches every sector; below DOS 3.31
  // there is no packet form and FFFFh is a count.
  const DosSystemHeader& h = table_.header();
  bool packets = h.dos_major > 3 || (h.dos_major == 3 && h.dos_minor >= 31);
  if (long_form && !packets) return {CRIT_SECTOR_NOT_FOUND};
  if (!long_form && packets && vol->geometry().total_sectors > 0xFFFF) return {CRIT_UNKNOWN_MEDIA};
  if (count == 0) return {};
  if (write) {
    if ((r.flags & (DRIVE_WRITE_PROTECT | DRIVE_READ_ONLY)) || !vol->device().writable()) return {CRIT_WRITE_PROTECT};
    SectorStatus s = vol->device().write(sector, count, buf, true);
    // The FAT or the boot sector may be other now: read them again next time.
    images_[d]->mounted = false;
    return s;
  }
  return vol->device().read(sector, count, buf, true);
}

SectorStatus Dos::absolute_read(uint8_t drive0, uint16_t sector, uint16_t count, void* buf) {
  return absolute_io(drive0, sector, count, static_cast<uint8_t*>(buf), false, false);
}

SectorStatus Dos::absolute_write(uint8_t drive0, uint16_t sector, uint16_t count, const void* buf) {
  return absolute_io(drive0, sector, count, const_cast<uint8_t*>(static_cast<const uint8_t*>(buf)), true, false);
}

SectorStatus Dos::absolute_read(uint8_t drive0, const DiskPacket& p) {
  return absolute_io(drive0, p.sector, p.count, p.buffer, false, true);
}

SectorStatus Dos::absolute_write(uint8_t drive0, const DiskPacket& p) {
  return absolute_io(drive0, p.sector, p.count, p.buffer, true, true);
}

}  // namespace vxr::dos
