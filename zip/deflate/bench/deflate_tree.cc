// deflate_tree LEVEL DIR...: compresses every regular file under the
// directories the way the compressor does (63488-byte buffered reads with
// CRC-32, the text check on the first buffer, a member stored when Deflate
// does not shrink it) and prints the totals and the time taken. The
// benchmark script times it beside zip on the same files.
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zip/deflate/deflate.h"
#include "zip/deflate/text_check.h"

using namespace vxr::deflate;

namespace {

constexpr size_t IO_BUFFER = 63488;

// Slice-by-8 CRC-32, as fast as a plain table-driven one gets.
struct Crc32 {
  std::array<std::array<uint32_t, 256>, 8> t{};
  Crc32() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
      for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  uint32_t update(uint32_t crc, const uint8_t* p, size_t n) const {
    crc = ~crc;
    while (n >= 8) {
      uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + 4, 4);
      a ^= crc;
      crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
            t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
      p += 8;
      n -= 8;
    }
    while (n--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
  }
};
const Crc32 CRC;

class BufferedFile : public DeflateInput {
 public:
  explicit BufferedFile(int fd) : fd_(fd), buf_(IO_BUFFER) {}
  // The first buffer, read before compressing so the text check can look at it.
  size_t prime() {
    refill();
    return len_;
  }
  const uint8_t* data() const { return buf_.data(); }
  long read(uint8_t* out, size_t n) override {
    size_t done = 0;
    while (done < n) {
      if (pos_ == len_ && !refill()) break;
      size_t k = std::min(n - done, len_ - pos_);
      std::memcpy(out + done, buf_.data() + pos_, k);
      pos_ += k;
      done += k;
    }
    return eof_error_ ? -1 : long(done);
  }
  uint32_t crc = 0;

 private:
  bool refill() {
    ssize_t r = ::read(fd_, buf_.data(), buf_.size());
    if (r < 0) eof_error_ = true;
    len_ = r > 0 ? size_t(r) : 0;
    pos_ = 0;
    if (len_) crc = CRC.update(crc, buf_.data(), len_);
    return len_ > 0;
  }
  int fd_;
  std::vector<uint8_t> buf_;
  size_t len_ = 0, pos_ = 0;
  bool eof_error_ = false;
};

class CountingSink : public DeflateSink {
 public:
  int write(const uint8_t*, size_t n) override {
    bytes += n;
    return 0;
  }
  uint64_t bytes = 0;
};

std::vector<std::string> g_files;

int collect(const char* path, const struct stat* st, int type, FTW*) {
  if (type == FTW_F && S_ISREG(st->st_mode)) g_files.push_back(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: deflate_tree normal|maximum|fast|superfast DIR...\n");
    return 2;
  }
  std::string l = argv[1];
  DeflateLevel level = l == "maximum" ? DeflateLevel::MAXIMUM
                       : l == "fast" ? DeflateLevel::FAST
                       : l == "superfast" ? DeflateLevel::SUPER_FAST
                                          : DeflateLevel::NORMAL;
  for (int i = 2; i < argc; ++i) nftw(argv[i], collect, 32, FTW_PHYS);
  std::sort(g_files.begin(), g_files.end());

  auto d = Deflater::create();
  uint64_t in_total = 0, out_total = 0, stored = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& f : g_files) {
    int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat st;
    fstat(fd, &st);
    BufferedFile in(fd);
    size_t first = in.prime();
    bool text = is_text_buffer(in.data(), first);
    CountingSink sink;
    DeflateResult r = d->deflate_file(level, uint64_t(st.st_size), text, in, sink);
    ::close(fd);
    if (r.status) {
      std::fprintf(stderr, "%s: read error\n", f.c_str());
      continue;
    }
    in_total += r.consumed;
    if (r.compressed < r.consumed) {
      out_total += r.compressed;
    } else {
      out_total += r.consumed;  // stored: the archive writer reads it again
      ++stored;
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("files %zu stored %llu in %llu out %llu seconds %.3f maxrss_kb %ld\n", g_files.size(),
              (unsigned long long)stored, (unsigned long long)in_total, (unsigned long long)out_total, secs,
              ru.ru_maxrss);
  return 0;
}
