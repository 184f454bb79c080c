/*
 * Moves whole sectors between a buffer and an image file through one descriptor. open() has to
 * succeed first and sets the sector count that check() holds requests against. transfer() then
 * loops over positioned reads or writes, and read() and write() wrap it so that on_fault can ask
 * for another try.
 */
#include "platform/dos/image_sectors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_types.h"

namespace vxr::dos {

ImageSectors::~ImageSectors() { close(); }

bool ImageSectors::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  writable_ = fd >= 0;
  // Only a refusal of write access falls back to read-only; a missing file fails at once.
  // O_NONBLOCK keeps this second open from waiting on a FIFO with no writer.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  // A device or FIFO is never a disk here: only a plain file of ours.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // A partial last sector is left out: 1300 bytes give 2 sectors.
  uint64_t n = uint64_t(st.st_size) / SECTOR_SIZE;
  sectors_ = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n);
  return true;
}

void ImageSectors::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  sectors_ = 0;
}

SectorStatus ImageSectors::check(uint32_t first, uint32_t count) const {
  if (fd_ < 0) return {CRIT_NOT_READY};
  // Subtracting avoids a 32-bit wrap in first + count. With 2880 sectors, first 2879 and count 2
  // fail because 2 > 1.
  if (first >= sectors_ || count > sectors_ - first) return {CRIT_SECTOR_NOT_FOUND};
  for (uint32_t b : bad_)
    if (b >= first && b - first < count) return {CRIT_CRC};
  return {};
}

SectorStatus ImageSectors::transfer(uint32_t first, uint32_t count, uint8_t* buf, bool write) {
  // Tested before the range, so a read-only image reports write-protect even for a bad sector; a
  // closed one falls through to not ready.
  if (write && fd_ >= 0 && !writable_) return {CRIT_WRITE_PROTECT};
  SectorStatus s = check(first, count);
  if (!s.ok()) return s;
  size_t want = size_t(count) * SECTOR_SIZE, done = 0;
  while (done < want) {
    off_t at = off_t(first) * SECTOR_SIZE + off_t(done);
    ssize_t n = write ? ::pwrite(fd_, buf + done, want - done, at) : ::pread(fd_, buf + done, want - done, at);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes, as when the file has shrunk since open(), must end the loop too, or it would
    // spin.
    if (n <= 0) return {write ? CRIT_WRITE_FAULT : CRIT_READ_FAULT};
    done += size_t(n);
  }
  return {};
}

SectorStatus ImageSectors::read(uint32_t first, uint32_t count, uint8_t* out, bool quiet) {
  // A retry repeats the whole range, for as long as on_fault returns true.
  for (;;) {
    SectorStatus s = transfer(first, count, out, false);
    if (s.ok() || quiet || !on_fault || !on_fault(s.code, first, false)) return s;
  }
}

SectorStatus ImageSectors::write(uint32_t first, uint32_t count, const uint8_t* in, bool quiet) {
  for (;;) {
    // transfer() only reads from the buffer when writing.
    SectorStatus s = transfer(first, count, const_cast<uint8_t*>(in), true);
    if (s.ok() || quiet || !on_fault || !on_fault(s.code, first, true)) return s;
  }
}

}  // namespace vxr::dos
