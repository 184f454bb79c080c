/*
 * Sets and clears the tag bit of file records and keeps the tagged counts and bytes in step. The
 * operations on a list, a directory or the archive come down to tag_file and untag_file, which
 * return early when the bit is already right, so no file is counted twice. The searches and the
 * summary read the bits through the window list's slots.
 */
#include "zip/manager/tagging.h"

namespace vxr::zip {

namespace {

// sign is 1 or -1. The archive totals change in any case, the directory totals just when the
// record lies in the current directory. Tagging a 500-byte file adds 1 and 500 to both there.
void change_tagged(ArchiveTree& t, uint16_t record, int sign) {
  uint32_t size = t.record_size(record);
  auto apply = [&](FileTotals& f) {
    f.tagged_files = uint16_t(f.tagged_files + sign);
    f.tagged_bytes = sign > 0 ? f.tagged_bytes + size : f.tagged_bytes - size;
  };
  apply(t.totals);
  if (t.word(record, AF_DIRECTORY) == t.current_node()) apply(t.directory_totals);
}

bool matches(const ArchiveTree& t, uint16_t r) { return t.byte(r, AF_FLAGS) & AF_MATCHES; }

// Moves the list's cursor onto item index (scrolling as the cursor moves).
void move_cursor_to(lib::ScrollList& list, uint16_t index) {
  // Moves down only, so index must not lie before the current item. It also ends when the cursor
  // can go no further.
  while (list.current_item() < index && lib::list_cursor_down(list)) {
  }
}

std::optional<uint16_t> tagged_from(ArchiveTree& t, lib::ScrollList& list, uint16_t from) {
  for (uint16_t k = from; k < list.item_count; ++k) {
    uint16_t r = t.pool.list_slot(k);
    // The slot is checked before the record is read: it must name a pool block, and that block
    // must be marked as a file record.
    if (t.pool.holds(r) && t.byte(r, PB_MARK) == MARK_FILE && (t.byte(r, AF_FLAGS) & AF_TAGGED)) {
      move_cursor_to(list, k);
      return k;
    }
  }
  return std::nullopt;
}

}  // namespace

void tag_file(ArchiveTree& t, uint16_t r) {
  uint8_t f = t.byte(r, AF_FLAGS);
  if (f & AF_TAGGED) return;
  t.pool.set_byte(r, AF_FLAGS, uint8_t(f | AF_TAGGED));
  change_tagged(t, r, 1);
}

void untag_file(ArchiveTree& t, uint16_t r) {
  uint8_t f = t.byte(r, AF_FLAGS);
  if (!(f & AF_TAGGED)) return;
  t.pool.set_byte(r, AF_FLAGS, uint8_t(f & ~AF_TAGGED));
  change_tagged(t, r, -1);
}

void invert_file(ArchiveTree& t, uint16_t r) {
  if (t.byte(r, AF_FLAGS) & AF_TAGGED) untag_file(t, r);
  else tag_file(t, r);
}

void apply_tag(ArchiveTree& t, TagOperation op, uint16_t r) {
  switch (op) {
    case TagOperation::TAG: tag_file(t, r); break;
    case TagOperation::UNTAG: untag_file(t, r); break;
    case TagOperation::INVERT: invert_file(t, r); break;
  }
}

// The first count slots must hold file records, as they are not checked here. Unlike
// tag_directory, this does not test AF_MATCHES.
void tag_window_list(ArchiveTree& t, TagOperation op, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) apply_tag(t, op, t.pool.list_slot(k));
}

void tag_directory(ArchiveTree& t, TagOperation op, uint16_t directory) {
  walk_directory_files(t, directory, [&](uint16_t r) {
    if (matches(t, r)) apply_tag(t, op, r);
    return true;
  });
}

void tag_archive(ArchiveTree& t, TagOperation op) {
  walk_drive_nodes(t, ARCHIVE_DRIVE, [&](uint16_t n) {
    tag_directory(t, op, n);
    return true;
  });
}

std::optional<uint16_t> first_tagged_in_list(ArchiveTree& t, lib::ScrollList& list) {
  // Back to the top first, since move_cursor_to cannot go up.
  list.top_index = 0;
  list.cursor_slot = 0;
  return tagged_from(t, list, 0);
}

std::optional<uint16_t> next_tagged_in_list(ArchiveTree& t, lib::ScrollList& list) {
  // Starts one past the current item, so repeated calls advance. With no hit the cursor stays put.
  return tagged_from(t, list, uint16_t(list.current_item() + 1));
}

TaggedSummary tagged_summary(const ArchiveTree& t, uint16_t count) {
  TaggedSummary s;
  for (uint16_t k = 0; k < count; ++k) {
    uint16_t r = t.pool.list_slot(k);
    if (!(t.byte(r, AF_FLAGS) & AF_TAGGED)) continue;
    ++s.count;
    s.bytes += t.record_size(r);
    uint16_t m = t.word(r, AF_MEMBER);
    // Bit 0 of a ZIP entry's flags means encrypted. A member word of 0 means there is no member
    // record to look at.
    if (m && (t.word(m, MR_FLAGS) & 1)) s.any_encrypted = true;
  }
  return s;
}

}  // namespace vxr::zip
