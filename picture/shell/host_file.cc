#include "picture/shell/host_file.h"

#include "platform/dos/dos.h"

namespace vxr::picture {

namespace {

dos::Dos& d() { return dos::process_dos(); }

constexpr uint8_t DENY_WRITE = 0x20;

}  // namespace

int file_open_read(const std::string& path) {
  auto r = d().open(path, dos::OPEN_READ | DENY_WRITE);
  return r.ok() ? int(r.value) : -1;
}

int file_create_new(const std::string& path) {
  auto r = d().create_new(path, 0);
  if (!r.ok() && r.error == dos::ERR_FILE_EXISTS) {
    // A temporary file left by an earlier run that was cut off: take its
    // place; an exclusive create never writes through a planted link.
    if (!d().remove(path).ok()) return -1;
    r = d().create_new(path, 0);
  }
  return r.ok() ? int(r.value) : -1;
}

long file_read(int h, void* buf, size_t n) {
  auto r = d().read(uint16_t(h), buf, uint32_t(n));
  return r.ok() ? long(r.value) : -1;
}

long file_write(int h, const void* buf, size_t n) {
  if (n == 0) return 0;  // a DOS write of 0 bytes would cut the file here
  auto r = d().write(uint16_t(h), buf, uint32_t(n));
  return r.ok() ? long(r.value) : -1;
}

int64_t file_seek(int h, int64_t offset, int origin) {
  if (origin < 0 || origin > 2 || offset < INT32_MIN || offset > INT32_MAX) return -1;
  auto r = d().seek(uint16_t(h), int32_t(offset), uint8_t(origin));
  return r.ok() ? int64_t(r.value) : -1;
}

void file_close(int h) {
  if (h >= 0) d().close(uint16_t(h));
}

int file_delete(const std::string& path) { return d().remove(path).ok() ? 0 : -1; }

bool file_exists(const std::string& path) { return d().get_attributes(path).ok(); }

}  // namespace vxr::picture
