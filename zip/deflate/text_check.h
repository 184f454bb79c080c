// The archive writer's text check on a file's first buffer. It sets the text
// bit of the member and tells the compressor how to treat the file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::deflate {

// first: the first buffer read from the file; n: how many bytes it holds.
bool is_text_buffer(const uint8_t* first, size_t n);

}  // namespace vxr::deflate
