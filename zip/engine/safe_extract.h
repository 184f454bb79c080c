// Extraction of archive members into a destination directory on Linux, for
// every program that writes members out. Nothing lands outside the
// destination: a name with a ".." part, a leading "/" or "\", a drive letter
// or a DOS device name is refused; directories are opened without following
// a symbolic link; a file is written under a temporary name beside its target
// and renamed over it only when the member extracted whole, so a failed
// replacement leaves the old file as it was.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zip/engine/zip_engine.h"

namespace vxr::zip {

// A member name that would leave the destination or reach a device, or that
// holds a NUL byte (which would cut it short).
bool member_name_refused(const uint8_t* name, unsigned length);

// The Linux (UTF-8) name of a member: its Unicode path when it has one
// (ZipEngine::unicode_name after the entry was read), its own bytes when
// flag bit 11 marks them UTF-8, else its code page 437 name translated.
std::string linux_member_name(const uint8_t* entry, std::string_view unicode_name);

class SafeExtractor {
 public:
  explicit SafeExtractor(ZipEngine& engine) : engine_(engine) {}
  ~SafeExtractor();
  SafeExtractor(const SafeExtractor&) = delete;
  SafeExtractor& operator=(const SafeExtractor&) = delete;

  // Opens the destination, making it when missing: 0, or 15 "Invalid path
  // specification".
  uint16_t open_destination(const char* path);

  // One member, by its central directory entry (46 fixed bytes and the name,
  // as commands 3 and 4 deliver it; the engine's command 8 works on a copy)
  // and the Unicode path read with it. Returns 0, 58 for a refused name, 4
  // "Unable to make directory", 2 "Unable to create file", 8 "Unable to
  // rename file", or command 8's status.
  uint16_t extract(const uint8_t* entry, std::string_view unicode_name = {});

 private:
  int directory(const std::string& path);

  ZipEngine& engine_;
  int destination_ = -1;
  // Members come mostly directory by directory: the last one stays open.
  std::string cached_path_;
  int cached_fd_ = -1;
  unsigned serial_ = 0;  // temporary names
};

}  // namespace vxr::zip
