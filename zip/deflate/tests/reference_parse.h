// A second, deliberately plain compressor: the window slides by moving its
// bytes, links and heads are window offsets lowered at every slide with an
// empty mark, the file is read history + step + 258 bytes first and one step
// at a time after, and hashes roll in as bytes are read. It shares only the
// block writer with the library, so equal output shows that the library's
// faster window and searches make the same decisions.
#pragma once
#include "zip/deflate/deflate.h"
#include "zip/deflate/tests/test_support.h"

namespace vxr::deflate::test {

Bytes reference_deflate(const Bytes& data, DeflateLevel level, bool text, DeflateTrace* trace = nullptr);

}  // namespace vxr::deflate::test
