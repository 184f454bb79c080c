/*
 * Turns a floppy into an empty, labelled volume by absolute sector access. The drive's parameter
 * block gives the positions of the FATs and the root directory; each FAT copy is read, cleared and
 * written back in chunks, then the root is zeroed. The label goes on last, through an ordinary DOS
 * create, since the wipe would remove it. The first failure ends the work.
 */
#include "zip/compress/spanned_disk.h"

#include <cstdio>
#include <vector>

#include "platform/dos/dos.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip {

namespace {

constexpr size_t WIPE_BUFFER = 2048;
constexpr uint16_t FAT12_LIMIT = 0x0FF7;  // highest cluster below this: 12-bit entries
constexpr uint16_t BAD12 = 0x0FF7, BAD16 = 0xFFF7;

// What the wipe needs of the drive's parameter block (the layout changed
// with DOS 4, where the sectors per FAT became a word).
struct DiskShape {
  uint16_t bytes_per_sector = 0, reserved = 0, sectors_per_fat = 0, root = 0, data = 0, highest = 0;
  uint8_t fats = 0, media = 0;
};

// Gives false for a shape the wipe cannot handle: another sector size, no FAT, or a root directory
// that does not start before the data. From DOS 4 on, the wider FAT size moves the fields behind
// it up by one byte, so the root is at 11h instead of 10h and the media byte at 17h instead of
// 16h.
bool shape_of(dos::Dos& d, uint8_t drive, DiskShape* s) {
  auto p = d.drive_parameters(drive);
  if (!p.ok()) return false;
  mem::Arena& a = d.arena();
  uint32_t b = p.value.linear();
  bool dos4 = d.version().first >= 4;
  s->bytes_per_sector = a.rd16(b + 0x02);
  s->reserved = a.rd16(b + 0x06);
  s->fats = a.rd8(b + 0x08);
  s->data = a.rd16(b + 0x0B);
  s->highest = a.rd16(b + 0x0D);
  s->sectors_per_fat = dos4 ? a.rd16(b + 0x0F) : a.rd8(b + 0x0F);
  uint32_t at = b + (dos4 ? 0x11 : 0x10);
  s->root = a.rd16(at);
  s->media = a.rd8(at + 6);
  return s->bytes_per_sector == dos::SECTOR_SIZE && s->fats && s->sectors_per_fat && s->root < s->data;
}

bool transfer(dos::Dos& d, uint8_t drive0, uint32_t sector, uint16_t count, uint8_t* buf, bool write) {
  dos::DiskPacket p{sector, count, buf};
  return (write ? d.absolute_write(drive0, p) : d.absolute_read(drive0, p)).ok();
}

// Every entry of a chunk cleared but the bad-cluster marks.
void clear_fat12(uint8_t* b, size_t n) {
  for (size_t i = 0; i + 3 <= n; i += 3) {
    // Three bytes hold two entries. 34 72 FF are 234h and FF7h: the first is cleared, the second
    // is a bad mark and stays, and 00 70 FF is written back.
    uint16_t lo = uint16_t(b[i] | ((b[i + 1] & 0x0F) << 8)), hi = uint16_t((b[i + 1] >> 4) | (b[i + 2] << 4));
    if (lo != BAD12) lo = 0;
    if (hi != BAD12) hi = 0;
    b[i] = uint8_t(lo), b[i + 1] = uint8_t((lo >> 8) | (hi << 4)), b[i + 2] = uint8_t(hi >> 4);
  }
}
void clear_fat16(uint8_t* b, size_t n) {
  for (size_t i = 0; i + 2 <= n; i += 2)
    if (get16(b + i) != BAD16) put16(b + i, 0);
}

}  // namespace

std::string spanned_label(unsigned disk_number) {
  char s[16];
  std::snprintf(s, sizeof s, "PKBACK#.%03u", (disk_number + 1) % 1000);
  return s;
}

int wipe_spanned_disk(dos::Dos& d, uint8_t drive) {
  DiskShape s;
  if (!shape_of(d, drive, &s)) return 1;
  uint8_t drive0 = uint8_t(drive - 1);
  bool fat12 = s.highest < FAT12_LIMIT;
  uint16_t per_chunk = fat12 ? 3 : 1;  // 12-bit entries never straddle three sectors
  if (size_t(per_chunk) * s.bytes_per_sector > WIPE_BUFFER) return 1;
  std::vector<uint8_t> buf(WIPE_BUFFER);
  for (uint8_t f = 0; f < s.fats; ++f) {
    uint32_t first = uint32_t(s.reserved) + uint32_t(f) * s.sectors_per_fat;
    for (uint16_t done = 0; done < s.sectors_per_fat; done = uint16_t(done + per_chunk)) {
      // Keeps the last chunk inside this FAT copy: seven sectors go as 3, 3 and 1.
      uint16_t count = uint16_t(std::min<unsigned>(per_chunk, s.sectors_per_fat - done));
      size_t bytes = size_t(count) * s.bytes_per_sector;
      // Read first, because the bad-cluster marks to keep exist only on the disk.
      if (!transfer(d, drive0, first + done, count, buf.data(), false)) return 1;
      if (fat12) clear_fat12(buf.data(), bytes);
      else clear_fat16(buf.data(), bytes);
      if (done == 0) {
        if (fat12) {
          // The first two entries are reserved and were just cleared too. Media byte F0h gives F0
          // FF FF, which is FF0h and FFFh.
          buf[0] = s.media, buf[1] = 0xFF, buf[2] = 0xFF;
        } else {
          put16(buf.data(), uint16_t(0xFF00 | s.media));
          put16(buf.data() + 2, 0xFFFF);
        }
      }
      if (!transfer(d, drive0, first + done, count, buf.data(), true)) return 1;
    }
  }
  std::fill(buf.begin(), buf.end(), uint8_t(0));
  // A zero first byte marks a directory entry as never used, so DOS finds an empty root.
  for (uint32_t sector = s.root; sector < s.data; ++sector)
    if (!transfer(d, drive0, sector, 1, buf.data(), true)) return 1;
  // Absolute writes go past DOS's own buffers, so they are reset before DOS is used on the disk
  // again.
  d.disk_reset();
  return 0;
}

int prepare_spanned_volume(dos::Dos& d, uint8_t drive, unsigned disk_number) {
  if (disk_number >= SPANNED_VOLUMES_MAX) return 1;
  if (wipe_spanned_disk(d, drive)) return 1;
  // Drive 1 and disk 0 give "A:PKBACK#.001".
  std::string label = std::string(1, char('A' + drive - 1)) + ":" + spanned_label(disk_number);
  auto h = d.create(label, dos::ATTR_VOLUME);
  if (!h.ok()) return 1;
  d.close(h.value);
  return 0;
}

}  // namespace vxr::zip
