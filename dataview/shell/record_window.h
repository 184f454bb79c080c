// The worksheet readers' file window: records of the Lotus and BIFF framing
// (type word, length word, body) read through a buffer of up to 17408 bytes
// over the file, refilled forwards, or re-centred when a read goes back so
// the 4096 bytes after the position stay in memory.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vxr::dataview {

// What the window reads: the worksheet through the host, or bytes in memory.
class SheetFile {
 public:
  virtual ~SheetFile() = default;
  virtual uint32_t size() = 0;
  virtual bool seek(uint32_t position) = 0;                  // true when the file is there
  virtual long read(uint8_t* buffer, uint32_t count) = 0;    // bytes read, -1 on an error
};

class MemoryFile : public SheetFile {
 public:
  explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t size() override { return uint32_t(bytes_.size()); }
  bool seek(uint32_t position) override;
  long read(uint8_t* buffer, uint32_t count) override;

 private:
  std::span<const uint8_t> bytes_;
  uint32_t at_ = 0;
};

inline constexpr uint32_t RECORD_BUFFER = 2084;   // header and the longest body read
inline constexpr uint16_t LONGEST_BODY = 2080;    // longer records are skipped unchecked
inline constexpr uint32_t WINDOW_MOST = 17408;
inline constexpr uint32_t BACK_KEEP = 4096;

// One record as read: its type, length, body (within the caller's buffer)
// and the file position of its header.
struct SheetRecord {
  uint16_t type = 0;
  uint16_t length = 0;
  uint32_t position = 0;
  std::array<uint8_t, RECORD_BUFFER> bytes{};
  const uint8_t* body() const { return bytes.data() + 4; }
  uint16_t word(size_t at) const { return at + 1 < length ? uint16_t(body()[at] | body()[at + 1] << 8) : 0; }
  uint8_t byte(size_t at) const { return at < length ? body()[at] : 0; }
};

enum class ReadFault : uint8_t { NONE, INVALID_DATA, CANNOT_READ };

// A reader's length rule: 0 when a record of this type may be so long,
// else the reader's error number for it.
using LengthCheck = int (*)(const void* reader, uint16_t type, int length);

class RecordWindow {
 public:
  RecordWindow(SheetFile& file, uint16_t end_type) : file_(file), end_type_(end_type) {}

  // Takes the file's size and reads the first window; false when it cannot be read.
  bool start();
  uint32_t file_size() const { return size_; }
  uint32_t position() const { return position_; }
  void set_position(uint32_t p) { position_ = p; }

  // The next record into r: its size (header included), 0 at the end record
  // or the end of the file, -1 when its length fails the check (INVALID_DATA)
  // or the file cannot be read (CANNOT_READ).
  int read(SheetRecord& r, LengthCheck check, const void* reader);
  ReadFault fault() const { return fault_; }
  int error_number() const { return error_; }

 private:
  bool refill(uint32_t p);
  bool holds(uint32_t p, uint32_t n) const { return p >= start_ && p - start_ <= count_ && count_ - (p - start_) >= n; }

  SheetFile& file_;
  uint16_t end_type_;
  std::vector<uint8_t> buffer_;
  uint32_t size_ = 0, start_ = 0, count_ = 0, position_ = 0, previous_ = 0;
  ReadFault fault_ = ReadFault::NONE;
  int error_ = 0;
};

}  // namespace vxr::dataview
