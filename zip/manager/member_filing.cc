/*
 * Turns one raw central directory entry into a file record in the tree with a member record
 * attached. The entry's length is checked first, then the name is made a tree path, the file
 * template is filled, the file is filed under its directory, and the member fields are copied in.
 * An entry that is refused, or that names no file, leaves the tree untouched.
 */
#include "zip/manager/member_filing.h"

#include "host/host_strings.h"
#include "zip/engine/zip_engine.h"

namespace vxr::zip {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (uint32_t(le16(p + 2)) << 16); }

}  // namespace

std::optional<MemberPath> member_tree_path(std::string_view name) {
  if (member_path_refused(reinterpret_cast<const uint8_t*>(name.data()), unsigned(name.size())))
    return std::nullopt;
  // "A:\", the name and its NUL must fit the tree path.
  if (3 + name.size() + 1 > TREE_PATH_SIZE) return std::nullopt;
  std::string path = "A:\\";
  for (char c : name) path += c == '/' ? '\\' : char(host::ascii_upper(uint8_t(c)));
  size_t last = path.rfind('\\');
  MemberPath m;
  m.file = path.substr(last + 1);
  // The root's own backslash is at index 2. "docs/a.txt" becomes "A:\DOCS\A.TXT" with the last one
  // at 7, so the directory is "A:\DOCS"; for a file in the root the directory keeps its backslash
  // as "A:\".
  m.below_root = last > 2;
  m.directory = path.substr(0, last > 2 ? last : 3);
  return m;
}

FileEntryResult file_central_entry(ArchiveTree& t, const uint8_t* entry, size_t length, uint16_t ordinal,
                                   bool* has_paths, uint16_t* record) {
  // The fixed part must be present before the name length at offset 28 can be read; the next check
  // then covers the name itself.
  if (length < CENTRAL_FIXED_SIZE) return FileEntryResult::REFUSED;
  uint16_t name_length = le16(entry + 28);
  if (CENTRAL_FIXED_SIZE + name_length > length) return FileEntryResult::REFUSED;
  std::string_view name(reinterpret_cast<const char*>(entry + CENTRAL_FIXED_SIZE), name_length);
  std::optional<MemberPath> path = member_tree_path(name);
  if (!path) return FileEntryResult::REFUSED;
  // A name that ends in a separator has nothing behind it: it stands for a directory, and no
  // record is made.
  if (path->file.empty() || path->file == ".") return FileEntryResult::NOTHING;
  // Fills the shared template that file_under_path receives next, so the two calls must stay
  // together. Byte 38 is the low byte of the external attributes, where the DOS attributes lie.
  set_file_template(t, path->file, le16(entry + 14), le16(entry + 12), le32(entry + 24), entry[38]);
  std::optional<uint16_t> r = file_under_path(t, path->directory, t.drives.file_template);
  if (!r) return FileEntryResult::OUT_OF_MEMORY;
  std::optional<uint16_t> m = append_member_record(t, *r);
  if (!m) {
    // A file record without its member data would mislead every command
    // that reads one: it goes again at once.
    remove_member(t, *r);
    remove_file_record(t, *r);
    return FileEntryResult::OUT_OF_MEMORY;
  }
  NodePool& p = t.pool;
  p.set_dword(*m, MR_LOCAL_OFFSET, le32(entry + 42));
  p.set_dword(*m, MR_COMPRESSED, le32(entry + 20));
  p.set_byte(*m, MR_MADE_BY, entry[4]);
  p.set_byte(*m, MR_NEEDED, entry[6]);
  p.set_word(*m, MR_DISK, le16(entry + 34));
  p.set_word(*m, MR_METHOD, le16(entry + 10));
  p.set_dword(*m, MR_CRC, le32(entry + 16));
  p.set_word(*m, MR_INTERNAL, le16(entry + 36));
  p.set_word(*m, MR_ORDINAL, ordinal);
  p.set_word(*m, MR_FLAGS, le16(entry + 8));
  // Set but never cleared here, so one flag can gather the answer over many entries if the caller
  // starts it at false.
  if (has_paths && path->below_root) *has_paths = true;
  if (record) *record = *r;
  return FileEntryResult::FILED;
}

}  // namespace vxr::zip
