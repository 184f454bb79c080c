/*
 * Prompts for a file specification until parse_filespec takes the text or the user cancels. A
 * failed parse leaves spec alone, so the old one stays in force meanwhile. Only an accepted text
 * enters the history, and then the match flags are redone before the totals are recomputed.
 */
#include "zip/manager/filespec_command.h"

#include <array>

namespace vxr::zip {

bool filespec_command(host::HostServices& host, lib::LineEditor& editor, MessageBox& box, FileSpec& spec,
                      ArchiveTree& tree) {
  std::string saved = spec.text, text = spec.text;
  bool refused = false;
  uint8_t rows = host.host_get_screen_size().rows;
  for (;;) {
    host.host_use_text_color();
    host.host_goto(uint8_t(rows - 2), 1);
    host.host_clear_to_line_end();
    host.host_write_chars_at("File specification: ", uint8_t(rows - 2), 1);
    host.host_goto(rows, 1);
    host.host_clear_to_line_end();
    host.host_write_chars_at("Enter a new file spec", rows, 1);
    // The extra zero byte ends the text even at full length, since it is read back as a C string.
    std::array<char, FILESPEC_MAX_LENGTH + 1> buffer{};
    std::copy_n(text.begin(), std::min(text.size(), FILESPEC_MAX_LENGTH), buffer.begin());
    host.host_goto(uint8_t(rows - 2), 21);
    // After a refusal the editor starts with the refused text to correct.
    if (editor.edit_line(buffer, FILESPEC_MAX_LENGTH, 58, FILESPEC_HISTORY, {}, refused)) {
      spec.text = saved;
      return false;
    }
    text = buffer.data();
    if (text.empty()) text = "*.*";
    if (parse_filespec(spec, text)) break;
    box.show_message(MSG_INVALID_FILESPEC);
    text = normalise_filespec(text);
    refused = true;
  }
  editor.history_add_edit_line();
  reapply_filespec(spec, tree);
  recompute_totals(tree);
  return true;
}

}  // namespace vxr::zip
