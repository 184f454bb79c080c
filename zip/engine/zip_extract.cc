// Member extraction (command 8) and member copy (command 10): the local
// header check, decryption, the decoders' input and output, the CRC.
#include <cstring>

#include "zip/engine/crc32.h"
#include "zip/engine/zip_internal.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip {

namespace {

constexpr unsigned LOCAL_REST = LOC_FIXED_SIZE - 4;  // the 26 bytes behind the signature
constexpr uint16_t MAX_VERSION_NEEDED = 20;

// Direct reads of the archive from a position, a small piece at a time, that
// move on to the next volume of a spanned set at the end of a volume while
// member data is read. Knows the volume position of every byte it delivers.
class DirectScanner {
 public:
  DirectScanner(ZipEngine& e, uint32_t position) : e_(e), base_(position) {
    dos_seek(e_, e_.archive_handle, position);
  }
  int next() {
    while (next_ == count_) {
      base_ += count_;
      next_ = 0;
      count_ = dos_read(e_, e_.archive_handle, buf_, sizeof buf_);
      if (count_) break;
      if (!(e_.member_data_mode && e_.spanned && e_.current_disk < e_.last_disk)) return -1;
      if (uint16_t st = change_volume(e_, uint16_t(e_.current_disk + 1))) abort_command(st);
      dos_seek(e_, e_.archive_handle, 0);
      base_ = 0;
    }
    return buf_[next_++];
  }
  // Volume position of the next byte to deliver.
  uint32_t position() const { return base_ + next_; }

 private:
  ZipEngine& e_;
  uint8_t buf_[512];
  uint32_t base_;  // volume position of buf_[0]
  uint32_t next_ = 0, count_ = 0;
};

// Finds "PK\3\4" from the entry's local header offset, reads the 26 bytes
// behind it and leaves the handle at the member's data.
uint16_t find_local_header(ZipEngine& e, const uint8_t* entry, uint8_t* local) {
  DirectScanner scan(e, get32(entry + CEN_LOCAL_OFFSET) + e.archive_shift);
  unsigned matched = 0;
  while (matched < 4) {
    int b = scan.next();
    if (b < 0) return ZIP_MSG_NO_IMAGE_RECORD;
    if (b == SIG_LOCAL[matched]) ++matched;
    else matched = b == SIG_LOCAL[0] ? 1 : 0;
  }
  for (unsigned i = 0; i < LOCAL_REST; ++i) {
    int b = scan.next();
    if (b < 0) return ZIP_MSG_NO_IMAGE_RECORD;
    local[i] = uint8_t(b);
  }
  // local[] holds the header from its offset 4 on.
  uint32_t skip = uint32_t(get16(local + LOC_NAME_LENGTH - 4)) + get16(local + LOC_EXTRA_LENGTH - 4);
  dos_seek(e, e.archive_handle, scan.position() + skip);
  return ZIP_OK;
}

// The member's compressed bytes through the input area, decrypted as read.
class MemberSource : public ByteSource {
 public:
  MemberSource(ZipEngine& e, uint32_t size) : e_(e), remaining_(size) {}
  bool next_piece(const uint8_t*& begin, const uint8_t*& end) override {
    if (remaining_ == 0) return false;
    uint32_t n = remaining_ < e_.input_size ? remaining_ : e_.input_size;
    uint32_t got = read_member_data(e_, e_.input_area, n);
    if (got == 0) {
      remaining_ = 0;
      return false;
    }
    remaining_ -= got;
    if (e_.decrypt_on_read) e_.keys.decrypt(e_.input_area, got);
    begin = e_.input_area;
    end = begin + got;
    return true;
  }

 private:
  ZipEngine& e_;
  uint32_t remaining_;
};

// Decoded bytes into the output buffer, never more than the entry's
// uncompressed size; a full buffer is CRC-summed and written.
class MemberSink : public ByteSink {
 public:
  MemberSink(ZipEngine& e, uint32_t size) : e_(e), left_(size) {}
  void put(const uint8_t* data, size_t n) override {
    if (n > left_) n = left_;
    left_ -= uint32_t(n);
    while (n) {
      uint32_t take = e_.output_size - fill_;
      if (take > n) take = uint32_t(n);
      std::memcpy(e_.output_buffer + fill_, data, take);
      fill_ += take;
      data += take;
      n -= take;
      if (fill_ == e_.output_size) finish();
    }
  }
  void finish() {
    e_.running_crc = crc32_update(e_.running_crc, e_.output_buffer, fill_);
    dos_write(e_, e_.output_handle, e_.output_buffer, fill_);
    fill_ = 0;
  }

 private:
  ZipEngine& e_;
  uint32_t left_;
  uint32_t fill_ = 0;
};

uint16_t extract_stored(ZipEngine& e, uint32_t size) {
  MemberSource src(e, size);
  const uint8_t* begin;
  const uint8_t* end;
  while (src.next_piece(begin, end)) {
    uint32_t n = uint32_t(end - begin);
    e.running_crc = crc32_update(e.running_crc, begin, n);
    dos_write(e, e.output_handle, begin, n);
  }
  return ZIP_OK;
}

uint16_t decode_member(ZipEngine& e, uint16_t method, uint16_t flags, uint32_t csize, uint32_t usize) {
  if (method == METHOD_STORED) return extract_stored(e, csize);
  MemberSource src(e, csize);
  MemberSink sink(e, usize);
  DecoderWorkspace& ws = *e.workspace;
  uint16_t st;
  if (method == METHOD_SHRUNK) st = unshrink_member(src, sink, usize, ws);
  else if (method <= METHOD_REDUCED_4) st = unreduce_member(src, sink, usize, method - 1u, ws);
  else if (method == METHOD_IMPLODED) st = explode_member(src, sink, usize, flags, ws);
  else st = inflate_member(src, sink, e.io, ws);
  if (st) return st;
  sink.finish();
  return ZIP_OK;
}

// Secrets and per-member modes do not outlive the command, however it ends.
struct MemberScope {
  ZipEngine& e;
  ~MemberScope() {
    e.member_data_mode = false;
    e.decrypt_on_read = false;
    e.keys.wipe();
    wipe_bytes(e.encryption_header, sizeof e.encryption_header);
  }
};

}  // namespace

uint16_t zip_cmd_extract(ZipEngine& e, ZipArgs& a) {
  uint8_t* entry = a.pointer;
  e.output_handle = a.handle;
  if (!entry) return ZIP_MSG_NO_IMAGE_RECORD;
  const uint16_t method = get16(entry + CEN_METHOD);
  const uint16_t flags = get16(entry + CEN_FLAGS);
  // The low byte is the version; the high byte names a system.
  const unsigned version = entry[CEN_VERSION_NEEDED];
  // Method 7 has no decoder: refused like an unknown method, never an empty success.
  if (method > METHOD_DEFLATED || method == METHOD_TOKENIZED || version > MAX_VERSION_NEEDED)
    return ZIP_MSG_UNKNOWN_VERSION;
  if ((flags & FLAG_ENCRYPTED) && !e.password_present) return ZIP_MSG_NEEDS_PASSWORD;
  if (!e.work_block) return ZIP_MSG_NO_MEMORY_EXTRACT;

  MemberScope scope{e};
  if (e.spanned) {
    if (uint16_t st = change_volume(e, get16(entry + CEN_DISK_START))) return st;
  }
  e.member_data_mode = true;

  uint8_t local[LOCAL_REST];
  uint16_t st = find_local_header(e, entry, local);
  if (st) return st;
  const uint16_t local_flags = get16(local + LOC_FLAGS - 4);
  // With a data descriptor the local CRC and sizes are zero; the directory
  // entry has the true values.
  const bool descriptor = (flags | local_flags) & FLAG_DATA_DESCRIPTOR;
  if (!descriptor && get32(local + LOC_CRC - 4) != get32(entry + CEN_CRC)) return ZIP_MSG_CRC_MISMATCH;
  if (get16(local + LOC_METHOD - 4) != method) return ZIP_MSG_METHOD_MISMATCH;
  if (get32(local + LOC_TIME - 4) != get32(entry + CEN_TIME)) return ZIP_MSG_DATE_MISMATCH;

  uint32_t csize = get32(entry + CEN_COMPRESSED);
  if (flags & FLAG_ENCRYPTED) {
    e.decrypt_on_read = false;
    uint32_t got = read_member_data(e, e.encryption_header, ENCRYPTION_HEADER_SIZE);
    if (got < ENCRYPTION_HEADER_SIZE)
      std::memset(e.encryption_header + got, 0, ENCRYPTION_HEADER_SIZE - got);
    e.keys.init(e.password);
    e.keys.decrypt(e.encryption_header, ENCRYPTION_HEADER_SIZE);
    // The check byte: the CRC's high byte, or with a data descriptor (whose
    // CRC was not known when the header was made) the time's high byte.
    const uint8_t expected = descriptor ? entry[CEN_TIME + 1] : entry[CEN_CRC + 3];
    if (e.encryption_header[ENCRYPTION_HEADER_SIZE - 1] != expected) return ZIP_MSG_WRONG_PASSWORD;
    csize = csize >= ENCRYPTION_HEADER_SIZE ? csize - ENCRYPTION_HEADER_SIZE : 0;
    put32(entry + CEN_COMPRESSED, csize);
    e.decrypt_on_read = true;
  } else {
    e.decrypt_on_read = false;
  }

  e.running_crc = 0xFFFFFFFFu;
  st = decode_member(e, method, flags, csize, get32(entry + CEN_UNCOMPRESSED));
  if (st) return st;
  if (~e.running_crc != get32(entry + CEN_CRC)) return ZIP_MSG_WRONG_CRC;
  return ZIP_OK;
}

uint16_t zip_cmd_copy_member(ZipEngine& e, ZipArgs& a) {
  uint8_t* entry = a.pointer;
  if (!entry) return ZIP_MSG_NO_IMAGE_RECORD;
  if (!e.work_block) return ZIP_MSG_NO_MEMORY_EXTRACT;
  uint8_t local[LOCAL_REST];
  uint16_t st = find_local_header(e, entry, local);
  if (st) return st;
  put32(entry + CEN_LOCAL_OFFSET, e.output_count);

  // The new local header takes its fields, name and extra field from the entry.
  buffered_output_write(e, a.handle, SIG_LOCAL, 4);
  buffered_output_write(e, a.handle, entry + CEN_VERSION_NEEDED, LOCAL_REST);
  buffered_output_write(e, a.handle, entry + CEN_FIXED_SIZE,
                        uint32_t(get16(entry + CEN_NAME_LENGTH)) + get16(entry + CEN_EXTRA_LENGTH));

  uint32_t left = get32(entry + CEN_COMPRESSED);
  while (left) {
    uint32_t n = left < e.input_size ? left : e.input_size;
    uint32_t got = dos_read(e, e.archive_handle, e.input_area, n);
    // An archive that ends inside the member cannot give a whole copy.
    if (got == 0) return ZIP_MSG_READ_FAILURE;
    buffered_output_write(e, a.handle, e.input_area, got);
    left -= got;
  }
  return ZIP_OK;
}

}  // namespace vxr::zip
