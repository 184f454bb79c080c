// The archive writer: the old archive's directory read into the member
// table, the tagged files selected against it, old and new members merged
// in name order, kept members copied, new ones compressed (Deflate, or
// stored when that does not shrink them; encrypted when asked), and the
// central directory and end record written. An existing archive is
// rewritten into a temporary archive beside it that replaces it only when
// the whole is written; a failure or a cancel removes what was written and
// leaves the old archive as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zip/compress/compress_entry.h"
#include "zip/deflate/deflate.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::zip {

enum class AddMethod : uint8_t { ADD = 'a', UPDATE = 'u', FRESHEN = 'f' };

struct WriterSettings {
  AddMethod method = AddMethod::ADD;
  deflate::DeflateLevel level = deflate::DeflateLevel::NORMAL;
  std::string work_file;           // the spill file of compressed data that does not fit in memory
  std::string password;            // empty: no encryption
  std::string self_extractor;      // the support file put in front of a new archive ("" none)
  // A new archive in the root of a removable drive that is not spanned: a
  // whole archive on each floppy.
  bool segmented = false;
  // Spanned output on a prepared floppy: always a new archive, starting with
  // the spanning mark; one that fits on its first floppy ends as an ordinary
  // archive (the mark zeroed, the label gone).
  bool spanned = false;
  uint8_t drive = 0;               // 1 = A
  // Members removed from an existing archive (delete): the old directory's
  // order kept, what stands before its first member (a self-extractor)
  // copied in front, and the archive comment left out.
  bool removing = false;
};

// Answers of the segmented output's questions.
enum DiskAnswer : int { DISK_READY = 0, DISK_CANCELLED = 1, DISK_SKIP = 2, DISK_UNKNOWN = -1 };

struct WriterHooks {
  std::function<void(std::string_view stored_name)> compressing;
  std::function<void(std::string_view stored_name)> copying;
  std::function<void(uint32_t bytes_read)> progress;  // after each buffer of file data
  std::function<bool()> cancelled;                    // per member and per buffer: true stops the run
  // Segmented output: "Drive size too small, file must be skipped" (DISK_SKIP
  // or DISK_CANCELLED); the next floppy for a member of this share of space,
  // which may rename the archive (DiskAnswer); a floppy's archive finished.
  std::function<int()> too_small;
  std::function<int(uint32_t own_share, std::string& path)> next_disk;
  std::function<void(const std::string& path)> disk_done;
  // Spanned output: the floppy for volume n (1 = the second) made ready
  // (asked for, probed, wiped and labelled); false ends the run quietly.
  std::function<bool(unsigned volume)> next_volume;
};

// A tagged file as DOS find-data gives it.
struct FoundFile {
  std::string name;  // 8.3
  uint8_t attribute = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  uint32_t when() const { return (uint32_t(date) << 16) | time; }
};

// The I/O buffer of reads, copies and the compressed data kept in memory.
inline constexpr size_t WRITER_BUFFER = 63488;
inline constexpr uint8_t VERSION_MADE_BY = 20;

class ArchiveWriter {
 public:
  ArchiveWriter(dos::Dos& d, WriterSettings settings, WriterHooks hooks);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // 0, CC_CANNOT_OPEN, CC_NOT_ZIP, CC_NO_MEMORY, CC_INVALID_DATA.
  int open_target_archive(const std::string& path);
  bool existing() const { return existing_; }
  // 0 not selected, 1 selected, CC_NO_MEMORY.
  int select_tagged_file(const std::string& stored, const FoundFile& f, uint16_t tag);
  uint32_t selected_count() const { return selected_count_; }
  uint64_t selected_bytes() const { return selected_bytes_; }
  // Pass 2: the first call merges; every member up to this tagged file's
  // is written. 0 or a code (CC_TAGGED_OPEN when the file does not open).
  int write_members_up_to(const std::string& path, uint16_t tag);
  // The rest of the kept members, the directory, the end record; the new
  // archive takes the old one's place. 0 or a code.
  int finish_archive();
  // Removes what was written (the new or temporary archive, the work file).
  void abandon();
  // Removing: member i of the old directory is not written again.
  void drop_member(size_t i) { table_[i]->mark(MARK_SKIPPED); }

  const MemberTable& members() const { return table_; }

 private:
  struct Output;
  struct Spill;

  int read_old_directory(uint16_t old);
  int find_end_record(uint16_t old, uint32_t size, uint32_t* at);
  int merge();
  int copy_member(CompressEntry& e);
  int compress_member(CompressEntry& e, const std::string& path);
  int write_header(const CompressEntry& e, bool central);
  int prefix_self_extractor();
  int copy_old_prefix();
  int copy_old_bytes(uint32_t at, uint32_t count);
  void close_files();
  // Segmented output: room on this floppy for the member, or the next floppy.
  int segment_room(CompressEntry& e, bool* skip);
  int close_disk_archive();
  int open_disk_archive();
  void read_disk_space();
  // Spanned output: a full floppy closed, the next one opened.
  int change_volume();
  // Where a stream position lies: its volume and the offset in it.
  std::pair<uint16_t, uint32_t> volume_of(uint64_t pos, uint32_t length) const;

  dos::Dos& d_;
  WriterSettings s_;
  WriterHooks hooks_;
  std::string path_, temp_path_;
  bool existing_ = false, merged_ = false;
  uint16_t old_ = 0;
  bool old_open_ = false;
  FoundFile archive_file_;
  std::vector<uint8_t> end_record_;  // the old end record with its comment, or 22 bytes of a new one
  MemberTable table_, new_members_;
  size_t next_lookup_ = 0, next_write_ = 0;
  uint32_t selected_count_ = 0;
  uint64_t selected_bytes_ = 0;
  std::unique_ptr<Output> out_;
  std::unique_ptr<Spill> spill_;
  std::unique_ptr<deflate::Deflater> deflater_;
  std::vector<uint8_t> buffer_;
  // Segmented output: the first member of this floppy's archive, the
  // directory bytes counted in the run, the floppy's free and total bytes,
  // the support file's length.
  size_t disk_first_ = 0;
  uint32_t members_on_disk_ = 0;
  uint64_t central_bytes_ = 0, disk_free_ = 0, disk_total_ = 0, prefix_length_ = 0;
  // Spanned output: the sizes of the finished volumes.
  std::vector<uint32_t> volume_sizes_;
};

}  // namespace vxr::zip
