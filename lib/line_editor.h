// The one-line editor of the prompts: a field of fixed width on the screen,
// a text of up to 255 characters scrolling inside it, insert and overtype,
// WordStar cursor keys, and the prompt's history list (F3 recalls the
// newest answer, Up or Down opens the list window, where entries are
// chosen, deleted, locked and unlocked). A secret line (a password) shows
// blanks for its characters and never meets the history.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/history.h"
#include "lib/key_ring.h"

namespace vxr::lib {

inline constexpr uint16_t EDIT_MAX_LENGTH = 255;
inline constexpr int HISTORY_SLOTS = 17;

// A module's key routine in place of get_key: a key, or none (the carry)
// to end the editor at once.
using EditKeyHook = std::function<std::optional<uint16_t>()>;

// Results of the field form.
enum FieldEditResult : uint16_t { FIELD_ENTER = 0, FIELD_ESC = 1, FIELD_UP = 2, FIELD_DOWN = 3 };

class LineEditor {
 public:
  // history: the host's block (none: lines have no history).
  LineEditor(KeyInput& keys, History* history) : keys_(keys), history_(history) {}
  // The lines it kept (a password among them) are cleared.
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // True when cancelled (the buffer is left as it was); else the buffer
  // holds the NUL-terminated line. The field starts at the cursor.
  bool edit_line(std::span<char> buffer, uint16_t max_length, uint16_t width, std::string_view list_key,
                 const EditKeyHook& hook = {}, bool start_with_text = false);
  // The field form of the dialogs: no history; Up and Down end the edit
  // when multi_field is set.
  uint16_t edit_field(std::span<char> buffer, uint16_t max_length, uint16_t width, bool multi_field,
                      const EditKeyHook& hook = {}, bool start_with_text = true);
  // Adds the line just accepted to the list of the last edit_line.
  void history_add_edit_line();
  void edit_show_field();
  // The text as it stands in the field (after a hook ended the edit, say).
  std::string_view text() const { return text_; }

  bool insert = true;   // kept between calls
  bool secret = false;  // no echo, no history

 private:
  enum class Outcome : uint8_t { GOING, ENTER, ESC, UP, DOWN, HOOK_END };
  Outcome run(std::span<char> buffer, uint16_t max_length, uint16_t width, const EditKeyHook& hook,
              bool start_with_text, bool with_history, bool multi_field);
  Outcome key(uint16_t k, bool with_history, bool multi_field);
  void type(uint8_t c);
  void set_pos(size_t pos);
  void set_text(std::string_view t);
  void list_window();
  void draw_slots(const std::vector<HistoryEntry>& list, int current, int first_row, int first_col);

  KeyInput& keys_;
  History* history_;
  std::string text_, last_key_, accepted_;
  size_t max_ = EDIT_MAX_LENGTH, width_ = 1, window_ = 0, pos_ = 0;
  uint8_t row_ = 1, col_ = 1;
  std::string list_key_;
};

}  // namespace vxr::lib
