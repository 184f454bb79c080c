// The engine's I/O over one archive in memory, for the fuzz targets: handle
// 1 reads the archive (every volume of a spanned set is the same bytes),
// handle 2 takes output and keeps only its length.
#pragma once
#include <cstring>
#include <vector>

#include "zip/engine/zip_io.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip::fuzz {

// Limits on memory, Escape polls and disk requests live here as counters, so a run over hostile
// sizes or volume numbers still comes to an end.
class MemoryZipIo : public ZipIo {
 public:
  // The archive bytes are borrowed, not copied, and must outlive this object.
  MemoryZipIo(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  static constexpr uint16_t ARCHIVE = 1, OUTPUT = 2;

  int32_t open_read(const char*) override { return IO_FAILED; }
  int32_t create(const char*) override { return IO_FAILED; }
  void close(uint16_t) override {}
  int64_t file_length(uint16_t) override { return int64_t(size_); }
  int32_t read(uint16_t handle, uint8_t* buffer, uint32_t n) override {
    if (handle != ARCHIVE) return IO_FAILED;
    // seek accepts positions past the end; such a read then returns 0 bytes instead of wrapping
    // the subtraction.
    size_t left = pos_ < size_ ? size_ - pos_ : 0;
    size_t take = n < left ? n : left;
    if (take) std::memcpy(buffer, data_ + pos_, take);
    pos_ += take;
    return int32_t(take);
  }
  int32_t write(uint16_t handle, const uint8_t*, uint32_t n) override {
    if (handle != OUTPUT) return IO_FAILED;
    written += n;
    return int32_t(n);
  }
  int32_t seek(uint16_t handle, uint32_t position) override {
    if (handle != ARCHIVE) return IO_FAILED;
    pos_ = position;
    return 0;
  }
  uint8_t* alloc_block(uint32_t paragraphs) override {
    // The budget of 8000h paragraphs is 512 KB in all; free_block gives its share back.
    if (paragraphs > free_paragraphs) return nullptr;
    blocks_.emplace_back(size_t(paragraphs) * 16);
    free_paragraphs -= paragraphs;
    // The pointer stays valid when blocks_ grows, because moving a vector keeps its heap buffer.
    return blocks_.back().data();
  }
  void free_block(uint8_t* block) override {
    // A pointer that matches no block is ignored.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
      if (it->data() == block) {
        free_paragraphs += uint32_t(it->size() / 16);
        blocks_.erase(it);
        return;
      }
    }
  }
  // Reports Escape from poll 100001 onwards.
  bool escape_pressed() override { return ++polls > 100000; }
  uint16_t request_volume_disk(uint16_t disk, uint16_t* handle) override {
    // The first 64 requests succeed without moving the read position; later ones cancel.
    if (++volume_requests > 64) return ZIP_CANCELLED;
    (void)disk;
    *handle = ARCHIVE;
    return ZIP_OK;
  }

  uint64_t written = 0;
  uint32_t free_paragraphs = 0x8000;
  unsigned polls = 0, volume_requests = 0;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::vector<std::vector<uint8_t>> blocks_;
};

}  // namespace vxr::zip::fuzz
