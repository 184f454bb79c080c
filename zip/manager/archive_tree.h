// A logged archive as a tree: directory nodes, file records and member
// records in the node pool, under the root "A:\" of drive record 0 (the
// archive drive). Filing under a path, sorted insertion by the chain search,
// removal, connector masks, the walks, the window lists and compaction.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/tree_node.h"
#include "zip/manager/list_sort.h"
#include "zip/manager/node_pool.h"

namespace vxr::zip {

inline constexpr uint8_t ARCHIVE_DRIVE = 0;
inline constexpr size_t DRIVE_PATH_SIZE = 64;
inline constexpr uint8_t DRIVE_LOGGED = 2;
inline constexpr uint8_t CONNECTOR_LEVELS = 14;

// Files and bytes: every member, the matching ones, the tagged ones.
struct FileTotals {
  uint16_t files = 0, matching_files = 0, tagged_files = 0;
  uint32_t bytes = 0, matching_bytes = 0, tagged_bytes = 0;
  bool operator==(const FileTotals&) const = default;
};

struct ArchiveTree {
  explicit ArchiveTree(dos::Dos& dos) : pool(dos), nodes(dos.arena()) {}

  NodePool pool;
  lib::TreeNodes nodes;
  lib::DriveRecords drives;
  // A drive whose text is empty counts as not logged.
  std::array<std::string, lib::DRIVE_COUNT> drive_paths;
  SortSettings sort;
  FileTotals totals;              // the archive (or the branch shown)
  FileTotals directory_totals;    // the tree window's current directory
  uint16_t member_head = 0, member_tail = 0;
  // Sets the matches bit of a record (the file specification); none: every
  // record matches.
  std::function<void(uint16_t record)> apply_filespec;

  uint16_t root() const { return drives.root(ARCHIVE_DRIVE); }
  uint16_t current_node() const;
  void set_current_node(uint16_t node);
  uint16_t word(uint16_t seg, uint16_t off) const { return pool.word(seg, off); }
  uint8_t byte(uint16_t seg, uint16_t off) const { return pool.byte(seg, off); }
  uint32_t record_size(uint16_t record) const {
    return (uint32_t(word(record, AF_SIZE_HIGH)) << 16) | word(record, AF_SIZE_LOW);
  }
};

// The pool with the 26 drive roots and the two templates; false when
// memory is short (the module then ends).
bool set_up_archive_tree(ArchiveTree& t);
// Compaction, then the DOS block shrunk to what is used. False when DOS
// refuses the smaller block.
bool shrink_node_pool(ArchiveTree& t, uint16_t list_count = 0);
void compact_node_pool(ArchiveTree& t, uint16_t list_count = 0);

// The template's fields; the name in the 8+3 fixed form.
void set_template_name(ArchiveTree& t, uint16_t templ, std::string_view name83);
void set_file_template(ArchiveTree& t, std::string_view name83, uint16_t date, uint16_t time, uint32_t size,
                       uint8_t attribute);

// The node of a path ("A:\", "A:\DOCS\SUB") on a logged drive; none (the
// carry) when the drive is not logged or a component is missing.
std::optional<uint16_t> find_path_node(const ArchiveTree& t, std::string_view path);

std::optional<uint16_t> file_under_path(ArchiveTree& t, std::string_view path, uint16_t templ);
std::optional<uint16_t> insert_file_record(ArchiveTree& t, uint16_t directory, uint16_t templ);
void remove_file_record(ArchiveTree& t, uint16_t record);
std::optional<uint16_t> create_child_directory(ArchiveTree& t, uint16_t parent, uint16_t templ);
// True when the node was removed.
bool remove_directory_if_empty(ArchiveTree& t, uint16_t node);
void update_connector_masks(ArchiveTree& t, uint8_t drive = ARCHIVE_DRIVE);

// A member record behind the chain's tail; none when the pool is full.
std::optional<uint16_t> append_member_record(ArchiveTree& t, uint16_t file_record);

// The chain search over a directory's files (sibling = false) or a node's
// children (true). The element it stops at, 0 when the new item sorts
// before all (the parent in sibling mode), and whether it stopped on an
// equal one.
struct ChainStop {
  uint16_t element = 0;
  bool equal = false;
};
ChainStop chain_search(const ArchiveTree& t, uint16_t first, uint16_t count, bool sibling, uint16_t item);

// Walks: each returns early when the callback returns false.
using NodeVisit = std::function<bool(uint16_t node)>;
void walk_drive_nodes(const ArchiveTree& t, uint8_t drive, const NodeVisit& visit);
void walk_all_drive_nodes(const ArchiveTree& t, const NodeVisit& visit);
void walk_branch_nodes(const ArchiveTree& t, uint16_t top, const NodeVisit& visit);
void walk_directory_files(const ArchiveTree& t, uint16_t directory, const NodeVisit& visit);

// The window file list, filled from slot 0; each returns the count.
enum class ListKind : uint8_t { DIRECTORY_ALL, DIRECTORY_MATCHING, ARCHIVE_MATCHING, ARCHIVE_TAGGED };
// branch: the branch's top node for the archive kinds, 0 for the whole archive.
uint16_t build_window_list(ArchiveTree& t, ListKind kind, uint16_t directory, uint16_t branch = 0);
void remove_list_slot(ArchiveTree& t, uint16_t& count, uint16_t index);

// The window list as the sort sees it, with the exchange of slots or of
// record contents (the back links of both member records follow).
SortableList window_sortable(ArchiveTree& t, uint16_t count, SortKey key, bool swap_contents = false);
void sort_window_list(ArchiveTree& t, uint16_t count);     // nothing in path order
void sort_in_path_order(ArchiveTree& t, uint16_t count);
void resort_all_directories(ArchiveTree& t);
// The members of the list's records (the member records) in place of them,
// sorted by their central-directory ordinal or by (disk, offset); false
// when there is nothing to sort.
bool sort_members_by(ArchiveTree& t, uint16_t count, SortKey key);

// Totals: one file in or out of the figures (the directory figures too
// when it lies in the current directory).
void add_member(ArchiveTree& t, uint16_t record);
void remove_member(ArchiveTree& t, uint16_t record);
void recompute_totals(ArchiveTree& t);
void directory_statistics(ArchiveTree& t, uint16_t node);

// A pool that is not what its links say: the first fault found, or empty.
std::string check_node_pool(const ArchiveTree& t);

}  // namespace vxr::zip
