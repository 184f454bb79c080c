/*
 * Decodes byte scripts that place text, blanks and colour changes on the screen. A single walker
 * reads the bytes and passes each step to a sink, and one sink draws while the other counts cells,
 * so both follow the same decoding. Sub-scripts are nested walks over the same image. A walk stops
 * at the first fault, and whatever reached the sink before it stays drawn or counted.
 */
#include "lib/text_script.h"

namespace vxr::lib {

namespace {

// Each nested walk has its own pos, so the caller resumes just after the sub-script's operand. An
// offset past the image skips the loop and ends as PAST_IMAGE.
ScriptEnd walk(std::span<const uint8_t> image, size_t pos, ScriptSink& sink, int depth) {
  auto has = [&](size_t n) { return pos + n <= image.size(); };
  while (has(1)) {
    uint8_t op = image[pos++];
    switch (op) {
      case SCRIPT_END:
        return ScriptEnd::END;
      case SCRIPT_TEXT: {
        size_t start = pos;
        while (pos < image.size() && image[pos] != 0) ++pos;
        // Sent before the check for the NUL, so unterminated "ab" still counts two cells before
        // PAST_IMAGE is returned.
        sink.text({reinterpret_cast<const char*>(image.data() + start), pos - start});
        if (pos >= image.size()) return ScriptEnd::PAST_IMAGE;
        ++pos;
        break;
      }
      case SCRIPT_CHAR:
      case SCRIPT_HOT:
      case SCRIPT_BLANKS:
        if (!has(1)) return ScriptEnd::PAST_IMAGE;
        if (op == SCRIPT_CHAR) sink.text({reinterpret_cast<const char*>(image.data() + pos), 1});
        if (op == SCRIPT_HOT) sink.hot(image[pos]);
        if (op == SCRIPT_BLANKS) sink.blanks(image[pos]);
        ++pos;
        break;
      case SCRIPT_GOTO:
        if (!has(2)) return ScriptEnd::PAST_IMAGE;
        sink.go(image[pos], image[pos + 1]);
        pos += 2;
        break;
      case SCRIPT_SUB: {
        if (!has(2)) return ScriptEnd::PAST_IMAGE;
        // The offset is stored low byte first and counts from the start of the image, not from
        // this position.
        uint16_t at = uint16_t(image[pos] | (image[pos + 1] << 8));
        pos += 2;
        // Stops a script that calls itself, which would otherwise recurse without end.
        if (depth + 1 > SCRIPT_MAX_DEPTH) return ScriptEnd::TOO_DEEP;
        ScriptEnd e = walk(image, at, sink, depth + 1);
        // An END inside the sub-script finishes just that sub-script, while any other result ends
        // the whole walk.
        if (e != ScriptEnd::END) return e;
        break;
      }
      case SCRIPT_KEY_COLOR:
        sink.key_color();
        break;
      case SCRIPT_LABEL_COLOR:
        sink.label_color();
        break;
      default:
        return ScriptEnd::UNKNOWN_BYTE;
    }
  }
  return ScriptEnd::PAST_IMAGE;
}

class HostSink : public ScriptSink {
 public:
  explicit HostSink(host::HostServices& h) : h_(h) {}
  void text(std::string_view s) override { h_.host_write_chars(s); }
  void blanks(uint8_t n) override { h_.host_write_blanks(n); }
  void go(uint8_t col, uint8_t row) override { h_.host_goto(row, col); }
  void hot(uint8_t c) override {
    // Selecting index 0 is a way to read the current index, which must be saved before the
    // highlight colour replaces it.
    uint8_t before = h_.host_set_attribute(0);
    h_.host_use_highlight_color();
    h_.host_write_char(c);
    h_.host_set_attribute(before);
  }
  void key_color() override { h_.host_use_text_color(); }
  void label_color() override { h_.host_use_frame_color(); }

 private:
  host::HostServices& h_;
};

// Cursor moves add nothing, so the total is the cells written, not the screen area spanned.
class CountSink : public ScriptSink {
 public:
  size_t cells = 0;
  void text(std::string_view s) override { cells += s.size(); }
  void blanks(uint8_t n) override { cells += n; }
  void go(uint8_t, uint8_t) override {}
  void hot(uint8_t) override { ++cells; }
  void key_color() override {}
  void label_color() override {}
};

}  // namespace

ScriptEnd walk_text_script(ScriptRef script, ScriptSink& sink) {
  return walk(script.image, script.offset, sink, 0);
}

ScriptEnd draw_text_script(host::HostServices& host, ScriptRef script) {
  HostSink sink(host);
  return walk_text_script(script, sink);
}

// The end code is dropped, so a broken script yields the cells counted up to the fault.
size_t script_cell_count(ScriptRef script) {
  CountSink sink;
  walk_text_script(script, sink);
  return sink.cells;
}

}  // namespace vxr::lib
