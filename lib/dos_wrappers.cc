/*
 * Turns the results of DOS calls into plain return values that signal failure by themselves. Each
 * function that returns a value makes its call on the Dos object passed in, tests the result and
 * drops the DOS error code, so a caller learns that a call failed but not why. Nothing is kept
 * between calls.
 */
#include "lib/dos_wrappers.h"

#include <algorithm>
#include <string>

#include "lib/number_text.h"
#include "platform/dos/dos.h"

namespace vxr::lib {

uint16_t alloc_paragraphs_up_to(dos::Dos& d, uint16_t paras, uint16_t* got) {
  dos::Result<uint16_t> r = d.allocate(paras);
  uint16_t obtained = paras;
  // On this failure r.value is the size of the largest free block, not a segment. Asking for 2000h
  // paragraphs with 1800h free makes the second request 1800h, and *got then shows the caller that
  // it has less than it asked for.
  if (!r.ok() && r.error == dos::ERR_NO_MEMORY && r.value != 0) {
    obtained = r.value;  // the largest free block
    r = d.allocate(obtained);
  }
  if (!r.ok()) obtained = 0;
  if (got) *got = obtained;
  return r.ok() ? r.value : 0;
}

uint16_t alloc_paragraphs(dos::Dos& d, uint16_t paras) {
  dos::Result<uint16_t> r = d.allocate(paras);
  return r.ok() ? r.value : 0;
}

int free_paragraphs(dos::Dos& d, uint16_t segment) { return d.free_block(segment).ok() ? 0 : -1; }

uint32_t disk_free_bytes(dos::Dos& d, uint8_t drive) {
  dos::Result<dos::DiskFree> r = d.disk_free(drive);
  if (!r.ok() || r.value.sectors_per_cluster == 0xFFFF) return 0xFFFFFFFFu;
  // Widened before multiplying: 128 sectors of 512 bytes make 65536, which 16 bits cannot hold.
  uint32_t cluster = uint32_t(r.value.sectors_per_cluster) * r.value.bytes_per_sector;
  return mul32_saturating(cluster, r.value.free_clusters);
}

int file_date_time(dos::Dos& d, uint16_t handle, uint16_t* date, uint16_t* time) {
  dos::Result<dos::FileTime> r = d.get_file_time(handle);
  if (!r.ok()) return -1;
  if (date) *date = r.value.date;
  if (time) *time = r.value.time;
  return 0;
}

uint32_t seek_file_method(dos::Dos& d, uint16_t handle, int32_t offset, uint8_t method) {
  dos::Result<uint32_t> r = d.seek(handle, offset, method);
  return r.ok() ? r.value : 0xFFFFFFFFu;
}

int get_file_attributes(dos::Dos& d, std::string_view path) {
  dos::Result<uint16_t> r = d.get_attributes(path);
  // The 16-bit word is widened to int, so even FFFFh comes back as 65535 and cannot be taken for
  // -1.
  return r.ok() ? int(r.value) : -1;
}

int set_file_attributes(dos::Dos& d, std::string_view path, uint16_t attributes) {
  return d.set_attributes(path, attributes).ok() ? 0 : -1;
}

int current_directory(dos::Dos& d, uint8_t drive, std::span<char> buffer) {
  dos::Result<std::string> r = d.getcwd(drive);
  if (!r.ok() || buffer.empty()) return -1;
  // The empty test above keeps size() - 1 from wrapping. A 4-byte buffer takes ABC of ABCDEF, then
  // the NUL.
  size_t n = std::min(r.value.size(), buffer.size() - 1);
  std::copy_n(r.value.begin(), n, buffer.begin());
  buffer[n] = '\0';
  return 0;
}

void disk_reset(dos::Dos& d) { d.disk_reset(); }

}  // namespace vxr::lib
