// Sector I/O on a FAT image file: 512-byte sectors read and written in
// place, with bad sectors a drive may be given to test error paths. Only
// image files a run registered as drives are ever opened here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxr::dos {

inline constexpr uint32_t SECTOR_SIZE = 512;

// The outcome of a transfer: done, or an int 25h/26h error code (the int 24h
// codes: 0 write-protect, 2 not ready, 4 CRC, 8 sector not found ...).
struct SectorStatus {
  static constexpr uint8_t OK = 0xFF;
  uint8_t code = OK;
  bool ok() const { return code == OK; }
};

class ImageSectors {
 public:
  ImageSectors() = default;
  ~ImageSectors();
  ImageSectors(const ImageSectors&) = delete;
  ImageSectors& operator=(const ImageSectors&) = delete;

  // Opens the image read-write when it may be written, else read-only.
  // False when the file cannot be opened or is not a regular file.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  uint32_t sector_count() const { return sectors_; }

  // Sectors that answer with a CRC error, as a worn floppy would.
  void set_bad_sectors(std::vector<uint32_t> bad) { bad_ = std::move(bad); }

  // Told of a failed transfer (the code, its first sector, whether it
  // wrote); true retries it. Absolute reads and writes pass quiet and are
  // never told: they report the code themselves.
  std::function<bool(uint8_t code, uint32_t sector, bool write)> on_fault;

  SectorStatus read(uint32_t first, uint32_t count, uint8_t* out, bool quiet = false);
  SectorStatus write(uint32_t first, uint32_t count, const uint8_t* in, bool quiet = false);

 private:
  SectorStatus check(uint32_t first, uint32_t count) const;
  SectorStatus transfer(uint32_t first, uint32_t count, uint8_t* buf, bool write);
  int fd_ = -1;
  bool writable_ = false;
  uint32_t sectors_ = 0;
  std::vector<uint32_t> bad_;
};

}  // namespace vxr::dos
