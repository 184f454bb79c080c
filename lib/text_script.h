// Text scripts: the byte-coded drawing commands of command lines, prompts
// and message lines, kept in a module's data image and reached by 16-bit
// offsets within it.
//
//   00h              end
//   01h text 00h     the text at the cursor, in the current colour
//   02h c            one character (a choice letter)
//   05h n            n blank cells
//   06h col row      cursor to column, row (1-based; FDh-FFh count from the bottom)
//   07h c            c as a hot letter
//   08h lo hi        the sub-script at that offset, up to its own 00h
//   20h / 21h        key colour / label colour
//
// One walk serves every reader: the host's script service draws with it,
// and a module's tests count the cells a hint line fills with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/host_services.h"

namespace vxr::lib {

using host::ScriptRef;

enum ScriptByte : uint8_t {
  SCRIPT_END = 0x00, SCRIPT_TEXT = 0x01, SCRIPT_CHAR = 0x02, SCRIPT_BLANKS = 0x05,
  SCRIPT_GOTO = 0x06, SCRIPT_HOT = 0x07, SCRIPT_SUB = 0x08, SCRIPT_KEY_COLOR = 0x20,
  SCRIPT_LABEL_COLOR = 0x21,
};

// Sub-scripts may call sub-scripts this deep; a deeper (or cyclic) call stops
// the script there.
inline constexpr int SCRIPT_MAX_DEPTH = 8;

// How a walk ended: at its 00h, or stopped at something it cannot follow.
enum class ScriptEnd : uint8_t { END, UNKNOWN_BYTE, PAST_IMAGE, TOO_DEEP };

class ScriptSink {
 public:
  virtual ~ScriptSink() = default;
  virtual void text(std::string_view s) = 0;  // 01h, and 02h as one character
  virtual void blanks(uint8_t n) = 0;
  virtual void go(uint8_t col, uint8_t row) = 0;
  virtual void hot(uint8_t c) = 0;
  virtual void key_color() = 0;
  virtual void label_color() = 0;
};

// Texts are bounded by the image: one without its 00h ends at the image's end.
ScriptEnd walk_text_script(ScriptRef script, ScriptSink& sink);

// Draws through the host's screen services: 20h the text colour, 21h the
// frame and label colour, a hot letter in the highlight colour (the colour
// before it is kept).
ScriptEnd draw_text_script(host::HostServices& host, ScriptRef script);

// Cells the script writes (texts, characters, blanks, hot letters).
size_t script_cell_count(ScriptRef script);

}  // namespace vxr::lib
