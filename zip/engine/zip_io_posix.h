// The engine's I/O on plain POSIX files, for zipeng and the tests. DOS
// memory is modelled by a paragraph budget (each block costs one more
// paragraph for its header, as under DOS), so the engine's out-of-memory
// paths can be reached. A spanned set is read from the volume files that
// Info-ZIP writes: X.z01, X.z02, ... and X.zip last.
#pragma once
#include <string>

#include "zip/engine/zip_io.h"

namespace vxr::zip {

class PosixZipIo : public ZipIo {
 public:
  // 640 KB of conventional memory less a program: room to spare.
  static constexpr uint32_t DEFAULT_FREE_PARAGRAPHS = 0x8000;

  PosixZipIo() = default;
  ~PosixZipIo() override;

  int32_t open_read(const char* path) override;
  int32_t create(const char* path) override;
  void close(uint16_t handle) override;
  int64_t file_length(uint16_t handle) override;
  int32_t read(uint16_t handle, uint8_t* buffer, uint32_t n) override;
  int32_t write(uint16_t handle, const uint8_t* buffer, uint32_t n) override;
  int32_t seek(uint16_t handle, uint32_t position) override;

  uint8_t* alloc_block(uint32_t paragraphs) override;
  void free_block(uint8_t* block) override;
  void set_free_paragraphs(uint32_t n) { free_paragraphs_ = n; }
  uint32_t free_paragraphs() const { return free_paragraphs_; }

  bool escape_pressed() override { return false; }

  // Volumes of a spanned set: `archive` is the last volume, opened as
  // `handle` and numbered `last_disk`; the others sit beside it.
  void set_volumes(const std::string& archive, uint16_t handle, uint16_t last_disk);
  uint16_t request_volume_disk(uint16_t disk, uint16_t* handle) override;
  // The handle of the volume open now (the engine may have moved on).
  uint16_t volume_handle() const { return volume_handle_; }
  // How often the engine asked for a volume that was not the open one.
  unsigned volume_changes() const { return volume_changes_; }
  std::string volume_path(uint16_t disk) const;

 private:
  uint32_t free_paragraphs_ = DEFAULT_FREE_PARAGRAPHS;
  std::string archive_;
  uint16_t last_disk_ = 0;
  uint16_t volume_disk_ = 0;
  uint16_t volume_handle_ = 0;
  bool volumes_ = false;
  unsigned volume_changes_ = 0;
};

}  // namespace vxr::zip
