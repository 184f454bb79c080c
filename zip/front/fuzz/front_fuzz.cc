// The front end's readings of outside bytes: a file's first eight bytes, a
// drive label, and a typed archive name made 8.3 and shortened for display.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zip/front/archive_kind.h"
#include "zip/front/archive_name.h"
#include "zip/front/compress_options.h"

using namespace vxr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)zip::kind_of_header(std::span(data, size < 8 ? size : 8));
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)zip::is_spanned_label(text);
  std::string name = zip::normalise_archive_name(text);
  for (size_t part = name.find_first_not_of('\\'); part < name.size();) {
    size_t end = name.find('\\', part);
    // Every part is 8.3 at most (".." and a drive prefix included).
    if (end == std::string::npos) end = name.size();
    if (end - part > 12 && name.substr(part, end - part).find(':') == std::string::npos) __builtin_trap();
    part = end + 1;
  }
  (void)zip::path_extension(name);
  for (size_t n : {size_t(0), size_t(3), size_t(20), size_t(60)})
    if (zip::shorten_path(text, n).size() > std::max<size_t>(n, text.size() <= n ? text.size() : n)) __builtin_trap();
  return 0;
}
