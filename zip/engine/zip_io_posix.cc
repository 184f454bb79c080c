/*
 * Serves the ZIP engine from POSIX descriptors and heap memory while keeping the DOS conventions
 * it expects: 16-bit handles, short counts on a full disk, and a limited stock of paragraphs. For
 * a spanned set it keeps one volume open at a time and swaps it on request. set_volumes must come
 * before the first request_volume_disk, which otherwise reports that the zip cannot be opened.
 */
#include "zip/engine/zip_io_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {

// Each block starts with its paragraph count, so that freeing gives the
// budget back; the block itself is 16-byte aligned behind one paragraph.
constexpr size_t BLOCK_HEADER = 16;

}  // namespace

PosixZipIo::~PosixZipIo() = default;

int32_t PosixZipIo::open_read(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 || fd > 0xFFFF ? IO_FAILED : fd;
}

int32_t PosixZipIo::create(const char* path) {
  // An existing file is emptied, but O_NOFOLLOW makes the open fail when the last part of the path
  // is a symbolic link.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  return fd < 0 || fd > 0xFFFF ? IO_FAILED : fd;
}

void PosixZipIo::close(uint16_t handle) { ::close(handle); }

int64_t PosixZipIo::file_length(uint16_t handle) {
  struct stat st;
  if (fstat(handle, &st) != 0) return IO_FAILED;
  return st.st_size;
}

int32_t PosixZipIo::read(uint16_t handle, uint8_t* buffer, uint32_t n) {
  // The count goes back as int32_t, where anything larger would read as a negative error.
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  size_t done = 0;
  while (done < n) {  // a file read is short only at its end
    ssize_t r = ::read(handle, buffer + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return IO_FAILED;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return int32_t(done);
}

int32_t PosixZipIo::write(uint16_t handle, const uint8_t* buffer, uint32_t n) {
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(handle, buffer + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC) break;  // DOS reports a full disk as a short count
      return IO_FAILED;
    }
    // A write that takes nothing ends the loop, which would otherwise spin forever.
    if (r == 0) break;
    done += size_t(r);
  }
  return int32_t(done);
}

int32_t PosixZipIo::seek(uint16_t handle, uint32_t position) {
  return lseek(handle, off_t(position), SEEK_SET) < 0 ? IO_FAILED : 0;
}

uint8_t* PosixZipIo::alloc_block(uint32_t paragraphs) {
  // The header paragraph counts too: with 8000h free, a request for 8000h is refused and 7FFFh
  // uses up everything.
  if (paragraphs == 0 || paragraphs + 1 > free_paragraphs_) return nullptr;
  void* p = nullptr;
  if (posix_memalign(&p, 16, BLOCK_HEADER + size_t(paragraphs) * 16) != 0) return nullptr;
  std::memcpy(p, &paragraphs, sizeof paragraphs);
  free_paragraphs_ -= paragraphs + 1;
  return static_cast<uint8_t*>(p) + BLOCK_HEADER;
}

void PosixZipIo::free_block(uint8_t* block) {
  if (!block) return;
  uint8_t* p = block - BLOCK_HEADER;
  uint32_t paragraphs;
  std::memcpy(&paragraphs, p, sizeof paragraphs);
  free_paragraphs_ += paragraphs + 1;
  std::free(p);
}

void PosixZipIo::set_volumes(const std::string& archive, uint16_t handle, uint16_t last_disk) {
  archive_ = archive;
  last_disk_ = last_disk;
  volume_disk_ = last_disk;
  volume_handle_ = handle;
  volumes_ = true;
}

// With archive "a/X.zip" and last disk 2, disk 0 gives "a/X.z01", disk 1 "a/X.z02" and disk 2 the
// archive itself.
std::string PosixZipIo::volume_path(uint16_t disk) const {
  if (disk >= last_disk_) return archive_;
  std::string base = archive_;
  size_t dot = base.find_last_of('.');
  size_t slash = base.find_last_of('/');
  bool upper = false;
  // A dot before the last slash belongs to a directory, so "d.1/X" keeps its whole name and
  // becomes "d.1/X.z01".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    upper = base.size() > dot + 1 && base[dot + 1] == 'Z';
    base.resize(dot);
  }
  char ext[16];
  std::snprintf(ext, sizeof ext, upper ? ".Z%02u" : ".z%02u", unsigned(disk) + 1);
  return base + ext;
}

uint16_t PosixZipIo::request_volume_disk(uint16_t disk, uint16_t* handle) {
  if (!volumes_) return ZIP_MSG_CANNOT_OPEN_ZIP;
  if (disk == volume_disk_) {
    *handle = volume_handle_;
    return ZIP_OK;
  }
  // The new volume is opened before the old one is closed, so a failure leaves the current handle
  // and disk number usable.
  int32_t h = open_read(volume_path(disk).c_str());
  if (h < 0) return ZIP_CANCELLED;  // as if the user gave up at the disk prompt
  close(volume_handle_);
  volume_handle_ = uint16_t(h);
  volume_disk_ = disk;
  ++volume_changes_;
  *handle = volume_handle_;
  return ZIP_OK;
}

}  // namespace vxr::zip
