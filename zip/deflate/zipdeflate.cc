// zipdeflate: compresses one file into a raw Deflate stream at one of the
// four levels, optionally printing every token and block. A developer tool
// for tests and benchmarks.
//
//   zipdeflate [-l normal|maximum|fast|superfast] [--text|--binary]
//              [--trace FILE] INPUT OUTPUT
//
// Without --text or --binary the archive writer's text check decides, on the
// first 63488 bytes (its largest I/O buffer).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tools/tool_usage.h"
#include "zip/deflate/deflate.h"
#include "zip/deflate/text_check.h"

using namespace vxr::deflate;

namespace {

// Negative, so that they cannot be taken for a byte count or for success. main() tells them apart
// in the result's status to choose its message.
constexpr int READ_FAILED = -2, WRITE_FAILED = -3;

class FileInput : public DeflateInput {
 public:
  explicit FileInput(int fd) : fd_(fd) {}
  // Keeps reading until n bytes are in or the file ends, so a short count means the end and 0
  // means nothing was left. An error drops what this call had already read and returns only the
  // code.
  long read(uint8_t* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::read(fd_, buf + done, n - done);
      // A signal may interrupt the call before any byte moves; that is no error, so it is tried
      // again.
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return READ_FAILED;
      if (r == 0) break;
      done += size_t(r);
    }
    return long(done);
  }

 private:
  int fd_;
};

class FileSink : public DeflateSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  // The system may take only part of the data, so the loop goes on from where it stopped. Asked
  // for 100 bytes and given 60, it writes the other 40 next.
  int write(const uint8_t* p, size_t n) override {
    while (n) {
      ssize_t r = ::write(fd_, p, n);
      if (r < 0 && errno == EINTR) continue;
      // A result of 0 is a failure as well, since retrying without progress could loop forever.
      if (r <= 0) return WRITE_FAILED;
      p += r;
      n -= size_t(r);
    }
    return 0;
  }

 private:
  int fd_;
};

// Indexed by the numeric value of the block type, so the order must follow that enum.
const char* TYPE_NAMES[] = {"stored", "fixed", "dynamic"};

// Writes one record per event, told apart by its first letter: M for a match, L for a literal, S
// for a sub-block and B for a block. A match of length 5 at position 100 and distance 20 gives "M
// 100 5 20".
class PrintTrace : public DeflateTrace {
 public:
  explicit PrintTrace(FILE* f) : f_(f) {}
  void token(uint64_t pos, unsigned len, unsigned dist) override {
    if (len) std::fprintf(f_, "M %llu %u %u\n", (unsigned long long)pos, len, dist);
    else std::fprintf(f_, "L %llu\n", (unsigned long long)pos);
  }
  void sub_block(uint32_t literals, uint32_t matched, uint32_t bytes) override {
    std::fprintf(f_, "S literals=%u matched=%u bytes=%u\n", literals, matched, bytes);
  }
  void block(const BlockInfo& b) override {
    std::fprintf(f_, "B %s%s%s subs=%u literals=%u matched=%u matches=%u estimate=%u limit3=%u bits=%llu-%llu",
                 TYPE_NAMES[unsigned(b.type)], b.final ? " final" : "", b.early_split ? " split" : "",
                 b.sub_blocks, b.literals, b.matched, b.matches, b.estimate, b.three_byte_limit,
                 (unsigned long long)b.bit_start, (unsigned long long)b.bit_end);
    // Only dynamic blocks carry their own code lengths. They go on indented lines below the B
    // record, and the newline after this branch ends the record in either case.
    if (b.type == BlockType::DYNAMIC) {
      std::fprintf(f_, " hlit=%u hdist=%u hclen=%u\n  lit", b.hlit, b.hdist, b.hclen);
      for (unsigned i = 0; i < b.hlit; ++i) std::fprintf(f_, " %u", b.lit_lengths[i]);
      std::fprintf(f_, "\n  dist");
      for (unsigned i = 0; i < b.hdist; ++i) std::fprintf(f_, " %u", b.dist_lengths[i]);
      std::fprintf(f_, "\n  cl");
      // Deflate's code length alphabet has 19 symbols; all are printed, whatever hclen says.
      for (unsigned i = 0; i < 19; ++i) std::fprintf(f_, " %u", b.cl_lengths[i]);
    }
    std::fprintf(f_, "\n");
  }

 private:
  FILE* f_;
};

// Names must match exactly; level is left as it was when none does.
bool parse_level(const std::string& s, DeflateLevel& level) {
  struct Name { const char* name; DeflateLevel level; } names[] = {
      {"normal", DeflateLevel::NORMAL}, {"maximum", DeflateLevel::MAXIMUM},
      {"fast", DeflateLevel::FAST}, {"superfast", DeflateLevel::SUPER_FAST}};
  for (const auto& n : names)
    if (s == n.name) {
      level = n.level;
      return true;
    }
  return false;
}

constexpr char USAGE[] =
    "usage: zipdeflate [-l normal|maximum|fast|superfast] [--text|--binary] [--trace FILE] INPUT OUTPUT\n"
    "  compresses INPUT into a raw Deflate stream in OUTPUT\n";

int usage() { return vxr::tools::usage_error(USAGE); }

}  // namespace

// The order protects the files: the command line is settled first, then the input is checked, and
// the output is cut only once it is known to be another file. Bad usage returns what usage()
// gives, later failures return 1, and a failed compression also removes the output.
int main(int argc, char** argv) {
  DeflateLevel level = DeflateLevel::NORMAL;
  // -1 means neither option was given, and the text check decides. If both are given, the last one
  // wins.
  int text = -1;
  const char* trace_path = nullptr;
  std::vector<const char*> files;
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-l" && i + 1 < argc) {
      if (!parse_level(argv[++i], level)) return usage();
    } else if (a == "--text") {
      text = 1;
    } else if (a == "--binary") {
      text = 0;
    } else if (a == "--trace" && i + 1 < argc) {
      trace_path = argv[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      // Also reached by -l or --trace as the last argument, since their value is missing. A lone
      // "-" passes as a file name.
      return usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.size() != 2) return usage();

  int in = ::open(files[0], O_RDONLY);
  if (in < 0) {
    std::fprintf(stderr, "zipdeflate: cannot open %s: %s\n", files[0], std::strerror(errno));
    return 1;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "zipdeflate: %s is not a regular file\n", files[0]);
    return 1;
  }
  if (text < 0) {
    std::vector<uint8_t> first(63488);
    // pread leaves the file offset at 0, so FileInput still starts at the first byte. A failed
    // read is passed on as 0 bytes, which the check calls text.
    ssize_t n = pread(in, first.data(), first.size(), 0);
    text = is_text_buffer(first.data(), n > 0 ? size_t(n) : 0) ? 1 : 0;
  }
  // Opened before it is cut, so that the input named twice (or by another
  // link) is refused while it is still whole.
  int out = ::open(files[1], O_WRONLY | O_CREAT, 0644);
  if (out < 0) {
    std::fprintf(stderr, "zipdeflate: cannot create %s: %s\n", files[1], std::strerror(errno));
    return 1;
  }
  struct stat ost;
  // Device and inode identify a file whatever path or hard link led to it, which comparing the
  // names would not.
  if (fstat(out, &ost) != 0 || (ost.st_dev == st.st_dev && ost.st_ino == st.st_ino)) {
    std::fprintf(stderr, "zipdeflate: %s and %s are the same file\n", files[0], files[1]);
    return 1;
  }
  // Needed because open() was not asked to truncate. Outputs that are not regular files, such as a
  // terminal, have no old content to cut and would make ftruncate fail.
  if (S_ISREG(ost.st_mode) && ftruncate(out, 0) != 0) {
    std::fprintf(stderr, "zipdeflate: cannot create %s: %s\n", files[1], std::strerror(errno));
    return 1;
  }
  FILE* tf = nullptr;
  if (trace_path) {
    tf = std::strcmp(trace_path, "-") == 0 ? stdout : std::fopen(trace_path, "w");
    if (!tf) {
      std::fprintf(stderr, "zipdeflate: cannot create %s\n", trace_path);
      return 1;
    }
  }
  auto d = Deflater::create();
  if (!d) {
    std::fprintf(stderr, "zipdeflate: out of memory\n");
    return 1;
  }
  FileInput input(in);
  FileSink sink(out);
  // Built even without a trace file; it is handed to the compressor only when tf is set, so a null
  // FILE is not printed to.
  PrintTrace pt(tf);
  DeflateResult r = d->deflate_file(level, uint64_t(st.st_size), text != 0, input, sink, tf ? &pt : nullptr);
  if (tf && tf != stdout) std::fclose(tf);
  // A file that grew or shrank while it was read gives a stream of other bytes.
  struct stat after;
  // A shrunken file shows up in the consumed count. One that grew from 1000 to 1200 bytes may
  // still show 1000 consumed, and then the second fstat finds it. After a failed run this is
  // skipped, so the read or write error keeps its own message.
  const bool changed = r.status == 0 && (r.consumed != uint64_t(st.st_size) || fstat(in, &after) != 0 ||
                                         after.st_size != st.st_size);
  // close() is checked because some file systems report a failed write only then; it ends up as
  // "write error".
  if (r.status || changed || ::close(out) != 0) {
    std::fprintf(stderr, "zipdeflate: %s\n",
                 changed ? "input changed size while it was read"
                 : r.status == READ_FAILED ? "read error" : "write error");
    ::unlink(files[1]);
    return 1;
  }
  // Goes to stderr, so it does not mix with a trace printed to stdout.
  std::fprintf(stderr, "%s: %llu -> %llu (%s)\n", files[0], (unsigned long long)r.consumed,
               (unsigned long long)r.compressed, text ? "text" : "binary");
  return 0;
}
