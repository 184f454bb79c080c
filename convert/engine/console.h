// Where the engine's own texts go: the module query, the version banner and
// the diagnostic build's reports. A converter prints nothing else.
#pragma once
#include <string>
#include <string_view>

namespace vxr::conv {

class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
};

// Standard output, byte for byte (the texts carry their own "\n\r").
class StdoutConsole final : public Console {
 public:
  void write(std::string_view text) override;
};

// Keeps what was written; for callers in the same process.
class StringConsole final : public Console {
 public:
  void write(std::string_view t) override { text += t; }
  std::string text;
};

}  // namespace vxr::conv
