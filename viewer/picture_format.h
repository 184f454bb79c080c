// Which pictures the viewer hands to a picture viewer: the picture and
// drawing extensions, the eleven picture formats with their titles and the
// code that names each viewer program, and the tests that recognise a
// format from a window's first bytes with its size and colours.
#pragma once

#include <cstdint>
#include <string_view>

namespace vxr::viewer {

struct PictureFormatRow {
  int number;
  const char* title;
  const char* code;  // "vxr_gXXX.vxp" with XXX this code
};

// The row of a format number, or nullptr.
const PictureFormatRow* find_picture_format(int number);

struct PictureFacts {
  int width = 0, height = 0;
  int colors = 0;  // a count; 1 when the bits a pixel pass 8
};

// The tests in their order on a window (at most its first bytes): the first
// format number that answers, or 0. Never reads past length.
int detect_picture_format(const uint8_t* buffer, int length, PictureFacts* facts);

bool is_picture_extension(std::string_view extension);
bool is_drawing_extension(std::string_view extension);

}  // namespace vxr::viewer
