// A window's bytes read through bounds: 0 past either end (the NUL after a
// window), so a detector's walk never reads out of the buffer whatever the
// file says. The format detectors of documents and of pictures share it.
#pragma once

#include <cstdint>
#include <cstring>

#include "viewer/document_format.h"

namespace vxr::viewer {

struct Bytes {
  const uint8_t* data;
  int length;

  int operator[](int64_t i) const { return i >= 0 && i < length ? data[i] : 0; }
  int word(int64_t i) const { return (*this)[i] | (*this)[i + 1] << 8; }
  int be_word(int64_t i) const { return (*this)[i] << 8 | (*this)[i + 1]; }
  uint32_t dword(int64_t i) const { return uint32_t(word(i)) | uint32_t(word(i + 2)) << 16; }
  uint32_t be_dword(int64_t i) const { return uint32_t(be_word(i)) << 16 | uint32_t(be_word(i + 2)); }
  // True when the n bytes at i equal text (all inside the buffer).
  bool is(int64_t i, const char* text, int n) const {
    return i >= 0 && n >= 0 && i + n <= length && compare_bytes(data + i, text, n) == 0;
  }
  bool is(int64_t i, const char* text) const { return is(i, text, int(std::strlen(text))); }
  // Letters compared without case.
  bool is_nocase(int64_t i, const char* text) const {
    int n = int(std::strlen(text));
    if (i < 0 || i + n > length) return false;
    for (int k = 0; k < n; ++k) {
      int c = data[i + k];
      if (c >= 'a' && c <= 'z') c -= 0x20;
      if (c != text[k]) return false;
    }
    return true;
  }
};

}  // namespace vxr::viewer
