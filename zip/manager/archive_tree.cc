/*
 * Holds directory trees, sorted file chains and member records in the blocks of one pool, linked
 * by segment values. TN_NEXT runs through a tree depth first, so a branch is its top followed by a
 * run of deeper nodes; lookups, walks and insertions rest on that order. file_under_path finds or
 * makes a directory, inserts the file and counts it in the totals. Window lists are slots that
 * name records, filled by a walk and then sorted. compact_node_pool moves blocks and rewrites the
 * links to them, and check_node_pool tests those links.
 */
#include "zip/manager/archive_tree.h"

#include <vector>

#include "host/host_strings.h"

namespace vxr::zip {

namespace {

using lib::TN_CHILDREN;
using lib::TN_DEPTH;
using lib::TN_FLAGS;
using lib::TN_NAME;
using lib::TN_NEXT;
using lib::TN_PARENT;
using lib::TN_PREV;

// Every walk ends within the pool's block count, so damaged links never loop.
constexpr uint32_t WALK_LIMIT = 0x10000;

// Drive records are plain bytes, with words stored low byte first; rec_put is the counterpart.
uint16_t rec_word(const uint8_t* r, size_t off) { return uint16_t(r[off] | (r[off + 1] << 8)); }
void rec_put(uint8_t* r, size_t off, uint16_t v) {
  r[off] = uint8_t(v);
  r[off + 1] = uint8_t(v >> 8);
}

// A directory block is marked with its drive number plus one, so the mark alone leads back to the
// drive record.
bool is_directory_mark(uint8_t m) { return m >= 1 && m <= lib::DRIVE_COUNT; }

void sw(ArchiveTree& t, uint16_t seg, uint16_t off, uint16_t v) { t.pool.set_word(seg, off, v); }

}  // namespace

// The current node lives in the archive drive's record and nowhere else, so compaction and
// directory removal, which correct DR_CURRENT, correct it too.
uint16_t ArchiveTree::current_node() const {
  return rec_word(drives.records[ARCHIVE_DRIVE].data(), lib::DR_CURRENT);
}

void ArchiveTree::set_current_node(uint16_t node) {
  rec_put(drives.records[ARCHIVE_DRIVE].data(), lib::DR_CURRENT, node);
}

bool set_up_archive_tree(ArchiveTree& t) {
  if (!set_up_node_pool(t.pool)) return false;
  lib::NodeAllocator alloc = [&t](uint16_t) { return alloc_tree_node(t.pool); };
  if (!lib::make_drive_roots(t.nodes, t.drives, alloc)) {
    // Without its roots the tree is useless, so the pool goes back and a failed set-up holds no
    // memory.
    release_node_pool(t.pool);
    return false;
  }
  for (auto& p : t.drive_paths) p.clear();
  t.totals = t.directory_totals = FileTotals{};
  t.member_head = t.member_tail = 0;
  for (uint8_t d = 0; d < lib::DRIVE_COUNT; ++d) update_connector_masks(t, d);
  return true;
}

// ---- Templates

void set_template_name(ArchiveTree& t, uint16_t templ, std::string_view name83) {
  std::array<char, 11> fixed = host::name_to_fixed(name83);
  for (uint16_t i = 0; i < 11; ++i) t.pool.set_byte(templ, uint16_t(AF_NAME + i), uint8_t(fixed[i]));
}

void set_file_template(ArchiveTree& t, std::string_view name83, uint16_t date, uint16_t time, uint32_t size,
                       uint8_t attribute) {
  // There is one shared file template, so it has to be filled anew before each insertion that
  // copies it.
  uint16_t f = t.drives.file_template;
  set_template_name(t, f, name83);
  sw(t, f, AF_DATE, date);
  sw(t, f, AF_TIME, time);
  // The size is kept as two words: 0x12345 gives 1 in the high word and 0x2345 in the low one.
  sw(t, f, AF_SIZE_HIGH, uint16_t(size >> 16));
  sw(t, f, AF_SIZE_LOW, uint16_t(size));
  sw(t, f, AF_MEMBER, 0);
  t.pool.set_byte(f, AF_ATTRIBUTE, attribute);
  t.pool.set_byte(f, AF_FLAGS, 0);
}

// ---- Lookup

std::optional<uint16_t> find_path_node(const ArchiveTree& t, std::string_view path) {
  // The path must be absolute with a drive. "C:\" alone yields the root, and a drive whose state
  // is 0 yields nothing.
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return std::nullopt;
  uint8_t letter = host::ascii_upper(uint8_t(path[0]));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const uint8_t* rec = t.drives.records[letter - 'A'].data();
  if (rec[lib::DR_STATE] == 0) return std::nullopt;
  uint16_t node = rec_word(rec, lib::DR_ROOT);
  size_t pos = 3;
  while (pos < path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    // Empty parts are skipped, so a doubled or trailing backslash does no harm.
    if (part.empty()) continue;
    std::string upper(part);
    for (char& c : upper) c = char(host::ascii_upper(uint8_t(c)));
    std::array<char, 11> fixed = host::name_to_fixed(upper);
    uint8_t depth = t.nodes.node_level(node);
    std::optional<uint16_t> found;
    uint16_t m = node;
    for (uint32_t i = 0; i < WALK_LIMIT && (m = t.nodes.node_next(m)) != 0; ++i) {
      uint8_t d = t.nodes.node_level(m);
      // A node at the same or a lower depth ends the branch; deeper ones than a direct child are
      // passed over. The wanted part is raised to upper case, while the stored name is compared as
      // it stands.
      if (d <= depth) break;
      if (d != depth + 1) continue;
      bool same = true;
      for (uint16_t k = 0; k < 11 && same; ++k) same = t.byte(m, uint16_t(TN_NAME + k)) == uint8_t(fixed[k]);
      if (same) {
        found = m;
        break;
      }
    }
    if (!found) return std::nullopt;
    node = *found;
  }
  return node;
}

// ---- Chain search

ChainStop chain_search(const ArchiveTree& t, uint16_t first, uint16_t count, bool sibling, uint16_t item) {
  // A binary search over a linked list: "at" is the index of pos, and the steps walk from the last
  // position to the next middle, which saves comparisons rather than link reads. When nothing
  // equal is found, pos ends on the last element smaller than item. For D in A, C, E it tries C,
  // then E, steps back and returns C.
  const mem::Arena& m = t.pool.arena;
  uint8_t depth = sibling ? t.nodes.node_level(first) : 0;
  auto step_next = [&](uint16_t e) {
    e = t.word(e, sibling ? TN_NEXT : AF_NEXT);
    // Siblings are separated by their descendants, so stepping on skips nodes until the depth
    // matches again.
    if (sibling)
      for (uint32_t i = 0; i < WALK_LIMIT && e && t.nodes.node_level(e) != depth; ++i) e = t.word(e, TN_NEXT);
    return e;
  };
  auto step_prev = [&](uint16_t e) {
    e = t.word(e, sibling ? TN_PREV : AF_PREV);
    // Stepping back stops at the parent as well, since its depth is smaller. A directory that
    // belongs before the first sibling therefore gets the parent as its element, while a file in
    // that place gets 0.
    if (sibling)
      for (uint32_t i = 0; i < WALK_LIMIT && e && t.nodes.node_level(e) > depth; ++i) e = t.word(e, TN_PREV);
    return e;
  };
  int32_t low = 0, high = int32_t(count) - 1, at = 0;
  uint16_t pos = first;
  while (low <= high) {
    int32_t mid = (low + high) / 2;
    for (; at < mid && pos; ++at) pos = step_next(pos);
    for (; at > mid && pos; --at) pos = step_prev(pos);
    if (!pos) break;  // a chain shorter than its count
    // Directories are ordered by name whatever the sort criterion is; files follow the criterion
    // in force.
    int c = sibling ? compare_records(m, item, pos, SortKey::NAME_ONLY, t.sort)
                    : compare_records(m, item, pos, t.sort.criterion_key(), t.sort);
    if (c == 0) return {pos, true};
    if (c > 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      pos = step_prev(pos);
      at = mid - 1;
    }
  }
  return {pos, false};
}

// ---- Directories

std::optional<uint16_t> create_child_directory(ArchiveTree& t, uint16_t parent, uint16_t templ) {
  std::optional<uint16_t> b = take_free_node(t.pool);
  if (!b) return std::nullopt;
  uint16_t n = *b;
  // The body is copied before the search because the comparison reads the name from the new block
  // itself.
  copy_block_body(t.pool, templ, n);
  sw(t, n, TN_PARENT, parent);
  t.pool.set_byte(n, TN_DEPTH, uint8_t(t.nodes.node_level(parent) + 1));
  sw(t, n, TN_CHILDREN, 0);
  sw(t, n, DN_FILE_COUNT, 0);
  sw(t, n, DN_FIRST_FILE, 0);
  uint8_t drive = t.byte(t.nodes.tree_root(parent), PB_MARK);
  t.pool.set_byte(n, PB_MARK, drive);
  uint16_t children = t.word(parent, TN_CHILDREN);
  uint16_t behind = parent;
  if (children) {
    ChainStop s = chain_search(t, t.nodes.node_next(parent), children, true, n);
    // A directory of that name exists already. The caller gets the same empty result as for a full
    // pool, which is why file_under_path looks the path up again instead of using the result.
    if (s.equal) {
      free_node(t.pool, n);
      return std::nullopt;
    }
    if (s.element && s.element != parent) {
      // Behind the found sibling's last descendant.
      uint8_t d = t.nodes.node_level(s.element);
      // The new node must not split the sibling's branch. With A, A\X and C in place, B is linked
      // behind A\X, not behind A.
      behind = s.element;
      for (uint32_t i = 0; i < WALK_LIMIT; ++i) {
        uint16_t nx = t.nodes.node_next(behind);
        if (!nx || t.nodes.node_level(nx) <= d) break;
        behind = nx;
      }
    }
  }
  // The successor is read before the links change, and it is 0 at the end of the tree.
  uint16_t after = t.nodes.node_next(behind);
  sw(t, n, TN_PREV, behind);
  sw(t, n, TN_NEXT, after);
  sw(t, behind, TN_NEXT, n);
  if (after) sw(t, after, TN_PREV, n);
  sw(t, parent, TN_CHILDREN, uint16_t(children + 1));
  // A new node inside a folded branch is hidden with it.
  uint8_t pf = t.byte(parent, TN_FLAGS);
  uint8_t f = uint8_t(t.byte(n, TN_FLAGS) & ~(lib::TN_FOLDED | lib::TN_HIDDEN | lib::TN_ROOT));
  if (pf & (lib::TN_FOLDED | lib::TN_HIDDEN)) f |= lib::TN_HIDDEN;
  t.pool.set_byte(n, TN_FLAGS, f);
  update_connector_masks(t, uint8_t(drive - 1));
  return n;
}

bool remove_directory_if_empty(ArchiveTree& t, uint16_t node) {
  if (!node || (t.byte(node, TN_FLAGS) & lib::TN_ROOT) || t.nodes.node_level(node) == 0) return false;
  // A node without children has no descendants behind it, so unlinking this one block keeps the
  // depth-first order.
  if (t.word(node, TN_CHILDREN) || t.word(node, DN_FILE_COUNT)) return false;
  uint16_t parent = t.nodes.node_parent(node);
  uint8_t drive = t.byte(node, PB_MARK);
  if (drive == ARCHIVE_DRIVE + 1 && t.current_node() == node) t.set_current_node(parent);
  // The drive record still names nodes by segment. Those that name this one are moved to the
  // parent before the block is freed and can be handed out again.
  uint8_t* rec = t.drives.records[drive - 1].data();
  for (size_t off : {lib::DR_CURRENT, lib::DR_TOP, lib::DR_FURTHER})
    if (rec_word(rec, off) == node) rec_put(rec, off, parent);
  uint16_t prev = t.nodes.node_prev(node), next = t.nodes.node_next(node);
  if (prev) sw(t, prev, TN_NEXT, next);
  if (next) sw(t, next, TN_PREV, prev);
  sw(t, parent, TN_CHILDREN, uint16_t(t.word(parent, TN_CHILDREN) - 1));
  free_node(t.pool, node);
  update_connector_masks(t, uint8_t(drive - 1));
  return true;
}

void update_connector_masks(ArchiveTree& t, uint8_t drive) {
  // For a node of depth d, bits 0 to d-1 are the level lines that pass it, and bit d says that it
  // is the last child. Root, A, A\X, B give A 1, A\X 7 and B 3. The ordinals are renewed in the
  // same pass, so this has to run after each change to the tree's nodes.
  uint16_t root = t.drives.root(drive);
  std::vector<uint16_t> order;
  for (uint16_t n = root; n && order.size() < WALK_LIMIT; n = t.nodes.node_next(n)) {
    sw(t, n, DN_CONNECTORS, 0);
    sw(t, n, DN_ORDINAL, uint16_t(order.size()));
    order.push_back(n);
  }
  // Backwards: a node whose level line is not yet drawn below it is the
  // last child; its line then runs up through everything back to its parent.
  size_t k = order.size();
  while (k-- > 0) {
    uint16_t n = order[k];
    uint8_t d = t.nodes.node_level(n);
    if (d == 0) break;
    // Bit d has to fit into a 16-bit word, so CONNECTOR_LEVELS may not go above 15. Deeper nodes
    // draw no line of their own.
    if (d <= CONNECTOR_LEVELS) {
      uint16_t line = uint16_t(1u << (d - 1)), last = uint16_t(1u << d);
      uint16_t mask = t.word(n, DN_CONNECTORS);
      if (!(mask & line)) sw(t, n, DN_CONNECTORS, uint16_t(mask | last));
      for (size_t j = k + 1; j-- > 0;) {
        uint16_t m = order[j];
        // The first node of smaller depth is the parent, where the line ends. The node at k is
        // included in the run.
        if (t.nodes.node_level(m) < d) break;
        sw(t, m, DN_CONNECTORS, uint16_t(t.word(m, DN_CONNECTORS) | line));
      }
    }
    // Leaf siblings directly before this one have had their line drawn.
    while (k > 0 && t.nodes.node_level(order[k - 1]) == d) --k;
  }
}

// ---- Files

std::optional<uint16_t> insert_file_record(ArchiveTree& t, uint16_t directory, uint16_t templ) {
  std::optional<uint16_t> b = take_free_node(t.pool);
  if (!b) return std::nullopt;
  uint16_t r = *b;
  copy_block_body(t.pool, templ, r);
  sw(t, r, AF_DIRECTORY, directory);
  t.pool.set_byte(r, PB_MARK, MARK_FILE);
  uint16_t count = t.word(directory, DN_FILE_COUNT), first = t.word(directory, DN_FIRST_FILE);
  uint16_t prev = 0, next = first;
  if (count) {
    // An equal element is no obstacle here: the new record goes behind it, so duplicates are kept.
    ChainStop s = chain_search(t, first, count, false, r);
    prev = s.element;
    next = prev ? t.word(prev, AF_NEXT) : first;
  }
  sw(t, r, AF_PREV, prev);
  sw(t, r, AF_NEXT, next);
  // Without a predecessor the directory's own head link takes the record's place in the chain.
  if (prev) sw(t, prev, AF_NEXT, r);
  else sw(t, directory, DN_FIRST_FILE, r);
  if (next) sw(t, next, AF_PREV, r);
  sw(t, directory, DN_FILE_COUNT, uint16_t(count + 1));
  return r;
}

// The totals are not touched. remove_member reads the record's flags, size and directory, so it
// has to run before the block is freed here.
void remove_file_record(ArchiveTree& t, uint16_t record) {
  uint16_t dir = t.word(record, AF_DIRECTORY);
  uint16_t prev = t.word(record, AF_PREV), next = t.word(record, AF_NEXT);
  if (prev) sw(t, prev, AF_NEXT, next);
  else sw(t, dir, DN_FIRST_FILE, next);
  if (next) sw(t, next, AF_PREV, prev);
  sw(t, dir, DN_FILE_COUNT, uint16_t(t.word(dir, DN_FILE_COUNT) - 1));
  free_node(t.pool, record);
}

std::optional<uint16_t> file_under_path(ArchiveTree& t, std::string_view path, uint16_t templ) {
  // The match flag must be in the template before the insertion, because add_member below counts
  // by the flags of the copied record. Without a filespec routine every file matches.
  if (t.apply_filespec) t.apply_filespec(templ);
  else t.pool.set_byte(templ, AF_FLAGS, uint8_t(t.byte(templ, AF_FLAGS) | AF_MATCHES));
  std::optional<uint16_t> node = find_path_node(t, path);
  if (!node && path.size() > 3) {
    // The longest prefix that exists (the root always does), then each
    // missing component in turn.
    size_t have = path.size();
    std::optional<uint16_t> base;
    for (;;) {
      // With only "C:\A" present, "C:\A\B\C" is cut at 6, where "C:\A\B" is not found, then at 4,
      // where "C:\A" is. The next loop starts at 5 and makes B, then C.
      size_t cut = path.rfind('\\', have - 1);
      if (cut == std::string_view::npos || cut <= 2) {
        base = find_path_node(t, path.substr(0, 3));
        // The root's backslash is at index 2, so the first missing part begins at 3.
        have = 2;
        break;
      }
      have = cut;
      if ((base = find_path_node(t, path.substr(0, cut)))) break;
    }
    if (!base) return std::nullopt;
    size_t pos = have + 1;
    uint16_t at = *base;
    while (pos < path.size()) {
      size_t end = path.find('\\', pos);
      if (end == std::string_view::npos) end = path.size();
      std::string_view part = path.substr(pos, end - pos);
      pos = end + 1;
      if (part.empty()) continue;
      set_template_name(t, t.drives.directory_template, part);
      create_child_directory(t, at, t.drives.directory_template);
      // The lookup succeeds whether the part was just made or existed before. It fails when no
      // block was left; directories made up to then remain.
      std::optional<uint16_t> found = find_path_node(t, path.substr(0, end));
      if (!found) return std::nullopt;
      at = *found;
    }
    node = find_path_node(t, path);
  }
  if (!node) return std::nullopt;
  std::optional<uint16_t> r = insert_file_record(t, *node, templ);
  if (!r) return std::nullopt;
  add_member(t, *r);
  return r;
}

std::optional<uint16_t> append_member_record(ArchiveTree& t, uint16_t file_record) {
  std::optional<uint16_t> b = take_free_node(t.pool);
  if (!b) return std::nullopt;
  uint16_t m = *b;
  // Clearing comes first, since the file link and the mark set next lie in the same block.
  for (uint16_t off = 2; off < 32; ++off) t.pool.set_byte(m, off, 0);
  sw(t, m, MR_FILE, file_record);
  t.pool.set_byte(m, PB_MARK, MARK_MEMBER);
  // Records are added at the tail, so the chain keeps the order in which members were appended.
  if (t.member_tail) sw(t, t.member_tail, MR_NEXT, m);
  else t.member_head = m;
  t.member_tail = m;
  // File and member record name each other. Code that moves or exchanges either one must renew the
  // link in the other.
  sw(t, file_record, AF_MEMBER, m);
  return m;
}

// ---- Walks

void walk_drive_nodes(const ArchiveTree& t, uint8_t drive, const NodeVisit& visit) {
  // The next link is read after the visit, so a callback must not free the node it is given. The
  // same holds for walk_branch_nodes.
  uint32_t i = 0;
  for (uint16_t n = t.drives.root(drive); n && i < WALK_LIMIT; n = t.nodes.node_next(n), ++i)
    if (!visit(n)) return;
}

void walk_all_drive_nodes(const ArchiveTree& t, const NodeVisit& visit) {
  bool go = true;
  // "go" carries a callback's stop out of the inner walk, which would otherwise end one drive
  // only.
  for (uint8_t d = 0; d < lib::DRIVE_COUNT && go; ++d)
    walk_drive_nodes(t, d, [&](uint16_t n) { return go = visit(n); });
}

void walk_branch_nodes(const ArchiveTree& t, uint16_t top, const NodeVisit& visit) {
  uint8_t depth = t.nodes.node_level(top);
  // The top is visited first and belongs to the branch.
  if (!visit(top)) return;
  uint32_t i = 0;
  for (uint16_t n = t.nodes.node_next(top); n && i < WALK_LIMIT && t.nodes.node_level(n) > depth;
       n = t.nodes.node_next(n), ++i)
    if (!visit(n)) return;
}

void walk_directory_files(const ArchiveTree& t, uint16_t directory, const NodeVisit& visit) {
  uint32_t i = 0;
  for (uint16_t r = t.word(directory, DN_FIRST_FILE); r && i < WALK_LIMIT; ++i) {
    uint16_t next = t.word(r, AF_NEXT);  // the callback may remove r
    if (!visit(r)) return;
    r = next;
  }
}

// ---- Window lists

uint16_t build_window_list(ArchiveTree& t, ListKind kind, uint16_t directory, uint16_t branch) {
  uint16_t count = 0;
  auto add = [&](uint16_t r) {
    // A full list returns false, which ends the walk; records beyond the capacity are left out.
    if (count >= t.pool.list_capacity()) return false;
    t.pool.set_list_slot(count++, r);
    return true;
  };
  auto matches = [&](uint16_t r) { return (t.byte(r, AF_FLAGS) & AF_MATCHES) != 0; };
  auto tagged = [&](uint16_t r) { return (t.byte(r, AF_FLAGS) & AF_TAGGED) != 0; };
  switch (kind) {
    case ListKind::DIRECTORY_ALL:
      walk_directory_files(t, directory, add);
      break;
    case ListKind::DIRECTORY_MATCHING:
      // A record that does not match must return true, or the walk would end at it.
      walk_directory_files(t, directory, [&](uint16_t r) { return !matches(r) || add(r); });
      break;
    case ListKind::ARCHIVE_MATCHING:
    case ListKind::ARCHIVE_TAGGED: {
      bool tag = kind == ListKind::ARCHIVE_TAGGED;
      auto dir = [&](uint16_t n) {
        bool go = true;
        walk_directory_files(t, n, [&](uint16_t r) {
          // A tagged file is listed only if it matches as well. The result of add is handed on
          // through "go", so a full list also stops the walk over directories.
          if (matches(r) && (!tag || tagged(r))) go = add(r);
          return go;
        });
        return go;
      };
      // A branch of 0 means the whole archive tree.
      if (branch) walk_branch_nodes(t, branch, dir);
      else walk_drive_nodes(t, ARCHIVE_DRIVE, dir);
      break;
    }
  }
  return count;
}

void remove_list_slot(ArchiveTree& t, uint16_t& count, uint16_t index) {
  if (index >= count) return;
  // The later slots move down by one, which keeps their order. Nothing is done to the record
  // itself.
  for (uint16_t k = index; k + 1 < count; ++k) t.pool.set_list_slot(k, t.pool.list_slot(uint16_t(k + 1)));
  --count;
}

SortableList window_sortable(ArchiveTree& t, uint16_t count, SortKey key, bool swap_contents) {
  SortableList l;
  // The sort works on slot indexes, and both functions keep a reference to the tree, which has to
  // outlive the list.
  l.count = count;
  l.compare = [&t, key](uint16_t i, uint16_t j) {
    return compare_records(t.pool.arena, t.pool.list_slot(i), t.pool.list_slot(j), key, t.sort);
  };
  if (!swap_contents) {
    l.exchange = [&t](uint16_t i, uint16_t j) {
      uint16_t a = t.pool.list_slot(i);
      t.pool.set_list_slot(i, t.pool.list_slot(j));
      t.pool.set_list_slot(j, a);
    };
  } else {
    // The records keep their places in the chain; their contents change
    // places, and the member records follow their contents.
    l.exchange = [&t](uint16_t i, uint16_t j) {
      uint16_t a = t.pool.list_slot(i), b = t.pool.list_slot(j);
      // Copying stops at the mark, and the fields before AF_FLAGS are left alone. AF_MEMBER
      // changes places with the rest, hence the repair of MR_FILE below.
      for (uint16_t off = AF_FLAGS; off < 32 && off != PB_MARK; ++off) {
        uint8_t x = t.byte(a, off);
        t.pool.set_byte(a, off, t.byte(b, off));
        t.pool.set_byte(b, off, x);
      }
      for (uint16_t r : {a, b})
        if (uint16_t m = t.word(r, AF_MEMBER)) sw(t, m, MR_FILE, r);
    };
  }
  return l;
}

void sort_window_list(ArchiveTree& t, uint16_t count) {
  // In path order the list stays as the tree walk built it.
  if (t.sort.path_order()) return;
  quicksort_list(window_sortable(t, count, t.sort.criterion_key()), t.sort);
}

void sort_in_path_order(ArchiveTree& t, uint16_t count) {
  quicksort_list(window_sortable(t, count, SortKey::PATH), t.sort);
}

void resort_all_directories(ArchiveTree& t) {
  walk_drive_nodes(t, ARCHIVE_DRIVE, [&](uint16_t n) {
    // The window list serves as work space here, so its former contents are lost and a window on
    // show needs its list built again. Exchanging contents sorts each chain without relinking it.
    uint16_t count = build_window_list(t, ListKind::DIRECTORY_ALL, n);
    if (count > 1) quicksort_list(window_sortable(t, count, t.sort.criterion_key(), true), t.sort);
    return true;
  });
}

bool sort_members_by(ArchiveTree& t, uint16_t count, SortKey key) {
  if (count == 0) return false;
  for (uint16_t k = 0; k < count; ++k) {
    uint16_t m = t.word(t.pool.list_slot(k), AF_MEMBER);
    if (!m) return false;  // a record without its member data
    // From here on the slots name member records instead of file records. A false result can leave
    // the first slots already replaced, so the list is then to be built again.
    t.pool.set_list_slot(k, m);
  }
  if (count > 1) quicksort_list(window_sortable(t, count, key), t.sort);
  return true;
}

// ---- Totals

namespace {

void change_totals(FileTotals& f, uint8_t flags, uint32_t size, int sign) {
  auto apply = [sign, size](uint16_t& files, uint32_t& bytes) {
    files = uint16_t(files + sign);
    bytes = sign > 0 ? bytes + size : bytes - size;
  };
  apply(f.files, f.bytes);
  // A file of 1000 bytes that matches and is tagged adds 1 and 1000 to all three pairs; an
  // untagged one that does not match adds to the first pair only.
  if (flags & AF_MATCHES) apply(f.matching_files, f.matching_bytes);
  if (flags & AF_TAGGED) apply(f.tagged_files, f.tagged_bytes);
}

}  // namespace

// Counting uses the flags and size the record has now. To change either, call remove_member first
// and this afterwards, or the sums no longer fit the records.
void add_member(ArchiveTree& t, uint16_t record) {
  uint8_t flags = t.byte(record, AF_FLAGS);
  change_totals(t.totals, flags, t.record_size(record), 1);
  if (t.word(record, AF_DIRECTORY) == t.current_node())
    change_totals(t.directory_totals, flags, t.record_size(record), 1);
}

void remove_member(ArchiveTree& t, uint16_t record) {
  uint8_t flags = t.byte(record, AF_FLAGS);
  change_totals(t.totals, flags, t.record_size(record), -1);
  if (t.word(record, AF_DIRECTORY) == t.current_node())
    change_totals(t.directory_totals, flags, t.record_size(record), -1);
}

void recompute_totals(ArchiveTree& t) {
  // Only the archive drive is counted, and the directory totals are left as they are.
  t.totals = FileTotals{};
  walk_drive_nodes(t, ARCHIVE_DRIVE, [&](uint16_t n) {
    walk_directory_files(t, n, [&](uint16_t r) {
      change_totals(t.totals, t.byte(r, AF_FLAGS), t.record_size(r), 1);
      return true;
    });
    return true;
  });
}

void directory_statistics(ArchiveTree& t, uint16_t node) {
  // add_member and remove_member keep these sums up to date for the current node, so they stay
  // right only while node is that one.
  t.directory_totals = FileTotals{};
  walk_directory_files(t, node, [&](uint16_t r) {
    change_totals(t.directory_totals, t.byte(r, AF_FLAGS), t.record_size(r), 1);
    return true;
  });
}

// ---- Compaction

namespace {

// Moves one block and corrects what names it. Blocks are known by their segment, so a link left
// behind would point into a free block. Member records have a forward link only, so prev_member
// supplies the way back.
struct Compactor {
  ArchiveTree& t;
  std::vector<uint16_t> prev_member;  // by block index
  std::vector<uint16_t> free_below;   // free blocks under the used count, lowest last
  uint16_t used;

  void move(uint16_t from) {
    uint16_t to = free_below.back();
    free_below.pop_back();
    NodePool& p = t.pool;
    uint8_t mark = p.byte(from, PB_MARK);
    copy_block_body(p, from, to);
    p.set_byte(to, PB_MARK, mark);
    p.set_byte(from, PB_MARK, MARK_FREE);
    if (mark == MARK_FILE) {
      // The neighbours are read from the copy; a file without a predecessor is named by its
      // directory's head link.
      uint16_t prev = p.word(to, AF_PREV), next = p.word(to, AF_NEXT);
      if (prev) p.set_word(prev, AF_NEXT, to);
      else p.set_word(p.word(to, AF_DIRECTORY), DN_FIRST_FILE, to);
      if (next) p.set_word(next, AF_PREV, to);
      if (uint16_t m = p.word(to, AF_MEMBER)) p.set_word(m, MR_FILE, to);
    } else if (mark == MARK_MEMBER) {
      uint16_t prev = prev_member[p.index_of(from)];
      // The table must follow the move as well, for this block and for its successor, because
      // either may be looked up in a later move.
      prev_member[p.index_of(to)] = prev;
      if (prev) p.set_word(prev, MR_NEXT, to);
      else t.member_head = to;
      if (uint16_t next = p.word(to, MR_NEXT)) prev_member[p.index_of(next)] = to;
      if (t.member_tail == from) t.member_tail = to;
      if (uint16_t f = p.word(to, MR_FILE)) p.set_word(f, AF_MEMBER, to);
    } else if (is_directory_mark(mark)) {
      uint16_t prev = p.word(to, TN_PREV), next = p.word(to, TN_NEXT);
      if (prev) p.set_word(prev, TN_NEXT, to);
      if (next) p.set_word(next, TN_PREV, to);
      uint8_t d = p.byte(to, TN_DEPTH);
      uint32_t i = 0;
      // The node's descendants directly follow it, but only those one level down name it as their
      // parent.
      for (uint16_t n = next; n && i < WALK_LIMIT && p.byte(n, TN_DEPTH) > d; n = p.word(n, TN_NEXT), ++i)
        if (p.byte(n, TN_DEPTH) == d + 1) p.set_word(n, TN_PARENT, to);
      i = 0;
      // Each file in the chain carries its directory's segment, so the whole chain is rewritten.
      for (uint16_t r = p.word(to, DN_FIRST_FILE); r && i < WALK_LIMIT; r = p.word(r, AF_NEXT), ++i)
        p.set_word(r, AF_DIRECTORY, to);
      uint8_t* rec = t.drives.records[mark - 1].data();
      for (size_t off : {lib::DR_ROOT, lib::DR_CURRENT, lib::DR_TOP, lib::DR_FURTHER})
        if (rec_word(rec, off) == from) rec_put(rec, off, to);
    }
  }
};

}  // namespace

// Segments that a caller has kept may name moved blocks afterwards. Only the first list_count
// slots and the links inside the tree are corrected.
void compact_node_pool(ArchiveTree& t, uint16_t list_count) {
  NodePool& p = t.pool;
  if (p.free_count == 0) return;
  // The used blocks are to fill the front of the pool. With 10 blocks and 2, 5 and 8 free, used is
  // 7: the gaps 2 and 5 take the blocks 7 and 9. Gaps below the limit and used blocks above it are
  // equal in number, so free_below does not run out.
  Compactor c{t, std::vector<uint16_t>(p.total_blocks, 0), {}, uint16_t(p.total_blocks - p.free_count)};
  uint32_t i = 0;
  for (uint16_t m = t.member_head, prev = 0; m && i < WALK_LIMIT; prev = m, m = p.word(m, MR_NEXT), ++i)
    if (p.holds(m)) c.prev_member[p.index_of(m)] = prev;
  // Counting down leaves the lowest gap at the back, where move takes it first.
  for (uint16_t k = c.used; k-- > 0;)
    if (p.byte(p.block_at(k), PB_MARK) == MARK_FREE) c.free_below.push_back(p.block_at(k));
  // First the records the window list shows, so that the slots follow.
  for (uint16_t s = 0; s < list_count && s < c.used; ++s) {
    uint16_t r = p.list_slot(s);
    if (p.holds(r) && p.index_of(r) >= c.used && p.byte(r, PB_MARK) != MARK_FREE) {
      // The target is noted before move removes it from free_below.
      uint16_t to = c.free_below.back();
      c.move(r);
      p.set_list_slot(s, to);
    }
  }
  for (uint16_t k = p.total_blocks; k-- > c.used;) {
    uint16_t b = p.block_at(k);
    if (p.byte(b, PB_MARK) != MARK_FREE) c.move(b);
  }
  // No gap is left, so the free list is empty and the pool ends at the last used block.
  p.free_head = 0;
  p.free_count = 0;
  p.total_blocks = c.used;
}

bool shrink_node_pool(ArchiveTree& t, uint16_t list_count) {
  // Compaction has to come first, because the resize cuts off the end of the block. If the resize
  // fails, the compacted pool stays in use at its old size.
  compact_node_pool(t, list_count);
  NodePool& p = t.pool;
  dos::Result<uint16_t> r = p.dos.resize_block(p.block_segment, uint16_t(p.total_blocks * POOL_BLOCK_PARAS));
  if (!r.ok()) return false;
  p.block_size = uint16_t(p.total_blocks * POOL_BLOCK_PARAS);
  p.state = PoolState::SHRUNK;
  return true;
}

// ---- Checking

std::string check_node_pool(const ArchiveTree& t) {
  // Returns the first disagreement found as text, or an empty string when there is none. Nothing
  // in the pool is changed.
  const NodePool& p = t.pool;
  auto seg_text = [](uint16_t s) {
    char b[8];
    snprintf(b, sizeof b, "%04X", s);
    return std::string(b);
  };
  // The free list.
  uint32_t n = 0;
  for (uint16_t b = p.free_head; b; b = p.word(b, PB_LINK)) {
    if (!p.holds(b)) return "free list leaves the pool at " + seg_text(b);
    if (p.byte(b, PB_MARK) != MARK_FREE) return "free list holds a block in use " + seg_text(b);
    // More steps than blocks means that a block came up twice.
    if (++n > p.total_blocks) return "free list loops";
  }
  if (n != p.free_count) return "free count " + std::to_string(p.free_count) + " but " + std::to_string(n) + " free";
  uint32_t in_use = 0, members = 0;
  for (uint16_t k = 0; k < p.total_blocks; ++k)
    if (p.byte(p.block_at(k), PB_MARK) != MARK_FREE) ++in_use;
  // A block marked free but not reached through the free list shows up as a difference here.
  if (in_use + n != p.total_blocks) return "blocks neither free nor in use";
  // Every drive tree, with its files.
  for (uint8_t d = 0; d < lib::DRIVE_COUNT; ++d) {
    uint16_t prev = 0;
    uint32_t steps = 0;
    for (uint16_t node = t.drives.root(d); node; prev = node, node = p.word(node, TN_NEXT)) {
      if (!p.holds(node)) return "tree link leaves the pool at " + seg_text(node);
      if (++steps > p.total_blocks) return "tree order loops";
      if (p.byte(node, PB_MARK) != d + 1) return "node " + seg_text(node) + " has a wrong mark";
      if (p.word(node, TN_PREV) != prev) return "node " + seg_text(node) + " has a wrong previous link";
      // In depth-first order the depth can grow by one at most from a node to the next, though it
      // may fall by several.
      if (prev && p.byte(node, TN_DEPTH) > p.byte(prev, TN_DEPTH) + 1) return "a node deeper than its parent allows";
      if (prev) {
        uint16_t parent = p.word(node, TN_PARENT);
        if (!p.holds(parent) || p.byte(parent, TN_DEPTH) + 1 != p.byte(node, TN_DEPTH))
          return "node " + seg_text(node) + " has a wrong parent";
      }
      uint16_t children = 0;
      uint8_t depth = p.byte(node, TN_DEPTH);
      // The count covers direct children, one level down, within the run of deeper nodes.
      for (uint16_t c = p.word(node, TN_NEXT); c && p.byte(c, TN_DEPTH) > depth; c = p.word(c, TN_NEXT))
        if (p.byte(c, TN_DEPTH) == depth + 1 && ++children > p.total_blocks) break;
      if (children != p.word(node, TN_CHILDREN)) return "node " + seg_text(node) + " has a wrong child count";
      uint16_t fprev = 0, count = 0;
      for (uint16_t r = p.word(node, DN_FIRST_FILE); r; fprev = r, r = p.word(r, AF_NEXT)) {
        if (!p.holds(r) || p.byte(r, PB_MARK) != MARK_FILE) return "file chain holds no file record at " + seg_text(r);
        if (p.word(r, AF_PREV) != fprev) return "file " + seg_text(r) + " has a wrong previous link";
        if (p.word(r, AF_DIRECTORY) != node) return "file " + seg_text(r) + " names another directory";
        if (++count > p.total_blocks) return "file chain loops";
        uint16_t m = p.word(r, AF_MEMBER);
        // A file may have no member record yet; if it has one, the two must name each other.
        if (m && (!p.holds(m) || p.byte(m, PB_MARK) != MARK_MEMBER || p.word(m, MR_FILE) != r))
          return "file " + seg_text(r) + " and its member record disagree";
      }
      if (count != p.word(node, DN_FILE_COUNT)) return "node " + seg_text(node) + " has a wrong file count";
    }
  }
  uint16_t last = 0;
  for (uint16_t m = t.member_head; m; last = m, m = p.word(m, MR_NEXT)) {
    if (!p.holds(m) || p.byte(m, PB_MARK) != MARK_MEMBER) return "member chain holds no member record at " + seg_text(m);
    if (++members > p.total_blocks) return "member chain loops";
  }
  // For an empty chain both values are 0.
  if (last != t.member_tail) return "member chain tail is wrong";
  return {};
}

}  // namespace vxr::zip
