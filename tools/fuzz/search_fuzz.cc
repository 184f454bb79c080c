// The search of one tagged file: the first line of the input is the
// pattern, the rest the file, read in pieces of the sizes a DOS read gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/tag_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size < 200 ? size : 200));
  if (!nl) return 0;
  std::string pattern = vxr::tools::prepare_tag_pattern(std::string(reinterpret_cast<const char*>(data), size_t(nl - data)));
  const uint8_t* at = nl + 1;
  const uint8_t* end = data + size;
  vxr::tools::SearchSource s;
  s.read = [&](std::span<uint8_t> into, uint16_t*) -> std::optional<size_t> {
    size_t n = std::min(into.size(), size_t(end - at));
    std::memcpy(into.data(), at, n);
    at += n;
    return n;
  };
  vxr::tools::search_source(pattern, s);
  return 0;
}
