// Fixtures for the engine's tests: archives built byte by byte, a test I/O
// with an Esc key and a full disk on demand, and a driver that runs the
// engine's commands over a file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/engine/zip_engine.h"
#include "zip/engine/zip_io_posix.h"

namespace vxr::zip::test {

using Bytes = std::vector<uint8_t>;

Bytes to_bytes(const std::string& s);
uint32_t zlib_crc(const Bytes& b);
// Raw Deflate by zlib (no header), at a level and strategy.
Bytes zlib_deflate(const Bytes& in, int level = 6, int strategy = 0);
// Deterministic sample data: text-like (0) or mixed binary (1).
Bytes sample_data(size_t n, unsigned kind, uint32_t seed = 1);

struct FixtureMember {
  std::string name;
  uint16_t method = 0;
  Bytes data;                 // the bytes stored in the archive
  uint32_t crc = 0;
  uint32_t uncompressed = 0;
  uint16_t flags = 0;
  uint16_t version_needed = 20;
  uint16_t version_made = 20;  // high byte: the system (0 DOS, 3 Unix)
  uint16_t time = 0x6B8A, date = 0x5A21;
  uint16_t disk = 0;
  Bytes local_extra, central_extra;
  // Local header fields that differ from the directory's.
  std::optional<uint32_t> local_crc;
  std::optional<uint16_t> local_method;
  std::optional<uint16_t> local_time;
  Bytes junk_before_local;    // bytes between the offset and the local header
  // A directory entry only, pointing at another member's local header.
  std::optional<uint32_t> shares_member;
  // Compressed size as the directory states it.
  std::optional<uint32_t> central_compressed;
};

FixtureMember stored(const std::string& name, const Bytes& content);
FixtureMember deflated(const std::string& name, const Bytes& content, int level = 6);
// Encrypts a member's stored bytes with the traditional encryption (check
// byte: the CRC's high byte, or the time's with a data descriptor).
void encrypt(FixtureMember& m, const std::string& password, uint8_t seed = 7);

struct FixtureArchive {
  std::vector<FixtureMember> members;
  Bytes prefix;                  // before the first member
  Bytes comment;
  Bytes between_entries;         // garbage after each central entry
  bool offsets_leave_out_prefix = false;  // a self-extractor not adjusted for its program
  Bytes build() const;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const Bytes& content) const;

 private:
  std::string path_;
};

// Esc arrives at the n-th poll; writes stop short after a byte budget; the
// volumes asked for are recorded.
class TestIo : public PosixZipIo {
 public:
  int esc_at_poll = -1;
  int polls = 0;
  int64_t write_budget = -1;
  std::vector<uint16_t> volume_requests;
  bool escape_pressed() override;
  int32_t write(uint16_t handle, const uint8_t* buffer, uint32_t n) override;
  uint16_t request_volume_disk(uint16_t disk, uint16_t* handle) override;
};

// Compressed bytes in pieces of a fixed size, and decoded bytes into a vector.
class MemorySource : public ByteSource {
 public:
  MemorySource(const Bytes& b, size_t piece) : data_(b), piece_(piece) {}
  bool next_piece(const uint8_t*& begin, const uint8_t*& end) override;

 private:
  const Bytes& data_;
  size_t piece_;
  size_t pos_ = 0;
};

class VectorSink : public ByteSink {
 public:
  Bytes out;
  size_t limit = SIZE_MAX;  // stop growing past this (a runaway decoder)
  void put(const uint8_t* data, size_t n) override;
};

// Runs the engine's commands over one archive file.
struct EngineRun {
  TestIo io;
  ZipEngine engine{io};
  int fd = -1;
  uint8_t end_record[END_RECORD_RESULT] = {};

  ~EngineRun();
  // Commands 0, 1 and 2 (and 5); the status of command 2.
  uint16_t open(const std::string& path);
  // Commands 3 and 4 until FFFFh; the failing status, or 0.
  uint16_t walk(std::vector<Bytes>* entries, uint16_t buffer_size = 347);
  // Command 8 into a memory file; the output in *out.
  uint16_t extract(Bytes entry, Bytes* out, const std::string& password = "");
  uint16_t command(uint16_t cmd, ZipArgs& a) { return zip_interface(engine, cmd, a); }
};

// The central directory entries of an archive, whole (with extra field),
// parsed independently of the engine.
std::vector<Bytes> full_central_entries(const Bytes& archive);

}  // namespace vxr::zip::test
