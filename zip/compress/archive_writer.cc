/*
 * Writes a ZIP archive through DOS calls, either new or by rebuilding an old one into a temporary
 * file that replaces it at the end. A caller opens the target, selects files, has the members
 * written in table order, and then finishes or abandons the archive. Selection only edits and
 * marks directory records; the first write merges new records into the table, and a write cursor
 * then moves through it once. Compressed data waits in the spill until its size and CRC are known,
 * because the local header goes out first. Segmented output makes a whole archive per floppy,
 * spanned output one stream cut into volumes.
 */
#include "zip/compress/archive_writer.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos/dos.h"
#include "zip/compress/compress_codes.h"
#include "zip/compress/spanned_disk.h"
#include "zip/deflate/text_check.h"
#include "zip/engine/crc32.h"
#include "zip/engine/zip_crypt.h"

namespace vxr::zip {

namespace {

constexpr uint32_t ZIP_LIMIT = 0xFFFFFFFFu;  // sizes and offsets of the 32-bit format
constexpr size_t OUTPUT_BUFFER = 32768;
constexpr size_t COPY_PIECE = 32768;
constexpr unsigned END_SEARCH_WINDOW = 1024, END_SEARCH_STEP = 1002;

constexpr uint8_t ATTR_ARCHIVE_BIT = 0x20;
constexpr size_t DTA_ATTR = 0x15, DTA_TIME = 0x16, DTA_DATE = 0x18, DTA_SIZE = 0x1A, DTA_NAME = 0x1E;

// Reads exactly n bytes at pos; false when the file has fewer or DOS fails.
bool read_at(dos::Dos& d, uint16_t h, uint32_t pos, void* buf, uint32_t n) {
  if (!d.seek(h, int32_t(pos), dos::SEEK_FROM_START).ok()) return false;
  auto r = d.read(h, buf, n);
  return r.ok() && r.value == n;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// Find-first of one file: its 8.3 name, attribute, time, date and size.
std::optional<FoundFile> find_file(dos::Dos& d, std::string_view path) {
  // DOS puts its find results in the current transfer area, so a private one is set for the call
  // and the old one restored before the result is tested. Directories and volume labels are not in
  // the search mask. The name field holds at most 13 bytes: 8, a dot, 3 and the ending zero.
  std::array<uint8_t, dos::DTA_SIZE> dta{};
  uint8_t* old = d.dta();
  d.set_dta(dta.data());
  bool ok = d.find_first(path, dos::ATTR_HIDDEN | dos::ATTR_SYSTEM | dos::ATTR_READ_ONLY | dos::ATTR_ARCHIVE).ok();
  d.set_dta(old);
  if (!ok) return std::nullopt;
  FoundFile f;
  const char* name = reinterpret_cast<const char*>(dta.data() + DTA_NAME);
  f.name.assign(name, strnlen(name, 13));
  f.attribute = dta[DTA_ATTR];
  f.time = get16(dta.data() + DTA_TIME);
  f.date = get16(dta.data() + DTA_DATE);
  f.size = get32(dta.data() + DTA_SIZE);
  return f;
}

// The temporary archive beside the old one: the extension becomes "$AA",
// "$AB" ... "$ZZ", the first that is free.
std::optional<std::string> temporary_name(dos::Dos& d, const std::string& path) {
  // A dot counts as the extension's only when it comes after the last separator. "C:\A.B\FILE"
  // therefore becomes "C:\A.B\FILE.$AA", while "ARC.ZIP" becomes "ARC.$AA". A name is taken as
  // free when its attributes cannot be read; the exclusive create in open_target_archive is what
  // finally settles it.
  size_t sep = path.find_last_of("\\:");
  size_t dot = path.rfind('.');
  std::string base = dot == std::string::npos || (sep != std::string::npos && dot < sep) ? path + "." : path.substr(0, dot + 1);
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) {
      std::string t = base + "$" + a + b;
      if (!d.get_attributes(t).ok()) return t;
    }
  return std::nullopt;
}

// The 12 bytes in front of an encrypted member's data: 11 random ones and
// the CRC's high byte, which the reader checks the password with.
void encryption_header(uint32_t crc, uint8_t out[ENCRYPTION_HEADER_SIZE]) {
  // getrandom may return fewer bytes than asked or be interrupted, so the loop carries on from
  // what it already has.
  size_t got = 0;
  while (got < ENCRYPTION_HEADER_SIZE - 1) {
    ssize_t n = ::getrandom(out + got, ENCRYPTION_HEADER_SIZE - 1 - got, 0);
    if (n > 0) got += size_t(n);
  }
  out[ENCRYPTION_HEADER_SIZE - 1] = uint8_t(crc >> 24);
}

}  // namespace

// The archive being written: a buffer in front of the DOS handle, and the
// position of the next byte (file position plus what the buffer holds).
// Bytes written through put() are encrypted when the member asks for it.
struct ArchiveWriter::Output {
  dos::Dos& d;
  uint16_t handle;
  std::vector<uint8_t> buf;
  uint64_t flushed = 0;
  ZipKeys* keys = nullptr;  // the member's keys while its data goes out
  // Spanned output: the headers in the buffer (stream position, length),
  // which never straddle two volumes, the bytes on this volume, and what
  // changes the volume when DOS says it is full.
  std::vector<std::pair<uint64_t, uint32_t>> headers;
  // flush must bring this up to date before it calls volume_full, since change_volume records it
  // as the finished volume's size, and sets it to 0 afterwards.
  uint64_t on_volume = 0;
  std::function<int()> volume_full;

  Output(dos::Dos& dos, uint16_t h) : d(dos), handle(h) { buf.reserve(OUTPUT_BUFFER); }
  uint64_t position() const { return flushed + buf.size(); }
  // Must be called directly before the put() of that header, because it notes the current position
  // as the header's start.
  void header(uint32_t length) { headers.push_back({position(), length}); }
  int flush() {
    size_t at = 0;
    while (at < buf.size()) {
      auto r = d.write(handle, buf.data() + at, uint32_t(buf.size() - at));
      if (!r.ok()) return CC_WRITE_FAILED;
      if (r.value == buf.size() - at) {
        on_volume += r.value;
        break;
      }
      if (!volume_full) return CC_ARCHIVE_DISK_FULL;
      // Fewer bytes written than asked means the disk is full. Say 20000 went out and a 46-byte
      // header starts at 19990: it would end at 20036, so end moves back to 19990, the volume is
      // cut there, and the header is written again from its first byte on the next volume.
      size_t end = at + r.value;
      // A header cut by the volume's end goes whole to the next one.
      for (const auto& [pos, length] : headers) {
        size_t start = size_t(pos - flushed);
        if (start >= at && start < end && start + length > end) {
          // A DOS write of zero bytes cuts the file at the current position. on_volume still
          // excludes this round's bytes here, so start - at is added to it.
          if (!d.seek(handle, int32_t(on_volume + (start - at)), dos::SEEK_FROM_START).ok() ||
              !d.write(handle, nullptr, 0).ok())
            return CC_WRITE_FAILED;
          end = start;
          break;
        }
      }
      on_volume += end - at;
      if (int rc = volume_full()) return rc;
      on_volume = 0;
      at = end;
    }
    flushed += buf.size();
    buf.clear();
    headers.clear();
    return CC_OK;
  }
  int put(const uint8_t* p, size_t n) {
    // The limit is tested on the position in the whole output, including what is still buffered,
    // so offsets stored later fit 32 bits.
    if (position() + n > ZIP_LIMIT) return CC_FILE_TOO_LARGE;
    while (n) {
      size_t take = std::min(n, OUTPUT_BUFFER - buf.size());
      size_t at = buf.size();
      buf.insert(buf.end(), p, p + take);
      // Encryption works on the copy in the buffer, so the caller's bytes stay plain. The cipher's
      // state advances with each byte, so bytes must pass through once and in file order.
      if (keys)
        for (size_t i = at; i < buf.size(); ++i) buf[i] = keys->encrypt(buf[i]);
      p += take, n -= take;
      if (buf.size() == OUTPUT_BUFFER)
        if (int rc = flush()) return rc;
    }
    return CC_OK;
  }
};

// Where a member's compressed data waits until its size is known: memory
// first, then the work file, made when it is first needed.
struct ArchiveWriter::Spill : deflate::DeflateSink {
  dos::Dos& d;
  std::string path;
  std::vector<uint8_t> mem;
  bool made = false;
  uint16_t handle = 0;
  uint64_t spilled = 0;

  Spill(dos::Dos& dos, std::string p) : d(dos), path(std::move(p)) { mem.reserve(WRITER_BUFFER); }
  uint64_t size() const { return mem.size() + spilled; }
  int make() {
    // A name that is there already is never followed or reused: a private
    // file of a name of its own then.
    auto h = d.create_new(path, 0, dos::NewFile::PRIVATE);
    if (!h.ok()) {
      size_t cut = path.find_last_of('\\');
      auto t = d.create_temporary(cut == std::string::npos ? std::string() : path.substr(0, cut + 1), 0);
      if (!t.ok()) return CC_WORK_DISK_FULL;
      // The name actually used replaces the wanted one, so that remove() deletes this file and not
      // the one that was already there.
      path = t.value.path;
      handle = t.value.handle;
    } else {
      handle = h.value;
    }
    made = true;
    return CC_OK;
  }
  // Memory holds the newest bytes; when it is full they go to the work file.
  int write(const uint8_t* p, size_t n) override {
    while (n) {
      size_t take = std::min(n, WRITER_BUFFER - mem.size());
      mem.insert(mem.end(), p, p + take);
      p += take, n -= take;
      // A member smaller than WRITER_BUFFER ends here and needs no work file. A full buffer is
      // written out at once, so a successful call leaves room and the next one can take at least a
      // byte.
      if (mem.size() < WRITER_BUFFER) break;
      if (!made)
        if (int rc = make()) return rc;
      auto r = d.write(handle, mem.data(), uint32_t(mem.size()));
      if (!r.ok()) return CC_WRITE_FAILED;
      if (r.value < mem.size()) return CC_WORK_DISK_FULL;
      spilled += mem.size();
      mem.clear();
    }
    return CC_OK;
  }
  // Called before each member. The work file stays open for reuse and is cut to length 0 by the
  // zero-byte write, which keeps an earlier member's data out of this one.
  void reset() {
    mem.clear();
    if (made && spilled) {
      d.seek(handle, 0, dos::SEEK_FROM_START);
      d.write(handle, nullptr, 0);
    }
    spilled = 0;
  }
  // The data in order: the work file from its start, then memory.
  int replay(Output& out, std::vector<uint8_t>& buf) {
    // buf is just scratch space for the copy. put() encrypts when the member's keys are set, so
    // the spilled data itself is unencrypted.
    if (spilled) {
      if (!d.seek(handle, 0, dos::SEEK_FROM_START).ok()) return CC_WRITE_FAILED;
      for (uint64_t left = spilled; left;) {
        uint32_t n = uint32_t(std::min<uint64_t>(left, buf.size()));
        auto r = d.read(handle, buf.data(), n);
        if (!r.ok() || r.value != n) return CC_WRITE_FAILED;
        if (int rc = out.put(buf.data(), n)) return rc;
        left -= n;
      }
      // Puts the file position back behind the spilled bytes, where a further write() would
      // continue.
      d.seek(handle, int32_t(spilled), dos::SEEK_FROM_START);
    }
    return out.put(mem.data(), mem.size());
  }
  void remove() {
    if (!made) return;
    d.close(handle);
    d.remove(path);
    made = false;
  }
};

namespace {

// The tagged file's bytes for the compressor: the first buffer (already
// read for the text check), then the file; the CRC over all of them, and
// progress and the cancel test after every buffer.
struct FileInput : deflate::DeflateInput {
  dos::Dos& d;
  uint16_t handle;
  const uint8_t* first;
  size_t first_left;
  const WriterHooks& hooks;
  // Starts as all ones and is kept uninverted; compress_member inverts it once after the last read
  // to get the stored CRC.
  uint32_t crc = 0xFFFFFFFFu;

  FileInput(dos::Dos& dos, uint16_t h, const uint8_t* f, size_t n, const WriterHooks& k)
      : d(dos), handle(h), first(f), first_left(n), hooks(k) {}
  // However much the compressor asks for, the file is read a buffer at a
  // time, each with its progress and its cancel test.
  long read(uint8_t* buf, size_t n) override {
    size_t total = 0;
    while (total < n) {
      size_t want = std::min(n - total, WRITER_BUFFER), got;
      if (first_left) {
        got = std::min(want, first_left);
        std::memcpy(buf + total, first, got);
        first += got, first_left -= got;
      } else {
        auto r = d.read(handle, buf + total, uint32_t(want));
        if (!r.ok()) return CC_READ_FAILED;
        got = r.value;
      }
      crc = crc32_update(crc, buf + total, got);
      total += got;
      if (got && hooks.progress) hooks.progress(uint32_t(got));
      if (hooks.cancelled && hooks.cancelled()) return CC_CANCELLED;
      // A short piece ends the call even before the end of the file. If 100 bytes of the first
      // buffer are left and 4000 are wanted, 100 are returned, and the next call goes on from the
      // handle, which already stands behind that buffer.
      if (got < want) break;
    }
    return long(total);
  }
};

}  // namespace

ArchiveWriter::ArchiveWriter(dos::Dos& d, WriterSettings settings, WriterHooks hooks)
    : d_(d), s_(std::move(settings)), hooks_(std::move(hooks)), buffer_(WRITER_BUFFER) {}

ArchiveWriter::~ArchiveWriter() {
  // The password is overwritten while the string still owns its memory. Closing does not delete an
  // unfinished output file; abandon() does that.
  wipe_bytes(s_.password.data(), s_.password.size());
  close_files();
}

void ArchiveWriter::close_files() {
  if (old_open_) d_.close(old_);
  old_open_ = false;
  if (out_) {
    d_.close(out_->handle);
    out_.reset();
  }
  if (spill_) spill_->remove();
}

void ArchiveWriter::abandon() {
  // Must be read before close_files() clears out_. For an existing archive just the temporary file
  // is deleted and the old one stays. In segmented mode a floppy already closed has no output, so
  // its finished archive is kept.
  bool had_output = out_ != nullptr;
  close_files();
  if (had_output) d_.remove(existing_ ? temp_path_ : path_);
}

int ArchiveWriter::find_end_record(uint16_t old, uint32_t size, uint32_t* at) {
  // Looks backwards from the end of the file in windows that overlap by the 22 bytes of the fixed
  // record, so a signature on an edge is found in the next window. With 5000 bytes the starts are
  // 3976, 2974, 1972, 970 and 0, the last window being 992 long. Within a window the last match
  // wins, being nearest the end.
  uint32_t window = std::min<uint32_t>(size, END_SEARCH_WINDOW);
  if (window < END_FIXED_SIZE) return CC_NOT_ZIP;
  uint32_t pos = size - window;
  std::vector<uint8_t> w(END_SEARCH_WINDOW);
  for (;;) {
    if (!read_at(d_, old, pos, w.data(), window)) return CC_CANNOT_OPEN;
    std::optional<uint32_t> found;
    for (uint32_t i = 0; i < window - 18; ++i)
      if (std::memcmp(w.data() + i, SIG_END, 4) == 0) found = i;
    if (found) {
      *at = pos + *found;
      return CC_OK;
    }
    if (pos == 0) return CC_CANNOT_OPEN;
    uint32_t back = pos >= END_SEARCH_STEP ? pos - END_SEARCH_STEP : 0;
    window = std::min<uint32_t>(END_SEARCH_WINDOW, pos - back + END_FIXED_SIZE);
    window = std::min(window, size - back);
    pos = back;
  }
}

int ArchiveWriter::read_old_directory(uint16_t old) {
  auto end = d_.seek(old, 0, dos::SEEK_FROM_END);
  if (!end.ok()) return CC_CANNOT_OPEN;
  uint32_t at = 0;
  if (int rc = find_end_record(old, end.value, &at)) return rc;
  end_record_.assign(END_FIXED_SIZE, 0);
  if (!read_at(d_, old, at, end_record_.data(), END_FIXED_SIZE)) return CC_CANNOT_OPEN;
  uint16_t comment = get16(end_record_.data() + END_COMMENT_LENGTH);
  // The read just above proved that the fixed part is all there, so the subtraction cannot go
  // below zero. A comment cut off by the end of the file is taken as far as it goes, and its
  // length field is corrected below to match.
  uint16_t have = uint16_t(std::min<uint32_t>(comment, end.value - at - END_FIXED_SIZE));
  end_record_.resize(END_FIXED_SIZE + have);
  if (have && !read_at(d_, old, at + END_FIXED_SIZE, end_record_.data() + END_FIXED_SIZE, have))
    return CC_CANNOT_OPEN;
  put16(end_record_.data() + END_COMMENT_LENGTH, have);

  uint16_t total = get16(end_record_.data() + END_TOTAL_ENTRIES);
  uint32_t pos = get32(end_record_.data() + END_DIRECTORY_OFFSET);
  for (uint32_t i = 0; i < total; ++i) {
    if (table_.size() >= MEMBER_TABLE_MAX) return CC_NO_MEMORY;
    auto e = std::make_unique<CompressEntry>();
    e->record.resize(CEN_FIXED_SIZE);
    if (!read_at(d_, old, pos, e->record.data(), CEN_FIXED_SIZE) || std::memcmp(e->record.data(), SIG_CENTRAL, 4))
      return CC_INVALID_DATA;
    // Added in 32 bits, because three 16-bit lengths can exceed 65535 and would wrap to a small
    // sum.
    uint32_t rest = uint32_t(e->u16(CEN_NAME_LENGTH)) + e->u16(CEN_EXTRA_LENGTH) + e->u16(CEN_COMMENT_LENGTH);
    if (rest >= FIELD_LENGTHS_MAX || e->u16(CEN_NAME_LENGTH) > STORED_NAME_MAX) return CC_NOT_ZIP;
    e->record.resize(CEN_FIXED_SIZE + rest);
    if (rest && !read_at(d_, old, pos + CEN_FIXED_SIZE, e->record.data() + CEN_FIXED_SIZE, rest))
      return CC_INVALID_DATA;
    // The writer's marks live in the record's flags word, so bits from the old archive must be
    // cleared or they would read as marks. write_header and copy_member strip them again on the
    // way out.
    e->unmark(MARKS);
    pos += CEN_FIXED_SIZE + rest;
    table_.push_back(std::move(e));
  }
  // When removing, the archive comment is dropped and the members keep their order. Otherwise the
  // table must be in name order, because select_tagged_file searches it with a cursor that moves
  // forward only.
  if (s_.removing) {
    put16(end_record_.data() + END_COMMENT_LENGTH, 0);
    end_record_.resize(END_FIXED_SIZE);
  } else if (!in_name_order(table_)) {
    shuffle_and_sort(table_);
  }
  return CC_OK;
}

int ArchiveWriter::open_target_archive(const std::string& path) {
  path_ = path;
  // Spanned output pretends that the archive is missing, so it always takes the path for a new one
  // and never updates.
  auto h = s_.spanned ? dos::Result<uint16_t>{dos::ERR_FILE_NOT_FOUND, 0} : d_.open(path, dos::OPEN_READ);
  if (h.ok()) {
    existing_ = true;
    old_ = h.value;
    old_open_ = true;
    // Kept so that select_tagged_file can recognise the archive among the tagged files.
    if (auto f = find_file(d_, path)) archive_file_ = *f;
    if (int rc = read_old_directory(old_)) return rc;
    std::optional<std::string> temp = temporary_name(d_, path);
    if (!temp) return CC_CANNOT_OPEN;
    auto t = d_.create_new(*temp, 0, dos::NewFile::ORDINARY);
    if (!t.ok()) return CC_CANNOT_OPEN;
    temp_path_ = *temp;
    out_ = std::make_unique<Output>(d_, t.value);
  } else {
    // Only a missing archive is made new: any other refusal (access,
    // sharing, too many files) must never cost an existing one its contents.
    if (h.error != dos::ERR_FILE_NOT_FOUND) return CC_CANNOT_OPEN;
    auto c = d_.create_new(path, 0, dos::NewFile::ORDINARY);
    if (!c.ok()) return CC_CANNOT_OPEN;
    out_ = std::make_unique<Output>(d_, c.value);
    if (s_.spanned) out_->volume_full = [this] { return change_volume(); };
    end_record_.assign(END_FIXED_SIZE, 0);
    std::memcpy(end_record_.data(), SIG_END, 4);
  }
  spill_ = std::make_unique<Spill>(d_, s_.work_file);
  return CC_OK;
}

// Returns 1 when the file was selected, 0 when it was passed over, and otherwise an error code.
// Files must come in the table's name order. With A, C, E in the table, asking for B stops the
// cursor at C and a following C is found; an A after that would be missed and taken as new.
int ArchiveWriter::select_tagged_file(const std::string& stored, const FoundFile& f, uint16_t tag) {
  if (f.size == ZIP_LIMIT) return CC_FILE_TOO_LARGE;  // DOS says so for 4 GiB and more
  if (existing_ && same_name(f.name, archive_file_.name) && f.time == archive_file_.time &&
      f.date == archive_file_.date)
    return 0;  // the archive itself
  if (existing_) {
    size_t i = next_lookup_;
    while (i < table_.size() && compare_stored_names(table_[i]->name(), stored) < 0) ++i;
    next_lookup_ = i;
    if (i < table_.size() && table_[i]->name() == stored) {
      CompressEntry& e = *table_[i];
      next_lookup_ = i + 1;
      // The tag is set even if the file turns out not to be newer: the member is then copied, not
      // compressed, when write_members_up_to reaches that tag.
      e.tag = tag;
      // ADD replaces the member whatever its date; the other methods need a file strictly newer
      // than the stored one.
      if (s_.method != AddMethod::ADD && f.when() <= e.when()) return 0;
      e.set16(CEN_TIME, f.time);
      e.set16(CEN_DATE, f.date);
      e.set32(CEN_UNCOMPRESSED, f.size);
      e.record[CEN_EXTERNAL_ATTR] = uint8_t(f.attribute | ATTR_ARCHIVE_BIT);
      e.mark(MARK_COMPRESS);
      ++selected_count_;
      selected_bytes_ += f.size;
      return 1;
    }
  }
  if (s_.method == AddMethod::FRESHEN) return 0;
  if (table_.size() + new_members_.size() >= MEMBER_TABLE_MAX) return CC_NO_MEMORY;
  auto e = std::make_unique<CompressEntry>();
  e->tag = tag;
  // The signature stays zero until merge() fills it in. The size set here is what DOS reported;
  // compress_member replaces it with the bytes really read.
  e->record.assign(CEN_FIXED_SIZE + stored.size(), 0);
  e->set16(CEN_TIME, f.time);
  e->set16(CEN_DATE, f.date);
  e->set32(CEN_UNCOMPRESSED, f.size);
  e->set16(CEN_NAME_LENGTH, uint16_t(stored.size()));
  e->record[CEN_EXTERNAL_ATTR] = uint8_t(f.attribute | ATTR_ARCHIVE_BIT);
  std::memcpy(e->record.data() + CEN_FIXED_SIZE, stored.data(), stored.size());
  e->mark(MARK_COMPRESS);
  new_members_.push_back(std::move(e));
  ++selected_count_;
  selected_bytes_ += f.size;
  return 1;
}

int ArchiveWriter::prefix_self_extractor() {
  auto h = d_.open(s_.self_extractor, dos::OPEN_READ);
  if (!h.ok()) return CC_SFX_OPEN;
  int rc = CC_OK;
  for (;;) {
    auto r = d_.read(h.value, buffer_.data(), uint32_t(buffer_.size()));
    if (!r.ok()) {
      rc = CC_SFX_READ;
      break;
    }
    if (!r.value) break;
    if ((rc = out_->put(buffer_.data(), r.value))) break;
    // segment_room counts these bytes in the space a member needs.
    prefix_length_ += r.value;
  }
  d_.close(h.value);
  return rc;
}

// The bytes before the old archive's first member go along unchanged.
int ArchiveWriter::copy_old_prefix() {
  // The lowest local header offset marks the end of the prefix, since the directory's order need
  // not be the order of the data. With no members, everything before the directory counts as
  // prefix.
  uint32_t first = 0xFFFFFFFFu;
  for (const auto& e : table_) first = std::min(first, e->u32(CEN_LOCAL_OFFSET));
  if (table_.empty()) first = get32(end_record_.data() + END_DIRECTORY_OFFSET);
  return copy_old_bytes(0, first);
}

// count bytes of the old archive from position at into the output.
int ArchiveWriter::copy_old_bytes(uint32_t at, uint32_t count) {
  // Shares buffer_ with the other copy loops, so it must hold at least COPY_PIECE bytes. A short
  // read is an error, because the count came from the archive's own records.
  if (!d_.seek(old_, int32_t(at), dos::SEEK_FROM_START).ok()) return CC_INVALID_DATA;
  for (uint32_t left = count; left;) {
    uint32_t n = std::min<uint32_t>(left, COPY_PIECE);
    auto r = d_.read(old_, buffer_.data(), n);
    if (!r.ok() || r.value != n) return CC_INVALID_DATA;
    if (int rc = out_->put(buffer_.data(), n)) return rc;
    left -= n;
  }
  return CC_OK;
}

int ArchiveWriter::merge() {
  // Runs once, at the first write or at the finish, so all selecting must be over by then. New
  // members are sorted in among the old ones only for an existing archive; a new archive keeps the
  // order of selection.
  merged_ = true;
  bool added = !new_members_.empty();
  for (auto& e : new_members_) {
    std::memcpy(e->record.data(), SIG_CENTRAL, 4);
    table_.push_back(std::move(e));
  }
  new_members_.clear();
  if (existing_ && added) shuffle_and_sort(table_);
  deflater_ = deflate::Deflater::create();
  if (!deflater_) return CC_NO_MEMORY;
  // The mark has to be the first four bytes of the output, as finish_archive overwrites position 0
  // if everything fitted on one floppy.
  if (s_.spanned) {
    static constexpr uint8_t SPANNING_MARK[4] = {'P', 'K', 7, 8};
    if (int rc = out_->put(SPANNING_MARK, 4)) return rc;
  }
  if (!existing_ && !s_.self_extractor.empty())
    if (int rc = prefix_self_extractor()) return rc;
  if (existing_ && s_.removing)
    if (int rc = copy_old_prefix()) return rc;
  if (s_.segmented && !existing_) read_disk_space();  // the first floppy, its archive just made
  return CC_OK;
}

void ArchiveWriter::read_disk_space() {
  auto f = d_.disk_free(s_.drive);
  // If DOS cannot tell, both sizes become 0 and no member seems to fit. The products are taken in
  // 64 bits, as large disks exceed 32.
  uint64_t cluster = f.ok() ? uint64_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector : 0;
  disk_free_ = f.ok() ? cluster * f.value.free_clusters : 0;
  disk_total_ = f.ok() ? cluster * f.value.total_clusters : 0;
}

// This floppy's archive made whole: the directory of the members on it
// (version made by 11), the end record; an archive that got no member goes.
int ArchiveWriter::close_disk_archive() {
  if (!out_) return CC_OK;
  if (members_on_disk_ == 0) {
    d_.close(out_->handle);
    out_.reset();
    d_.remove(path_);
    return CC_OK;
  }
  uint64_t directory = out_->position(), bytes = 0;
  uint32_t count = 0;
  for (size_t i = disk_first_; i < table_.size(); ++i) {
    CompressEntry& e = *table_[i];
    // The member now looking for room is in the table but not marked done, so it is left out of
    // this floppy's directory. Skipped members also carry the done mark, hence the second test.
    if (!e.marked(MARK_DONE) || e.marked(MARK_SKIPPED)) continue;
    e.set16(CEN_VERSION_MADE, 11);
    if (int rc = write_header(e, true)) return rc;
    bytes += e.record.size();
    ++count;
  }
  std::vector<uint8_t> end(END_FIXED_SIZE, 0);
  std::memcpy(end.data(), SIG_END, 4);
  put16(end.data() + END_DISK_ENTRIES, uint16_t(count));
  put16(end.data() + END_TOTAL_ENTRIES, uint16_t(count));
  put32(end.data() + END_DIRECTORY_SIZE, uint32_t(bytes));
  put32(end.data() + END_DIRECTORY_OFFSET, uint32_t(directory));
  if (int rc = out_->put(end.data(), end.size())) return rc;
  if (int rc = out_->flush()) return rc;
  d_.close(out_->handle);
  out_.reset();
  if (hooks_.disk_done) hooks_.disk_done(path_);
  return CC_OK;
}

// The archive of a new floppy, made just before its first write (a member
// skipped at the disk prompt never leaves a closed archive to write to).
int ArchiveWriter::open_disk_archive() {
  auto c = d_.create_new(path_, 0, dos::NewFile::ORDINARY);
  if (!c.ok()) return CC_CANNOT_OPEN;
  out_ = std::make_unique<Output>(d_, c.value);
  // The directory of this floppy will start from the member about to be written. prefix_length_ is
  // zeroed first because prefix_self_extractor adds to it.
  disk_first_ = next_write_;
  members_on_disk_ = 0;
  prefix_length_ = 0;
  if (!s_.self_extractor.empty())
    if (int rc = prefix_self_extractor()) return rc;
  return CC_OK;
}

int ArchiveWriter::segment_room(CompressEntry& e, bool* skip) {
  // 98 is the fixed part of a local header (30), a directory record (46) and the end record (22);
  // the name is stored twice. A member of 10000 compressed bytes with an 8-letter name thus needs
  // 10114, plus any self-extractor.
  uint64_t own = uint64_t(e.u32(CEN_COMPRESSED)) + 2u * e.u16(CEN_NAME_LENGTH) + 98 + prefix_length_;
  for (;;) {
    uint64_t need = (out_ ? out_->position() : prefix_length_) + own + central_bytes_;
    if (out_ && need < disk_free_) {
      central_bytes_ += CEN_FIXED_SIZE + e.u16(CEN_NAME_LENGTH);
      return CC_OK;
    }
    // Not even an empty floppy of this size could hold the member, so changing floppies would not
    // help. Skipping it is refused when it is the last member and this floppy has none, as nothing
    // would be left to write.
    if (disk_total_ < own) {
      int a = hooks_.too_small ? hooks_.too_small() : DISK_CANCELLED;
      bool last = next_write_ + 1 == table_.size();
      if (a != DISK_SKIP || (members_on_disk_ == 0 && last)) return CC_CANCELLED;
      *skip = true;
      return CC_OK;
    }
    // The full floppy gets its directory before the prompt, while it is still in the drive. The
    // loop then tests the new floppy's free space in the same way.
    if (int rc = close_disk_archive()) return rc;
    int a = hooks_.next_disk ? hooks_.next_disk(uint32_t(std::min<uint64_t>(own, ZIP_LIMIT)), path_) : DISK_CANCELLED;
    if (a == DISK_CANCELLED) return CC_CANCELLED;
    if (a == DISK_UNKNOWN) return -105;
    read_disk_space();
    if (a == DISK_SKIP) {
      *skip = true;
      return CC_OK;
    }
    if (int rc = open_disk_archive()) return rc;
  }
}

int ArchiveWriter::write_header(const CompressEntry& e, bool central) {
  std::vector<uint8_t> h;

  if (central) {
    h.assign(e.record.begin(), e.record.end());
    put16(h.data() + CEN_FLAGS, uint16_t(e.flags() & ~MARKS));
  } else {
    h.assign(LOC_FIXED_SIZE, 0);
    std::memcpy(h.data(), SIG_LOCAL, 4);
    // From the version needed to the extra length, 26 bytes have the same layout in both kinds of
    // header. The extra length is zeroed afterwards because just the name follows here.
    std::memcpy(h.data() + LOC_VERSION_NEEDED, e.record.data() + CEN_VERSION_NEEDED, 26);
    put16(h.data() + LOC_FLAGS, uint16_t(e.flags() & ~MARKS));
    h.insert(h.end(), e.record.begin() + CEN_FIXED_SIZE, e.record.begin() + CEN_FIXED_SIZE + e.u16(CEN_NAME_LENGTH));
    put16(h.data() + LOC_EXTRA_LENGTH, 0);
  }
  out_->header(uint32_t(h.size()));
  return out_->put(h.data(), h.size());
}

int ArchiveWriter::change_volume() {
  if (volume_sizes_.size() + 1 >= SPANNED_VOLUMES_MAX) return CC_TOO_MANY_VOLUMES;
  // The volume's final length goes in before the prompt; volume_of later adds these up to turn
  // stream positions into a floppy and an offset.
  volume_sizes_.push_back(uint32_t(out_->on_volume));
  d_.close(out_->handle);
  // DOS must empty its buffers before the floppy is taken out of the drive.
  d_.disk_reset();
  if (!hooks_.next_volume || !hooks_.next_volume(unsigned(volume_sizes_.size()))) return CC_CANCELLED;
  auto c = d_.create_new(path_, 0, dos::NewFile::ORDINARY);
  if (!c.ok()) return CC_CANCELLED;
  out_->handle = c.value;
  return CC_OK;
}

// length keeps a header that would not fit from being placed on the earlier volume. If the first
// volume was cut to 990 bytes, a 30-byte header at stream position 990 gives 1020, more than 990,
// so it is on disk 1 at offset 0.
std::pair<uint16_t, uint32_t> ArchiveWriter::volume_of(uint64_t pos, uint32_t length) const {
  uint16_t disk = 0;
  uint64_t base = 0;
  while (disk < volume_sizes_.size() && pos + length > base + volume_sizes_[disk]) base += volume_sizes_[disk++];
  return {disk, uint32_t(pos - base)};
}

int ArchiveWriter::copy_member(CompressEntry& e) {
  if (hooks_.copying) hooks_.copying(e.name());
  uint8_t local[LOC_FIXED_SIZE];
  // Read before the record's offset is overwritten with the new position below; the data copy at
  // the end still needs the old one.
  uint32_t at = e.u32(CEN_LOCAL_OFFSET);
  if (!read_at(d_, old_, at, local, LOC_FIXED_SIZE) || std::memcmp(local, SIG_LOCAL, 4)) return CC_INVALID_DATA;
  // The lengths must come from the local header, as its extra field may differ from the
  // directory's and the data begins right after it.
  uint16_t name_length = get16(local + LOC_NAME_LENGTH), extra_length = get16(local + LOC_EXTRA_LENGTH);
  // The old local extra field goes with the member (times, owners, Unicode
  // names), and the sizes now stand in the header: no data descriptor follows.
  std::vector<uint8_t> extra(extra_length);
  if (extra_length && !read_at(d_, old_, at + LOC_FIXED_SIZE + name_length, extra.data(), extra_length))
    return CC_INVALID_DATA;
  e.set16(CEN_FLAGS, uint16_t(e.flags() & ~FLAG_DATA_DESCRIPTOR));
  e.set32(CEN_LOCAL_OFFSET, uint32_t(out_->position()));
  e.set16(CEN_DISK_START, 0);
  std::vector<uint8_t> h(LOC_FIXED_SIZE, 0);
  std::memcpy(h.data(), SIG_LOCAL, 4);
  std::memcpy(h.data() + LOC_VERSION_NEEDED, e.record.data() + CEN_VERSION_NEEDED, 26);
  put16(h.data() + LOC_FLAGS, uint16_t(e.flags() & ~MARKS));
  put16(h.data() + LOC_EXTRA_LENGTH, extra_length);
  std::string_view name = e.name();
  h.insert(h.end(), name.begin(), name.end());
  h.insert(h.end(), extra.begin(), extra.end());
  if (int rc = out_->put(h.data(), h.size())) return rc;
  return copy_old_bytes(at + LOC_FIXED_SIZE + name_length + extra_length, e.u32(CEN_COMPRESSED));
}

int ArchiveWriter::compress_member(CompressEntry& e, const std::string& path) {
  if (hooks_.compressing) hooks_.compressing(e.name());
  std::optional<FoundFile> f = find_file(d_, path);
  auto h = d_.open(path, dos::OPEN_READ);
  if (!f || !h.ok()) {
    if (h.ok()) d_.close(h.value);
    return CC_TAGGED_OPEN;
  }
  uint16_t file = h.value;
  // Closes the input on each of the returns below, including errors, cancelling and a skipped
  // member.
  struct Closer {
    dos::Dos& d;
    uint16_t h;
    ~Closer() { d.close(h); }
  } closer{d_, file};
  if (f->size == ZIP_LIMIT) return CC_FILE_TOO_LARGE;

  // A member compressed anew is ours: its old extra field (times of the old
  // data) goes, and it is made as every new one is.
  if (e.extra_length()) {
    // The record holds name, extra field and comment in that order, so cutting out the middle
    // leaves the member's comment in place.
    e.record.erase(e.record.begin() + CEN_FIXED_SIZE + e.u16(CEN_NAME_LENGTH),
                   e.record.begin() + CEN_FIXED_SIZE + e.u16(CEN_NAME_LENGTH) + e.extra_length());
    e.set16(CEN_EXTRA_LENGTH, 0);
  }
  e.set16(CEN_VERSION_MADE, VERSION_MADE_BY);
  e.set16(CEN_TIME, f->time);
  e.set16(CEN_DATE, f->date);
  e.record[CEN_EXTERNAL_ATTR] = uint8_t(f->attribute | ATTR_ARCHIVE_BIT);

  auto first = d_.read(file, buffer_.data(), uint32_t(std::min<uint32_t>(f->size, WRITER_BUFFER)));
  if (!first.ok()) return CC_READ_FAILED;
  bool text = deflate::is_text_buffer(buffer_.data(), first.value);
  spill_->reset();
  FileInput in(d_, file, buffer_.data(), first.value, hooks_);
  deflate::DeflateResult r = deflater_->deflate_file(s_.level, f->size, text, in, *spill_);
  if (r.status) return r.status;
  // The count of bytes really read, not the size DOS gave earlier, so the header matches the data
  // even if the file changed meanwhile.
  uint32_t size = uint32_t(r.consumed);
  uint32_t crc = ~in.crc;
  // Compression must gain at least one byte: 100 bytes that deflate to 100 are stored, and so is
  // an empty file.
  bool deflated = spill_->size() < size;
  uint16_t flags = uint16_t(e.flags() & (MARKS | FLAG_UTF8_NAME));
  bool encrypt = !s_.password.empty();
  if (deflated) {
    e.set16(CEN_METHOD, 8);
    e.set16(CEN_VERSION_NEEDED, 20);
    flags |= deflate::level_flag_bits(s_.level);
  } else {
    e.set16(CEN_METHOD, 0);
    e.set16(CEN_VERSION_NEEDED, (f->attribute & dos::ATTR_VOLUME) ? 11 : 10);
  }
  if (encrypt) flags |= FLAG_ENCRYPTED;
  e.set16(CEN_FLAGS, flags);
  uint64_t compressed = (deflated ? spill_->size() : size) + (encrypt ? ENCRYPTION_HEADER_SIZE : 0);
  if (compressed >= ZIP_LIMIT) return CC_FILE_TOO_LARGE;
  e.set32(CEN_CRC, crc);
  e.set32(CEN_COMPRESSED, uint32_t(compressed));
  e.set32(CEN_UNCOMPRESSED, size);
  e.set16(CEN_INTERNAL_ATTR, text ? 1 : 0);
  // Comes after compression because the room needed depends on the compressed size, and before the
  // offset is set because a change of floppy starts a new output at position 0.
  if (s_.segmented && !existing_) {
    bool skip = false;
    if (int rc = segment_room(e, &skip)) return rc;
    if (skip) {
      e.mark(MARK_SKIPPED);
      return CC_OK;
    }
    if (!out_)
      if (int rc = open_disk_archive()) return rc;
    ++members_on_disk_;
  }
  e.set32(CEN_LOCAL_OFFSET, uint32_t(out_->position()));
  e.set16(CEN_DISK_START, 0);

  if (int rc = write_header(e, false)) return rc;
  ZipKeys keys;
  if (encrypt) {
    // The local header keeps what the data needs; the directory says 20.
    e.set16(CEN_VERSION_NEEDED, 20);
    keys.init(s_.password.c_str());
    uint8_t header[ENCRYPTION_HEADER_SIZE];
    encryption_header(crc, header);
    // Set after the local header went out, so the header stays plain and the 12 bytes here are the
    // first to be encrypted. The pointer refers to a local object and is cleared on both ways out.
    out_->keys = &keys;
    int rc = out_->put(header, sizeof header);
    wipe_bytes(header, sizeof header);
    if (rc) {
      out_->keys = nullptr;
      keys.wipe();
      return rc;
    }
  }
  int rc = CC_OK;
  if (deflated) {
    rc = spill_->replay(*out_, buffer_);
  } else if (!d_.seek(file, 0, dos::SEEK_FROM_START).ok()) {
    rc = CC_READ_FAILED;
  } else {
    // A stored member is read a second time from the file rather than from the spill. Fewer bytes
    // than the size in the header already written is an error.
    for (uint32_t left = size; left && !rc;) {
      uint32_t n = std::min<uint32_t>(left, uint32_t(buffer_.size()));
      auto got = d_.read(file, buffer_.data(), n);
      if (!got.ok() || got.value != n) {
        rc = CC_READ_FAILED;
        break;
      }
      rc = out_->put(buffer_.data(), n);
      left -= n;
    }
  }
  out_->keys = nullptr;
  keys.wipe();
  return rc;
}

// Copies the old members that come before the tagged one, then compresses or copies that one and
// stops. With A untouched, B tagged 1 and C behind, a call with tag 1 copies A, handles B and
// leaves the cursor at C. Calls must follow the table's order; tag 0 matches no member and just
// copies ahead.
int ArchiveWriter::write_members_up_to(const std::string& path, uint16_t tag) {
  if (!merged_)
    if (int rc = merge()) return rc;
  while (next_write_ < table_.size()) {
    if (hooks_.cancelled && hooks_.cancelled()) return CC_CANCELLED;
    CompressEntry& e = *table_[next_write_];
    if (tag && e.tag == tag) {
      int rc = e.marked(MARK_COMPRESS) ? compress_member(e, path) : copy_member(e);
      if (rc) return rc;
      e.mark(MARK_DONE);
      ++next_write_;
      return CC_OK;
    }
    // A member waiting to be compressed needs its own call, which brings the path, so copying
    // stops in front of it.
    if (!existing_ || e.marked(MARK_COMPRESS)) return CC_OK;
    if (int rc = copy_member(e)) return rc;
    e.mark(MARK_DONE);
    ++next_write_;
  }
  return CC_OK;
}

int ArchiveWriter::finish_archive() {
  if (!merged_)
    if (int rc = merge()) return rc;
  for (size_t i = 0; i < next_write_; ++i)
    if (!table_[i]->marked(MARK_DONE | MARK_SKIPPED)) return CC_INTERNAL_6;
  for (; next_write_ < table_.size(); ++next_write_) {
    CompressEntry& e = *table_[next_write_];
    if (e.marked(MARK_DONE | MARK_SKIPPED)) continue;
    // A member still marked for compression means that its write_members_up_to call never came,
    // and no path is known for it here.
    if (e.marked(MARK_COMPRESS)) return CC_INTERNAL_7;
    if (int rc = copy_member(e)) return rc;
    e.mark(MARK_DONE);
  }
  if (s_.segmented && !existing_) {
    if (!out_) return CC_OK;  // the last floppy got no member
    int rc = close_disk_archive();
    if (spill_) spill_->remove();
    return rc;
  }
  if (s_.spanned) {
    // Every local header on its floppy now: its volume and offset there.
    if (int rc = out_->flush()) return rc;
    for (auto& e : table_) {
      // Offsets have been positions in the whole stream so far. The flush above was needed first,
      // since the volume sizes are known only after the bytes have gone out.
      auto [disk, offset] = volume_of(e->u32(CEN_LOCAL_OFFSET), LOC_FIXED_SIZE + e->u16(CEN_NAME_LENGTH));
      e->set16(CEN_DISK_START, disk);
      e->set32(CEN_LOCAL_OFFSET, offset);
    }
  }
  uint64_t directory = out_->position();
  uint32_t count = 0;
  uint64_t bytes = 0;
  std::vector<std::pair<uint64_t, uint32_t>> records;
  for (const auto& e : table_) {
    if (e->marked(MARK_SKIPPED)) continue;
    // Noted before the record is written, so that each can later be assigned to its volume and
    // those on the last one counted.
    records.push_back({out_->position(), uint32_t(e->record.size())});
    if (int rc = write_header(*e, true)) return rc;
    bytes += e->record.size();
    ++count;
  }
  uint16_t last_disk = 0, directory_disk = 0, on_last = uint16_t(count);
  if (s_.spanned) {
    if (int rc = out_->flush()) return rc;
    // The end record whole on the last floppy: a new one when it does not fit.
    auto f = d_.disk_free(s_.drive);
    uint64_t room = f.ok() ? uint64_t(f.value.sectors_per_cluster) * f.value.bytes_per_sector * f.value.free_clusters : 0;
    if (room < end_record_.size())
      if (int rc = change_volume()) return rc;
    last_disk = uint16_t(volume_sizes_.size());
    auto [disk, offset] = volume_of(directory, records.empty() ? 0 : records.front().second);
    directory_disk = disk;
    directory = offset;
    on_last = 0;
    for (const auto& [pos, length] : records)
      if (volume_of(pos, length).first == last_disk) ++on_last;
  }
  if (count > 0xFFFF) return CC_NO_MEMORY;
  // For an existing archive this copy carries the old archive comment along; just the numbers are
  // replaced.
  std::vector<uint8_t> end = end_record_;
  put16(end.data() + END_THIS_DISK, last_disk);
  put16(end.data() + END_DIRECTORY_DISK, directory_disk);
  put16(end.data() + END_DISK_ENTRIES, on_last);
  put16(end.data() + END_TOTAL_ENTRIES, uint16_t(count));
  put32(end.data() + END_DIRECTORY_SIZE, uint32_t(bytes));
  put32(end.data() + END_DIRECTORY_OFFSET, uint32_t(directory));
  if (int rc = out_->put(end.data(), end.size())) return rc;
  if (int rc = out_->flush()) return rc;
  if (s_.spanned && volume_sizes_.empty()) {
    // All of it on the first floppy: an ordinary archive, without the mark
    // and without the label that would call it a spanned disk.
    static constexpr uint8_t NO_MARK[4] = {0, 0, 0, 0};
    if (!d_.seek(out_->handle, 0, dos::SEEK_FROM_START).ok() || d_.write(out_->handle, NO_MARK, 4).value != 4)
      return CC_WRITE_FAILED;
  }
  d_.close(out_->handle);
  out_.reset();
  if (spill_) spill_->remove();
  if (s_.spanned && volume_sizes_.empty() && !d_.delete_volume_label(s_.drive).ok()) return CC_LABEL;
  if (existing_) {
    // Both files are closed before the replacement. If an earlier step failed, the old archive has
    // not been touched and abandon() removes the temporary one.
    d_.close(old_);
    old_open_ = false;
    // The new archive takes the old one's name in one step, and only now
    // that it is whole; should that fail, both stay as they are.
    if (!d_.replace(temp_path_, path_).ok()) return CC_CANNOT_OPEN;
  }
  return CC_OK;
}

}  // namespace vxr::zip
