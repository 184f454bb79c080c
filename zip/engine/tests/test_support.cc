/*
 * Builds ZIP archives in memory and drives the engine over them. Members are made from raw
 * content, optionally encrypted, then laid out as local headers with data, a central directory and
 * an end record. A temporary directory turns the bytes into a file, which the driver opens before
 * it can walk entries or extract them. The driver's I/O object passes calls on to the POSIX one,
 * while counting polls, recording volume requests and cutting writes short on demand. Checksums
 * and compressed data come from zlib, so they don't depend on the engine's own decoders.
 */
#include "zip/engine/tests/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "zip/engine/zip_crypt.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip::test {

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint32_t zlib_crc(const Bytes& b) { return uint32_t(crc32(0, b.data(), uInt(b.size()))); }

// Window bits of -15 make zlib leave out its header and trailer, as ZIP method 8 expects.
Bytes zlib_deflate(const Bytes& in, int level, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
  // Sized from the bound so that a single Z_FINISH call can end the stream; any other result
  // throws.
  Bytes out(deflateBound(&z, uLong(in.size())) + 16);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes sample_data(size_t n, unsigned kind, uint32_t seed) {
  static const char* const WORDS[] = {"the ", "archive ", "member ", "of ", "ZIP ", "window ",
                                      "and ", "table ", "deflate ", "\n", "code ", "a ", "bits, "};
  Bytes out;
  out.reserve(n);
  // A xorshift state of zero would stay zero for good; the added 1 keeps seed 0 from starting
  // there.
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  while (out.size() < n) {
    if (kind == 0) {
      const char* w = WORDS[next() % 13];
      out.insert(out.end(), w, w + std::strlen(w));
    } else {
      uint32_t r = next();
      // A quarter of the draws give a run, the rest one byte. Since r is a multiple of 4 here,
      // runs are 1, 5, 9 and so on up to 37 long: r = 0x1204 (4612) gives 13 copies of 0x12.
      if (r % 4 == 0) {
        size_t run = 1 + r % 40;
        out.insert(out.end(), run, uint8_t(r >> 8));
      } else {
        out.push_back(uint8_t(r >> 16));
      }
    }
  }
  // The last word or run may overshoot n, so the surplus is cut off.
  out.resize(n);
  return out;
}

FixtureMember stored(const std::string& name, const Bytes& content) {
  FixtureMember m;
  m.name = name;
  m.method = 0;
  m.data = content;
  m.crc = zlib_crc(content);
  m.uncompressed = uint32_t(content.size());
  m.version_needed = 10;
  return m;
}

// Starts from the stored form so that the CRC and uncompressed size still describe the plain
// content; only the archived bytes are replaced.
FixtureMember deflated(const std::string& name, const Bytes& content, int level) {
  FixtureMember m = stored(name, content);
  m.method = 8;
  m.data = zlib_deflate(content, level);
  m.version_needed = 20;
  return m;
}

// Call this after the CRC, time and descriptor flag are final, since the check byte is taken from
// them. The data grows by the 12-byte header, which the compressed size must include; build() gets
// that by measuring the data.
void encrypt(FixtureMember& m, const std::string& password, uint8_t seed) {
  ZipKeys k;
  k.init(password.c_str());
  Bytes out;
  for (unsigned i = 0; i < 11; ++i) out.push_back(k.encrypt(uint8_t(seed + 31 * i)));
  uint8_t check = (m.flags & FLAG_DATA_DESCRIPTOR) ? uint8_t(m.time >> 8) : uint8_t(m.crc >> 24);
  out.push_back(k.encrypt(check));
  // The keys carry on from the header without a restart, so header, check byte and data have to be
  // encrypted in this order.
  for (uint8_t b : m.data) out.push_back(k.encrypt(b));
  m.data = out;
  m.flags |= FLAG_ENCRYPTED;
}

namespace {
// Low byte first whatever the host's byte order: 0x0403 becomes 03 04.
void add16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void add32(Bytes& b, uint32_t v) {
  add16(b, uint16_t(v));
  add16(b, uint16_t(v >> 16));
}
void add(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void add(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
}  // namespace

Bytes FixtureArchive::build() const {
  Bytes out = prefix;
  std::vector<uint32_t> offsets;
  // With a 100-byte prefix, the first member's offset is 100 normally, but 0 when offsets leave
  // the prefix out.
  const uint32_t base = offsets_leave_out_prefix ? uint32_t(prefix.size()) : 0;
  for (const auto& m : members) {
    if (m.shares_member) {
      // Only an earlier member can be shared: at() throws for an index not yet recorded. Pushing
      // an offset here too keeps the list in step with the members.
      offsets.push_back(offsets.at(*m.shares_member));
      continue;
    }
    // Taken before the junk is added, so a member with junk has an offset that points at the junk
    // and not at its header.
    offsets.push_back(uint32_t(out.size()) - base);
    add(out, m.junk_before_local);
    const bool dd = m.flags & FLAG_DATA_DESCRIPTOR;
    add(out, Bytes{'P', 'K', 3, 4});
    add16(out, m.version_needed);
    add16(out, m.flags);
    add16(out, m.local_method.value_or(m.method));
    add16(out, m.local_time.value_or(m.time));
    add16(out, m.date);
    // With a data descriptor the CRC and both sizes are zero here and follow the data instead. An
    // explicit local CRC wins in either case.
    add32(out, m.local_crc.value_or(dd ? 0 : m.crc));
    add32(out, dd ? 0 : uint32_t(m.data.size()));
    add32(out, dd ? 0 : m.uncompressed);
    add16(out, uint16_t(m.name.size()));
    add16(out, uint16_t(m.local_extra.size()));
    add(out, m.name);
    add(out, m.local_extra);
    add(out, m.data);
    if (dd) {
      add(out, Bytes{'P', 'K', 7, 8});
      add32(out, m.crc);
      add32(out, uint32_t(m.data.size()));
      add32(out, m.uncompressed);
    }
  }
  const uint32_t dir_offset = uint32_t(out.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    add(out, Bytes{'P', 'K', 1, 2});
    add16(out, m.version_made);
    add16(out, m.version_needed);
    add16(out, m.flags);
    add16(out, m.method);
    add16(out, m.time);
    add16(out, m.date);
    add32(out, m.crc);
    add32(out, m.central_compressed.value_or(uint32_t(m.data.size())));
    add32(out, m.uncompressed);
    add16(out, uint16_t(m.name.size()));
    add16(out, uint16_t(m.central_extra.size()));
    add16(out, 0);
    add16(out, m.disk);
    add16(out, 0);
    add32(out, 0);
    add32(out, offsets[i]);
    add(out, m.name);
    add(out, m.central_extra);
    add(out, between_entries);
  }
  // Garbage between entries counts towards the directory size, though no entry's own lengths cover
  // it.
  const uint32_t dir_size = uint32_t(out.size()) - dir_offset;
  add(out, Bytes{'P', 'K', 5, 6});
  add16(out, 0);
  add16(out, 0);
  add16(out, uint16_t(members.size()));
  add16(out, uint16_t(members.size()));
  add32(out, dir_size);
  add32(out, dir_offset - base);
  add16(out, uint16_t(comment.size()));
  add(out, comment);
  return out;
}

// Uses the stored directory offset as it is and expects entries back to back, so it suits archives
// whose offsets count the prefix and that have no garbage between entries.
std::vector<Bytes> full_central_entries(const Bytes& a) {
  std::vector<Bytes> out;
  if (a.size() < 22) return out;
  // The search runs backwards from the last place a 22-byte end record fits, which skips over an
  // archive comment.
  size_t end = a.size() - 22;
  while (end > 0 && !(a[end] == 'P' && a[end + 1] == 'K' && a[end + 2] == 5 && a[end + 3] == 6)) --end;
  size_t p = get32(&a[end + END_DIRECTORY_OFFSET]);
  unsigned n = get16(&a[end + END_TOTAL_ENTRIES]);
  for (unsigned i = 0; i < n && p + CEN_FIXED_SIZE <= a.size(); ++i) {
    size_t len = CEN_FIXED_SIZE + get16(&a[p + CEN_NAME_LENGTH]) + get16(&a[p + CEN_EXTRA_LENGTH]) +
                 get16(&a[p + CEN_COMMENT_LENGTH]);
    out.emplace_back(a.begin() + long(p), a.begin() + long(p + len));
    p += len;
  }
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zipeng-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  // Copied only now because mkdtemp writes the final name over the X's in place.
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const Bytes& content) const {
  std::string p = path_ + "/" + name;
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) throw std::runtime_error("fopen " + p);
  if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return p;
}

bool TestIo::escape_pressed() {
  ++polls;
  // The key stays down once reached: with 3, polls one and two return false and each later one
  // true. A negative value means no Esc.
  return esc_at_poll >= 0 && polls >= esc_at_poll;
}

int32_t TestIo::write(uint16_t handle, const uint8_t* buffer, uint32_t n) {
  if (write_budget < 0) return PosixZipIo::write(handle, buffer, n);
  // With a budget of 10, two writes of 8 bytes pass on 8 and then 2, and later ones 0. A negative
  // budget means no limit.
  uint32_t take = write_budget < int64_t(n) ? uint32_t(write_budget) : n;
  int32_t r = PosixZipIo::write(handle, buffer, take);
  if (r > 0) write_budget -= r;
  return r;
}

uint16_t TestIo::request_volume_disk(uint16_t disk, uint16_t* handle) {
  volume_requests.push_back(disk);
  return PosixZipIo::request_volume_disk(disk, handle);
}

// Hands out pointers into the caller's vector, which must outlive the source unchanged. Ten bytes
// in pieces of 4 come as 4, 4 and 2, then false. The piece size must be above 0 or the position
// would not move.
bool MemorySource::next_piece(const uint8_t*& begin, const uint8_t*& end) {
  if (pos_ >= data_.size()) return false;
  size_t n = std::min(piece_, data_.size() - pos_);
  begin = data_.data() + pos_;
  end = begin + n;
  pos_ += n;
  return true;
}

void VectorSink::put(const uint8_t* data, size_t n) {
  // Bytes past the limit are dropped silently: limit 10 with 8 held takes 2 of 5.
  if (out.size() + n > limit) n = limit > out.size() ? limit - out.size() : 0;
  out.insert(out.end(), data, data + n);
}

EngineRun::~EngineRun() {
  // The descriptor only tells whether an archive was opened; the handle closed is the one the I/O
  // object currently holds.
  if (fd >= 0) io.close(io.volume_handle());
}

uint16_t EngineRun::open(const std::string& path) {
  fd = io.open_read(path.c_str());
  if (fd < 0) throw std::runtime_error("open " + path);
  // The disk number is known only once the end record has been read, so 0 is given first and the
  // real number set below.
  io.set_volumes(path, uint16_t(fd), 0);
  ZipArgs a;
  a.handle = uint16_t(fd);
  command(ZIP_CMD_SET_HANDLE, a);
  a.number = uint32_t(io.file_length(uint16_t(fd)));
  command(ZIP_CMD_SET_LENGTH, a);
  if (command(ZIP_CMD_ALLOC, a) != 0) throw std::runtime_error("alloc");
  a.pointer = end_record;
  uint16_t st = command(ZIP_CMD_READ_END_RECORD, a);
  if (st == 0) io.set_volumes(path, uint16_t(fd), get16(end_record + END_THIS_DISK));
  return st;
}

uint16_t EngineRun::walk(std::vector<Bytes>* entries, uint16_t buffer_size) {
  Bytes buf(buffer_size);
  for (uint16_t cmd = ZIP_CMD_FIRST_ENTRY;; cmd = ZIP_CMD_NEXT_ENTRY) {
    ZipArgs a;
    a.pointer = buf.data();
    a.length = buffer_size;
    uint16_t st = command(cmd, a);
    if (st == ZIP_CANCELLED) return 0;
    if (st) return st;
    // Keeps the fixed part and the name but not the extra field. Entries gathered before a failing
    // status stay in the vector.
    entries->emplace_back(buf.begin(), buf.begin() + CEN_FIXED_SIZE + get16(&buf[CEN_NAME_LENGTH]));
  }
}

// The entry is taken by value, so the engine gets a writable buffer that isn't the caller's.
uint16_t EngineRun::extract(Bytes entry, Bytes* out, const std::string& password) {
  ZipArgs p;
  p.pointer = reinterpret_cast<uint8_t*>(const_cast<char*>(password.c_str()));
  command(ZIP_CMD_SET_PASSWORD, p);
  int mfd = memfd_create("zipeng-out", MFD_CLOEXEC);
  if (mfd < 0) throw std::runtime_error("memfd_create");
  ZipArgs a;
  a.pointer = entry.data();
  a.handle = uint16_t(mfd);
  uint16_t st = command(ZIP_CMD_EXTRACT, a);
  // Output is read back whatever the status, so a test can see what a failed extraction had
  // already written. pread takes its own offset, so the seek to the end does no harm.
  off_t size = lseek(mfd, 0, SEEK_END);
  out->assign(size_t(size), 0);
  if (size > 0 && pread(mfd, out->data(), size_t(size), 0) != size) throw std::runtime_error("pread");
  ::close(mfd);
  return st;
}

}  // namespace vxr::zip::test
