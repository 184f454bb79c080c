// Key scripts come from files (VXR_KEYS_FILE): the parser takes any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/keys.h"
#include "platform/bios/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<vxr::bios::ScriptEvent> events;
  std::string error;
  vxr::bios::parse_script(text, &events, &error);
  vxr::bios::KeyWord k;
  if (size < 64) vxr::bios::parse_key_name(text, &k);
  return 0;
}
