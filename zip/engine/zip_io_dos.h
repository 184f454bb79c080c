// The engine's I/O on the DOS layer: DOS handles and memory blocks, the Esc
// test on the BIOS key ring, and the archive manager's disk-change routine
// as a function the manager sets.
#pragma once
#include <functional>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos.h"
#include "zip/engine/zip_io.h"

namespace vxr::zip {

class DosZipIo : public ZipIo {
 public:
  // keyboard may be null: no key is ever waiting.
  DosZipIo(dos::Dos& dos, bios::Keyboard* keyboard) : dos_(dos), keyboard_(keyboard) {}

  int32_t open_read(const char* path) override;
  int32_t create(const char* path) override;
  void close(uint16_t handle) override;
  int64_t file_length(uint16_t handle) override;
  int32_t read(uint16_t handle, uint8_t* buffer, uint32_t n) override;
  int32_t write(uint16_t handle, const uint8_t* buffer, uint32_t n) override;
  int32_t seek(uint16_t handle, uint32_t position) override;

  uint8_t* alloc_block(uint32_t paragraphs) override;
  void free_block(uint8_t* block) override;

  bool escape_pressed() override;

  // `request_volume_disk` of the archive manager; unset, every change is
  // cancelled (FFFFh).
  std::function<uint16_t(uint16_t disk, uint16_t* handle)> volume_request;
  uint16_t request_volume_disk(uint16_t disk, uint16_t* handle) override;

 private:
  dos::Dos& dos_;
  bios::Keyboard* keyboard_;
};

}  // namespace vxr::zip
