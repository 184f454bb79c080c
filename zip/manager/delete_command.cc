/*
 * Deletes members by having the archive rewritten without them and then bringing the logged tree
 * into line with the result. run_delete gathers the candidates and all the answers first, and only
 * then puts an ArchiveWriter to work. A member's local header offset is what ties a tree record to
 * an entry in the writer's list. The logger's handle on the archive is closed before the writer
 * finishes and opened again afterwards, on failure too. Tree records are freed only once the
 * writer has reported success, because until then the tree must still describe the old archive.
 */
#include "zip/manager/delete_command.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/bios/keys.h"
#include "platform/dos/dos.h"
#include "zip/compress/archive_writer.h"
#include "zip/compress/compress_codes.h"
#include "zip/compress/compress_entry.h"
#include "zip/manager/tree_text.h"

namespace vxr::zip {

namespace {

constexpr uint16_t MR_DELETED = 0x06;  // FFh once the member is deleted

// One line with a beep, then any key.
void refusal(CommandContext& c, std::string_view text) {
  clear_message_lines(c.host, c.lines);
  write_message_line(c.host, c.lines, 1, text);
  c.keys.error_beep();
  c.keys.get_key();
  clear_message_lines(c.host, c.lines);
}

// The question is padded to 80 columns so that nothing of a longer line before it stays visible;
// it must itself fit in 80, as the pad count is unsigned. The answers are written over the padding
// at answer_col, where the cursor then waits.
lib::YesNo ask(CommandContext& c, std::string_view question, uint8_t answer_col, bool default_yes) {
  write_message_line(c.host, c.lines, 1, std::string(question) + std::string(80 - question.size(), ' '));
  write_message_line(c.host, c.lines, answer_col, "Yes  No");
  c.host.host_goto(c.lines, answer_col);
  return default_yes ? c.keys.ask_yes_no_default_yes() : c.keys.ask_yes_no_default_no();
}

// Turns the writer's result into a message number. 0 stands for a cancel by the user, which the
// caller ends without a message box.
uint16_t writer_message(int rc) {
  switch (rc) {
    case CC_CANCELLED: return 0;
    case CC_CANNOT_OPEN: return MSG_CANNOT_SWAP;
    case CC_ARCHIVE_DISK_FULL: return ZIP_MSG_DISK_FULL;
    case CC_WRITE_FAILED: return ZIP_MSG_WRITE_FAILURE;
    case CC_NO_MEMORY: return ZIP_MSG_NO_MEMORY_EXTRACT;
    default: return ZIP_MSG_NO_IMAGE_RECORD;
  }
}

// The member records in chain order.
std::vector<uint16_t> member_chain(const ArchiveTree& t) {
  std::vector<uint16_t> out;
  // A chain cannot hold more records than the pool has blocks, so the size test ends the walk even
  // if the links ran in a circle.
  for (uint16_t m = t.member_head; m && out.size() <= t.pool.total_blocks; m = t.word(m, MR_NEXT)) out.push_back(m);
  return out;
}

// The record leaves the tree: its totals, its member record, its file
// record, and the directories it leaves empty.
void remove_deleted(CommandContext& c, uint16_t record) {
  ArchiveTree& t = c.tree;
  uint16_t dir = t.word(record, AF_DIRECTORY);
  uint16_t m = t.word(record, AF_MEMBER);
  remove_member(t, record);
  if (m) {
    uint16_t prev = 0;
    // The chain is linked forwards only, so the predecessor is found by walking from the head;
    // prev stays 0 when m is the head itself, and then the head moves on instead.
    for (uint16_t x = t.member_head; x && x != m; x = t.word(x, MR_NEXT)) prev = x;
    uint16_t next = t.word(m, MR_NEXT);
    if (prev) t.pool.set_word(prev, MR_NEXT, next);
    else t.member_head = next;
    if (t.member_tail == m) t.member_tail = prev;
    free_node(t.pool, m);
  }
  remove_file_record(t, record);
  // Climbs from the file's directory towards the root and stops at the first one still in use.
  // With A\B\C and its only file gone, C goes, then B, then A; the root stays even when it is
  // empty.
  while (dir && dir != t.root()) {
    uint16_t parent = t.nodes.node_parent(dir);  // read while the node is still in use
    if (!remove_directory_if_empty(t, dir)) break;
    dir = parent;
  }
}

}  // namespace

DeleteOutcome run_delete(CommandContext& c, bool tagged) {
  ArchiveLogState& state = c.logger.state;
  // The count of members kept is taken from the tree further down, so a tree that holds only some
  // of them could make a filled archive look empty.
  if (!state.complete_in_one_pass) {
    refusal(c, "Delete not supported if ZIP not fully logged.");
    return DeleteOutcome::DONE;
  }
  if (state.spanned) {
    refusal(c, "Delete not supported for multi volume ZIP files.");
    return DeleteOutcome::DONE;
  }
  ArchiveTree& t = c.tree;
  std::vector<uint16_t> chosen;
  bool confirm = true;
  clear_message_lines(c.host, c.lines);
  if (!tagged) {
    uint16_t r = c.current_record();
    if (!r) return DeleteOutcome::DONE;
    write_message_line(c.host, uint8_t(c.lines - 2), 1, "DELETE file:");
    write_message_line(c.host, uint8_t(c.lines - 2), 14, dotted_name(t, r), COLOR_TEXT);
    chosen.push_back(r);
  } else {
    write_message_line(c.host, uint8_t(c.lines - 2), 1, "DELETE tagged files");
    lib::YesNo a = ask(c, "Confirm delete for each file?", 31, true);
    if (a == lib::YesNo::CANCELLED) return DeleteOutcome::DONE;
    confirm = a == lib::YesNo::YES;
    for (uint16_t k = 0; k < c.list.item_count; ++k) {
      uint16_t r = t.pool.list_slot(k);
      if (t.byte(r, AF_FLAGS) & AF_TAGGED) chosen.push_back(r);
    }
    // In the archive's own order, as the members are met in the copy.
    std::stable_sort(chosen.begin(), chosen.end(), [&](uint16_t x, uint16_t y) {
      return t.pool.dword(t.word(x, AF_MEMBER), MR_LOCAL_OFFSET) < t.pool.dword(t.word(y, AF_MEMBER), MR_LOCAL_OFFSET);
    });
  }

  // Every answer first: until the new archive is in place nothing changes.
  std::vector<uint16_t> doomed;
  for (uint16_t r : chosen) {
    if (!t.word(r, AF_MEMBER)) continue;
    if (tagged) {
      write_message_line(c.host, uint8_t(c.lines - 2), 1, std::string("DELETING:") + std::string(71, ' '));
      write_message_line(c.host, uint8_t(c.lines - 2), 11, dotted_name(t, r), COLOR_TEXT);
    }
    if (confirm) {
      if (tagged) c.keys.error_beep();
      lib::YesNo a = ask(c, "Delete this file?", 19, false);
      // A cancel at one file drops the whole command, the files already answered with yes
      // included.
      if (a == lib::YesNo::CANCELLED) {
        clear_message_lines(c.host, c.lines);
        return DeleteOutcome::DONE;
      }
      if (a == lib::YesNo::NO) continue;
    }
    doomed.push_back(r);
  }

  WriterSettings settings;
  settings.removing = true;
  WriterHooks hooks;
  hooks.cancelled = [&c] { return c.keys.poll_escape(); };
  ArchiveWriter writer(c.dos, settings, hooks);
  if (writer.open_target_archive(state.archive_path) != CC_OK) {
    writer.abandon();
    c.box.show_message(MSG_NO_TEMP_ZIP);
    return DeleteOutcome::DONE;
  }
  std::set<uint32_t> doomed_offsets;
  for (uint16_t r : doomed) doomed_offsets.insert(t.pool.dword(t.word(r, AF_MEMBER), MR_LOCAL_OFFSET));
  // Filled before finish_archive, since the same entries are read again afterwards for their new
  // offsets. Both loops go by index, so old_offsets[i] and members()[i] must stay the same member.
  std::vector<uint32_t> old_offsets;
  for (size_t i = 0; i < writer.members().size(); ++i) {
    uint32_t at = writer.members()[i]->u32(CEN_LOCAL_OFFSET);
    old_offsets.push_back(at);
    if (doomed_offsets.count(at)) writer.drop_member(i);
  }
  // Directory entries and refused names stay in the archive, but an
  // archive without a member of the tree is no longer kept.
  size_t kept = member_chain(t).size() - doomed.size();
  // The writer puts its copy in the old archive's place, so the logger's handle on the old file
  // must be gone first. Each failure path below opens it again.
  c.logger.close_archive();
  int rc = kept ? writer.finish_archive() : CC_OK;
  if (rc != CC_OK) {
    writer.abandon();
    c.logger.open_archive();
    if (uint16_t m = writer_message(rc)) c.box.show_message(m);
    return DeleteOutcome::DONE;
  }
  if (kept == 0) {
    writer.abandon();
    c.dos.remove(state.archive_path);
    // Drawn at once and not left to the main loop, because the message below waits for a key and
    // the module ends after it.
    c.request(REDRAW_EVERYTHING);
    c.draw_now();
    refusal(c, "ZIP file empty. Press enter to exit.");
    c.host.host_file_changed(state.archive_path);
    return DeleteOutcome::ARCHIVE_EMPTY;
  }

  // The tree follows: new offsets for the members kept, the deleted ones out.
  std::map<uint32_t, uint32_t> moved;
  // Maps old offsets to new ones. If members lie at 0, 100 and 250 and the one at 100 goes, 250
  // may map to 150, while 100 gets no entry.
  for (size_t i = 0; i < writer.members().size(); ++i)
    if (!doomed_offsets.count(old_offsets[i])) moved[old_offsets[i]] = writer.members()[i]->u32(CEN_LOCAL_OFFSET);
  for (uint16_t r : doomed) t.pool.set_byte(t.word(r, AF_MEMBER), MR_DELETED, 0xFF);
  for (uint16_t r : doomed) remove_deleted(c, r);
  // The ordinals are given out afresh from 0 in chain order, so the deleted members leave no gaps.
  uint16_t ordinal = 0;
  for (uint16_t m : member_chain(t)) {
    auto it = moved.find(t.pool.dword(m, MR_LOCAL_OFFSET));
    if (it != moved.end()) t.pool.set_dword(m, MR_LOCAL_OFFSET, it->second);
    t.pool.set_word(m, MR_ORDINAL, ordinal++);
  }
  update_connector_masks(t);
  recompute_totals(t);
  c.logger.open_archive();
  if (state.archive_handle) {
    dos::Result<uint32_t> end = c.dos.seek(state.archive_handle, 0, dos::SEEK_FROM_END);
    state.archive_size = end.ok() ? end.value : 0;
    ZipArgs a;
    a.number = state.archive_size;
    zip_interface(c.engine, ZIP_CMD_SET_LENGTH, a);
    c.engine.archive_shift = 0;
  }
  c.host.host_file_changed(state.archive_path);
  // The position is taken before the rebuild and then reached again by stepping down. If the list
  // has become shorter, the steps end when list_cursor_down reports false.
  uint16_t cursor = c.list.item_count ? c.list.current_item() : 0;
  c.rebuild_list();
  while (c.list.item_count && c.list.current_item() < cursor && lib::list_cursor_down(c.list)) {
  }
  // The list has just been rebuilt, so that bit is left out; asking for it would do the work
  // again.
  c.request(REDRAW_EVERYTHING & ~REDRAW_REBUILD_LIST);
  clear_message_lines(c.host, c.lines);
  return DeleteOutcome::DONE;
}

}  // namespace vxr::zip
