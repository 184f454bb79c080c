// Tags: bit 0 of a file record's flags. One file, the files of a
// directory, of the archive or of the window list are tagged, untagged or
// inverted, and the tagged figures of the totals follow.
#pragma once
#include <cstdint>
#include <optional>

#include "lib/scroll_list.h"
#include "zip/manager/archive_tree.h"

namespace vxr::zip {

enum class TagOperation : uint8_t { TAG, UNTAG, INVERT };

void tag_file(ArchiveTree& t, uint16_t record);
void untag_file(ArchiveTree& t, uint16_t record);
void invert_file(ArchiveTree& t, uint16_t record);
void apply_tag(ArchiveTree& t, TagOperation op, uint16_t record);

// Every slot of the window list, in slot order.
void tag_window_list(ArchiveTree& t, TagOperation op, uint16_t count);
// The matching files of one directory, or of every directory of the archive.
void tag_directory(ArchiveTree& t, TagOperation op, uint16_t directory);
void tag_archive(ArchiveTree& t, TagOperation op);

// The next slot from the list's current item on (first: from its top)
// whose record is in use and tagged; the list's cursor moves there. None
// at the end.
std::optional<uint16_t> first_tagged_in_list(ArchiveTree& t, lib::ScrollList& list);
std::optional<uint16_t> next_tagged_in_list(ArchiveTree& t, lib::ScrollList& list);

struct TaggedSummary {
  uint16_t count = 0;
  uint32_t bytes = 0;
  bool any_encrypted = false;
};
TaggedSummary tagged_summary(const ArchiveTree& t, uint16_t count);

}  // namespace vxr::zip
