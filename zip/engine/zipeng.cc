// zipeng: runs the ZIP engine's commands from the command line, for tests and
// benchmarks (not a deliverable).
//
//   zipeng [-P password] list ARCHIVE
//   zipeng [-P password] test ARCHIVE
//   zipeng [-P password] extract ARCHIVE OUTDIR
//
// list prints one line per directory entry:
//   offset method crc compressed uncompressed disk flags status name
// where status is "ok" or "refused" (a name that would leave the target).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/tools/tool_usage.h"
#include "zip/engine/safe_extract.h"
#include "zip/engine/zip_engine.h"
#include "zip/engine/zip_io_posix.h"
#include "zip/engine/zip_layout.h"

using namespace vxr::zip;

namespace {

constexpr uint32_t ENTRY_BUFFER_SIZE = CEN_FIXED_SIZE + 0x10000 + 1;

constexpr char USAGE[] =
    "usage: zipeng [-P password] list ARCHIVE\n"
    "       zipeng [-P password] test ARCHIVE\n"
    "       zipeng [-P password] extract ARCHIVE OUTDIR\n";

void usage() { vxr::tools::usage_error(USAGE); }

void report(const char* what, uint16_t status) {
  const char* text = zip_message_text(status);
  if (status == ZIP_CANCELLED) text = "cancelled";
  std::fprintf(stderr, "zipeng: %s: %s (%u)\n", what, text ? text : "?", unsigned(status));
}

uint16_t run(ZipEngine& e, uint16_t cmd, ZipArgs& a) { return zip_interface(e, cmd, a); }

// A directory entry as commands 3 and 4 give it, and its Unicode path.
struct Entry {
  std::vector<uint8_t> bytes;
  std::string unicode_name;
  const uint8_t* data() const { return bytes.data(); }
};

struct Archive {
  PosixZipIo io;
  ZipEngine engine{io};
  const char* path = nullptr;
  uint8_t end_record[END_RECORD_RESULT] = {};
  int32_t handle = -1;

  ~Archive() {
    if (handle >= 0) io.close(io.volume_handle());
  }

  // Commands 0, 1, 5 and 2.
  bool open(const char* p) {
    path = p;
    handle = io.open_read(path);
    if (handle < 0) {
      std::fprintf(stderr, "zipeng: %s: %s\n", path, zip_message_text(ZIP_MSG_CANNOT_OPEN_ZIP));
      return false;
    }
    io.set_volumes(path, uint16_t(handle), 0);
    int64_t length = io.file_length(uint16_t(handle));
    if (length < 0 || length > int64_t(UINT32_MAX)) {
      std::fprintf(stderr, "zipeng: %s: %s\n", path, zip_message_text(ZIP_MSG_NOT_VALID_ZIP));
      return false;
    }
    ZipArgs a;
    a.handle = uint16_t(handle);
    run(engine, ZIP_CMD_SET_HANDLE, a);
    a.number = uint32_t(length);
    run(engine, ZIP_CMD_SET_LENGTH, a);
    uint16_t st = run(engine, ZIP_CMD_ALLOC, a);
    if (st) return report("memory", st), false;
    a.pointer = end_record;
    st = run(engine, ZIP_CMD_READ_END_RECORD, a);
    if (st) return report(path, st), false;
    io.set_volumes(path, uint16_t(handle), get16(end_record + END_THIS_DISK));
    return true;
  }

  // Commands 3 and 4 until the end of the directory. The whole walk comes
  // first, so that members whose data overlap are refused before anything
  // is written; then an ordinary archive is walked again entry by entry, so
  // that memory does not grow with the archive. On a spanned set extraction
  // moves between volumes, so the entries of the first walk are kept.
  template <typename Fn>
  bool for_each_entry(Fn fn) {
    const bool spanned = get16(end_record + END_THIS_DISK) != 0;
    std::vector<Entry> kept;
    if (!walk([&](Entry& entry) {
          if (spanned) kept.push_back(std::move(entry));
        }))
      return false;
    if (uint16_t st = zip_check_member_spans(engine)) return report(path, st), false;
    if (spanned) {
      for (const auto& entry : kept) fn(entry);
      return true;
    }
    return walk([&](Entry& entry) { fn(entry); });
  }

  template <typename Fn>
  bool walk(Fn fn) {
    std::vector<uint8_t> buffer(ENTRY_BUFFER_SIZE);
    for (uint16_t cmd = ZIP_CMD_FIRST_ENTRY;; cmd = ZIP_CMD_NEXT_ENTRY) {
      ZipArgs w;
      w.pointer = buffer.data();
      w.length = uint16_t(buffer.size() > 0xFFFF ? 0xFFFF : buffer.size());
      uint16_t st = run(engine, cmd, w);
      if (st == ZIP_CANCELLED && engine.entries_remaining == 0) break;
      if (st) return report(path, st), false;
      Entry entry{{buffer.begin(), buffer.begin() + CEN_FIXED_SIZE + get16(&buffer[CEN_NAME_LENGTH])},
                  engine.unicode_name};
      fn(entry);
    }
    return true;
  }
};

std::string entry_name(const Entry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.data() + CEN_FIXED_SIZE),
                     get16(entry.data() + CEN_NAME_LENGTH));
}

bool refused(const Entry& entry) {
  return member_name_refused(entry.data() + CEN_FIXED_SIZE, get16(entry.data() + CEN_NAME_LENGTH));
}

int cmd_list(Archive& ar) {
  std::printf("# entries %u directory-offset %u this-disk %u directory-disk %u\n",
              unsigned(get16(ar.end_record + END_TOTAL_ENTRIES)),
              unsigned(get32(ar.end_record + END_DIRECTORY_OFFSET)),
              unsigned(get16(ar.end_record + END_THIS_DISK)),
              unsigned(get16(ar.end_record + END_DIRECTORY_DISK)));
  bool ok = ar.walk([&](const Entry& en) {
    const uint8_t* p = en.data();
    std::printf("%u %u %08x %u %u %u %04x %s %s\n", unsigned(get32(p + CEN_LOCAL_OFFSET)),
                unsigned(get16(p + CEN_METHOD)), unsigned(get32(p + CEN_CRC)),
                unsigned(get32(p + CEN_COMPRESSED)), unsigned(get32(p + CEN_UNCOMPRESSED)),
                unsigned(get16(p + CEN_DISK_START)), unsigned(get16(p + CEN_FLAGS)),
                refused(en) ? "refused" : "ok", entry_name(en).c_str());
  });
  return ok ? 0 : 2;
}

// Command 8 into an open handle; the entry is a copy, since command 8 may change it.
uint16_t extract_to(Archive& ar, const Entry& entry, int fd) {
  std::vector<uint8_t> copy = entry.bytes;
  ZipArgs a;
  a.pointer = copy.data();
  a.handle = uint16_t(fd);
  return run(ar.engine, ZIP_CMD_EXTRACT, a);
}

int cmd_test(Archive& ar) {
  int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return 2;
  unsigned failed = 0, total = 0;
  bool ok = ar.for_each_entry([&](const Entry& en) {
    ++total;
    uint16_t st = extract_to(ar, en, null_fd);
    if (st) {
      ++failed;
      report(entry_name(en).c_str(), st);
    }
  });
  ::close(null_fd);
  if (failed) std::fprintf(stderr, "zipeng: %u of %u members failed\n", failed, total);
  return !ok ? 2 : failed ? 1 : 0;
}

int cmd_extract(Archive& ar, const char* out) {
  SafeExtractor x(ar.engine);
  if (uint16_t st = x.open_destination(out)) {
    std::fprintf(stderr, "zipeng: %s: %s\n", out, zip_message_text(st));
    return 2;
  }
  unsigned failed = 0;
  bool ok = ar.for_each_entry([&](const Entry& en) {
    if (uint16_t st = x.extract(en.data(), en.unicode_name)) {
      ++failed;
      report(entry_name(en).c_str(), st);
    }
  });
  return !ok ? 2 : failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  if (vxr::tools::asked_for_help(argc, argv, USAGE)) return 0;
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "-P") == 0) {
    password = argv[i + 1];
    wipe_bytes(argv[i + 1], std::strlen(argv[i + 1]));
    i += 2;
  }
  if (argc - i < 2) return usage(), 2;
  const std::string cmd = argv[i];
  const char* path = argv[i + 1];
  if ((cmd == "extract") != (argc - i == 3) || argc - i > 3) return usage(), 2;

  Archive ar;
  if (!ar.open(path)) return 2;
  ZipArgs pw;
  pw.pointer = reinterpret_cast<uint8_t*>(password.data());
  zip_interface(ar.engine, ZIP_CMD_SET_PASSWORD, pw);
  wipe_bytes(password.data(), password.size());

  int rc;
  if (cmd == "list") rc = cmd_list(ar);
  else if (cmd == "test") rc = cmd_test(ar);
  else if (cmd == "extract") rc = cmd_extract(ar, argv[i + 2]);
  else return usage(), 2;
  ZipArgs none;
  zip_interface(ar.engine, ZIP_CMD_FREE, none);
  return rc;
}
