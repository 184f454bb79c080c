/*
 * Carries the ZIP engine's file, memory, keyboard and volume requests to the DOS layer. File calls
 * pass a DOS error through failure(), so a caller tells success from failure by the sign alone.
 * Memory blocks go out as pointers into the DOS arena and are turned back into segments when
 * freed.
 */
#include "zip/engine/zip_io_dos.h"

#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

// A critical error that the user cancelled (the handler answered Fail)
// comes back as 53h; the engine reports it as FFFFh.
int32_t failure(uint16_t error) { return error == dos::ERR_FAIL_I24 ? IO_CANCELLED : IO_FAILED; }

}  // namespace

int32_t DosZipIo::open_read(const char* path) {
  auto r = dos_.open(path, dos::OPEN_READ);
  return r.ok() ? int32_t(r.value) : failure(r.error);
}

int32_t DosZipIo::create(const char* path) {
  auto r = dos_.create(path, 0);
  return r.ok() ? int32_t(r.value) : failure(r.error);
}

void DosZipIo::close(uint16_t handle) { dos_.close(handle); }

int64_t DosZipIo::file_length(uint16_t handle) {
  auto here = dos_.seek(handle, 0, dos::SEEK_FROM_CURRENT);
  if (!here.ok()) return failure(here.error);
  auto end = dos_.seek(handle, 0, dos::SEEK_FROM_END);
  // Measuring moved the file pointer, so it goes back before the result is looked at, even when
  // the seek to the end failed.
  dos_.seek(handle, int32_t(here.value), dos::SEEK_FROM_START);
  return end.ok() ? int64_t(end.value) : failure(end.error);
}

int32_t DosZipIo::read(uint16_t handle, uint8_t* buffer, uint32_t n) {
  auto r = dos_.read(handle, buffer, n);
  return r.ok() ? int32_t(r.value) : failure(r.error);
}

int32_t DosZipIo::write(uint16_t handle, const uint8_t* buffer, uint32_t n) {
  auto r = dos_.write(handle, buffer, n);
  return r.ok() ? int32_t(r.value) : failure(r.error);
}

int32_t DosZipIo::seek(uint16_t handle, uint32_t position) {
  auto r = dos_.seek(handle, int32_t(position), dos::SEEK_FROM_START);
  return r.ok() ? 0 : failure(r.error);
}

uint8_t* DosZipIo::alloc_block(uint32_t paragraphs) {
  // DOS takes a 16-bit count; without this test 10000h paragraphs would be cut to 0.
  if (paragraphs == 0 || paragraphs > 0xFFFF) return nullptr;
  auto r = dos_.allocate(uint16_t(paragraphs));
  return r.ok() ? dos_.arena().far(r.value, 0) : nullptr;
}

void DosZipIo::free_block(uint8_t* block) {
  // A block 12340h bytes above the arena base is segment 1234h.
  if (block) dos_.free_block(uint16_t((block - dos_.arena().base()) >> 4));
}

bool DosZipIo::escape_pressed() {
  bios::KeyWord key = 0;
  // The key is only looked at here and is taken once its low byte proves to be Esc.
  if (!keyboard_ || !keyboard_->ready(&key) || (key & 0xFF) != 0x1B) return false;
  keyboard_->take(&key);
  return true;
}

uint16_t DosZipIo::request_volume_disk(uint16_t disk, uint16_t* handle) {
  if (!volume_request) return ZIP_CANCELLED;
  return volume_request(disk, handle);
}

}  // namespace vxr::zip
