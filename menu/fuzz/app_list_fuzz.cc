// Application list lines from the fuzzer: each parsed as a list line, and
// its condition (and the line itself) evaluated over made-up tests; every
// field must stay within its limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/app_list.h"

using namespace vxr::menu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ConditionTests t;
  t.size = uint32_t(size * 1000);
  t.contains = [&](std::string_view s) { return text.find(s) != std::string::npos; };
  t.exists = [](std::string_view s) { return s.size() % 2 == 0; };
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, std::min<size_t>(end - pos, LIST_LINE_MAX));
    ListLine l = parse_list_line(line);
    if (l.name.size() > LIST_NAME_KEPT || l.title.size() > LIST_TITLE_MAX || l.group.size() > LIST_GROUP_MAX ||
        l.before.size() > LIST_EXTRA_MAX || l.after.size() > LIST_EXTRA_MAX || l.condition.size() > LIST_CONDITION_MAX)
      abort();
    if (!l.condition.empty()) evaluate_condition(l.condition, t);
    evaluate_condition(line, t);
    pos = end + 1;
  }
  return 0;
}
