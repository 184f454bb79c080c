/*
 * Shows a member or an archive listing by writing it to a temporary file in the work directory and
 * running the viewer module on it. Both commands follow the same path: save the screen, write the
 * file, put its name in table 1 and the title in table 2 of the module link, then call
 * start_viewer. That deletes the file afterwards and restores the screen unless the program is to
 * quit. If writing fails, the message number is shown and the viewer is not started.
 */
#include "zip/manager/member_view.h"

#include <algorithm>

#include "lib/module_child.h"
#include "platform/dos/dos.h"
#include "zip/manager/archive_prompts.h"
#include "zip/manager/extract_command.h"
#include "zip/manager/list_view.h"
#include "zip/manager/tree_text.h"

namespace vxr::zip {

namespace {

constexpr uint8_t T3_TITLED = 8;
constexpr uint8_t CHILD_BEEP_ONLY = 0x08;

template <size_t N>
void put_table(std::array<uint8_t, N>& table, std::string_view text) {
  table.fill(0);
  // Copies at most N - 1 characters into the zeroed table, so the text ends in a NUL even when it
  // is cut.
  std::copy_n(text.begin(), std::min(text.size(), N - 1), table.begin());
}

// The viewer on the block with the tables as prepared; the temporary file
// goes afterwards, whatever the viewer did.
void start_viewer(CommandContext& c, ScreenCopy& screen, const std::string& temp, bool quit_after) {
  c.link.tables().table3[0] = T3_TITLED;
  int rc = lib::run_child_on_block(c.link, VIEWER_MODULE, true);
  // Deleted before any message is shown, because Esc in the message box can end the command there
  // and skip what follows.
  c.dos.remove(temp);
  if (rc) {
    // With this option bit set, a viewer that could not run gives a beep in place of the message.
    if (c.config().byte(CFG_CHILD_OPTIONS) & CHILD_BEEP_ONLY) c.keys.error_beep();
    else c.box.show_message(rc == dos::ERR_NO_MEMORY ? MSG_NO_MEMORY_VIEWING : MSG_MISSING_OVERLAY);
  }
  if (!quit_after) screen.restore_screen();
}

}  // namespace

void view_member(CommandContext& c) {
  ScreenCopy screen(c.host);
  screen.save_screen();
  uint16_t record = c.current_record();
  // Nothing has been drawn yet, so there is no screen to put back.
  if (!record) return;
  clear_message_lines(c.host, c.lines);
  write_message_line(c.host, uint8_t(c.lines - 2), 1, "VIEW file:");
  write_message_line(c.host, uint8_t(c.lines - 2), 12, dotted_name(c.tree, record), COLOR_TEXT);
  uint16_t member = c.tree.word(record, AF_MEMBER);
  // Bit 0 of a ZIP entry's flags marks it as encrypted, so the password is asked for before any
  // file is created.
  if (member && (c.tree.word(member, MR_FLAGS) & 1)) {
    if (!ask_decryption_password(c)) {
      screen.restore_screen();
      return;
    }
  } else {
    // A password left from an earlier member must not be applied to this one.
    clear_engine_password(c.engine);
  }
  clear_message_lines(c.host, c.lines);

  std::string temp = work_directory_path(c, VIEW_TEMP_NAME);
  std::string path = member_tree_path(c.tree, record);
  std::string title = std::string(archive_file_name(c.logger.state.archive_path)) + ": \\" + path;
  uint16_t st = 0;
  dos::Result<uint16_t> h = create_private_file(c.dos, temp);
  if (!h.ok()) {
    st = h.error;
  } else {
    ZipArgs a;
    st = zip_interface(c.engine, ZIP_CMD_ALLOC, a);
    if (!st) {
      host::ProgressRecord p;
      // The progress total is the uncompressed size, the number of bytes the extraction is to
      // write.
      p.total = c.tree.record_size(record);
      c.host.host_query_show_progress(p);
      st = extract_record_into(c, record, h.value);
    }
    zip_interface(c.engine, ZIP_CMD_FREE, a);
    c.dos.close(h.value);
    // Closed first, then removed: a member extracted halfway is not left behind or shown.
    if (st) c.dos.remove(temp);
  }
  // The plain text of an encrypted member is on disk only while it is viewed.
  clear_engine_password(c.engine);
  if (st) {
    c.box.show_message(st);
    screen.restore_screen();
    return;
  }
  put_table(c.link.tables().table1, temp);
  put_table(c.link.tables().table2, title);
  start_viewer(c, screen, temp, false);
}

void list_view_command(CommandContext& c, bool alternate, uint16_t count) {
  ScreenCopy screen(c.host);
  // When the program runs just for this listing it quits after the viewer, so the screen is
  // neither saved nor restored.
  if (!c.list_view_only) screen.save_screen();
  const std::string& archive = c.logger.state.archive_path;
  clear_message_lines(c.host, c.lines);
  write_message_line(c.host, uint8_t(c.lines - 2), 1, "Building list file for:");
  // 54 characters from column 25 end at column 78, within the 80-column row.
  write_message_line(c.host, uint8_t(c.lines - 2), 25, archive.substr(0, 54), COLOR_TEXT);
  std::string temp = work_directory_path(c, VIEW_TEMP_NAME);
  ListOptions o;
  o.alternate = alternate;
  o.list_view_only = c.list_view_only;
  o.complete_in_one_pass = c.logger.state.complete_in_one_pass;
  o.international = c.international;
  if (uint16_t st = write_list_view(c, temp, count, o)) {
    c.box.show_message(st);
    if (!c.list_view_only) screen.restore_screen();
    return;
  }
  // The viewer shows the listing as the formatted text of the archive
  // named in table 2, its colon raised to ';'.
  std::string title = archive;
  if (title.size() > 1) title[1] = char(title[1] + 1);
  put_table(c.link.tables().table1, temp);
  put_table(c.link.tables().table2, title);
  // The listing is on disk and the title copied, so the tree is no longer needed. Nothing after
  // this point may read a record.
  if (c.list_view_only) release_node_pool(c.tree.pool);
  start_viewer(c, screen, temp, c.list_view_only);
}

}  // namespace vxr::zip
