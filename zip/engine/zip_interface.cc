// The command entry, the small commands, the work block and buffered output.
#include <cstring>

#include "zip/engine/zip_internal.h"
#include "zip/engine/zip_layout.h"

namespace vxr::zip {

// The workspace is left uninitialised: every decoder sets up what it reads.
ZipEngine::ZipEngine(ZipIo& i) : io(&i), workspace(new DecoderWorkspace) {}

// Output still waiting in the buffer is dropped here, so command 12 has to run before the engine
// goes. The block is returned through io, which must therefore outlive the engine.
ZipEngine::~ZipEngine() {
  wipe_bytes(password, sizeof password);
  keys.wipe();
  wipe_bytes(encryption_header, sizeof encryption_header);
  if (work_block) io->free_block(work_block);
}

// ---- DOS calls ----------------------------------------------------------------

namespace {
uint16_t read_failure(int32_t r) { return r == IO_CANCELLED ? ZIP_CANCELLED : ZIP_MSG_READ_FAILURE; }
}  // namespace

// Callers see only a byte count: a negative result ends the whole command through abort_command,
// and 0 means nothing is left to read at this position.
uint32_t dos_read(ZipEngine& e, uint16_t handle, uint8_t* buffer, uint32_t n) {
  int32_t r = e.io->read(handle, buffer, n);
  if (r < 0) abort_command(read_failure(r));
  return uint32_t(r);
}

void dos_seek(ZipEngine& e, uint16_t handle, uint32_t position) {
  int32_t r = e.io->seek(handle, position);
  if (r < 0) abort_command(read_failure(r));
}

void dos_write(ZipEngine& e, uint16_t handle, const uint8_t* buffer, uint32_t n) {
  if (n == 0) return;  // a DOS write of 0 bytes would cut the file
  int32_t r = e.io->write(handle, buffer, n);
  if (r == IO_CANCELLED) abort_command(ZIP_CANCELLED);
  if (r < 0) abort_command(ZIP_MSG_WRITE_FAILURE);
  // A write that comes up short without an error code is taken as a full disk.
  if (uint32_t(r) < n) abort_command(ZIP_MSG_DISK_FULL);
}

// Handle and disk number change together, and only on success, so a refused request leaves the
// current volume in use. The position on the new volume is not set; callers seek before they read.
uint16_t change_volume(ZipEngine& e, uint16_t disk) {
  uint16_t handle = 0;
  uint16_t st = e.io->request_volume_disk(disk, &handle);
  if (st) return st;
  e.archive_handle = handle;
  e.current_disk = disk;
  return 0;
}

// Crosses at most one volume boundary per call, so the count may still be short. With 512 bytes
// wanted and 200 left on this volume, the other 312 come from the start of the next.
uint32_t read_member_data(ZipEngine& e, uint8_t* buffer, uint32_t n) {
  uint32_t got = dos_read(e, e.archive_handle, buffer, n);
  if (got < n && e.member_data_mode && e.spanned && e.current_disk < e.last_disk) {
    if (uint16_t st = change_volume(e, uint16_t(e.current_disk + 1))) abort_command(st);
    dos_seek(e, e.archive_handle, 0);
    got += dos_read(e, e.archive_handle, buffer + got, n - got);
  }
  return got;
}

// ---- Buffered output (commands 11 to 14) -------------------------------------

void buffered_output_write(ZipEngine& e, uint16_t handle, const uint8_t* data, uint32_t n) {
  // Offsets of a ZIP archive are 32-bit; an output that would pass 4 GiB
  // cannot be described and is refused rather than wrapped.
  if (n > UINT32_MAX - e.output_count) abort_command(ZIP_MSG_WRITE_FAILURE);
  while (n) {
    uint32_t take = e.output_size - e.output_fill;
    if (take > n) take = n;
    std::memcpy(e.output_buffer + e.output_fill, data, take);
    e.output_fill += take;
    e.output_count += take;
    data += take;
    n -= take;
    // Writing as soon as the buffer is full keeps output_fill below output_size between calls, so
    // the next pass always has room and the loop moves on.
    if (e.output_fill == e.output_size) {
      dos_write(e, handle, e.output_buffer, e.output_size);
      e.output_fill = 0;
    }
  }
}

namespace {

uint16_t zip_cmd_set_handle(ZipEngine& e, ZipArgs& a) {
  e.archive_handle = a.handle;
  return ZIP_OK;
}

uint16_t zip_cmd_set_length(ZipEngine& e, ZipArgs& a) {
  e.archive_length = a.number;
  return ZIP_OK;
}

// Asks DOS for 1F00h paragraphs, 80h less on every refusal, down to 100h.
uint16_t zip_cmd_alloc(ZipEngine& e, ZipArgs&) {
  // The old block goes back first, so its memory is available to the new request. With work_block
  // null after a failure, the commands that test it refuse to run.
  if (e.work_block) {
    e.io->free_block(e.work_block);
    e.work_block = nullptr;
  }
  uint32_t paras = WORK_BLOCK_MAX_PARAS;
  uint8_t* block = nullptr;
  for (;;) {
    block = e.io->alloc_block(paras);
    // The steps from 1F00h land exactly on 100h, which is still tried before giving up.
    if (block || paras <= WORK_BLOCK_MIN_PARAS) break;
    paras -= WORK_BLOCK_STEP_PARAS;
  }
  if (!block) return ZIP_MSG_NO_MEMORY_EXTRACT;
  e.work_block = block;
  e.input_area = block;
  // A paragraph is 16 bytes, and whole 100h units are split evenly; the output buffer also gets
  // the rest. For 1E80h paragraphs, input is 61440 bytes and output 61440 + 2048 = 63488, together
  // the full 124928.
  e.input_size = (paras & 0xFF00) * 8;
  e.output_buffer = block + e.input_size;
  e.output_size = (paras & 0xFF00) * 8 + (paras & 0x00FF) * 16;
  e.output_fill = 0;
  return ZIP_OK;
}

// The end of an extract run: the block goes back, and the password with it.
uint16_t zip_cmd_free(ZipEngine& e, ZipArgs&) {
  if (e.work_block) e.io->free_block(e.work_block);
  e.work_block = e.input_area = e.output_buffer = nullptr;
  e.input_size = e.output_size = e.output_fill = 0;
  wipe_bytes(e.password, sizeof e.password);
  e.password_present = false;
  return ZIP_OK;
}

uint16_t zip_cmd_set_password(ZipEngine& e, ZipArgs& a) {
  // Clearing the whole field first leaves no tail of a longer earlier password. A null or empty
  // argument thus just removes the password.
  wipe_bytes(e.password, sizeof e.password);
  e.password_present = false;
  if (!a.pointer || a.pointer[0] == 0) return ZIP_OK;
  unsigned n = 0;
  // Longer passwords are cut to 64 bytes; the field's extra byte holds the terminator.
  while (n < PASSWORD_MAX && a.pointer[n]) {
    e.password[n] = char(a.pointer[n]);
    ++n;
  }
  e.password[n] = 0;
  e.password_present = true;
  return ZIP_OK;
}

uint16_t zip_cmd_seek(ZipEngine& e, ZipArgs& a) {
  reader_seek(e, a.number);
  return ZIP_OK;
}

// Needed before a new output: command 10 stores output_count as the member's new local header
// offset. Unflushed bytes are discarded.
uint16_t zip_cmd_reset_output(ZipEngine& e, ZipArgs&) {
  e.output_count = 0;
  e.output_fill = 0;
  return ZIP_OK;
}

// Writes the partly filled buffer; output_count stays, since it already included these bytes when
// they were taken.
uint16_t zip_cmd_flush(ZipEngine& e, ZipArgs& a) {
  if (!e.work_block) return ZIP_MSG_NO_MEMORY_EXTRACT;
  dos_write(e, a.handle, e.output_buffer, e.output_fill);
  e.output_fill = 0;
  return ZIP_OK;
}

uint16_t zip_cmd_write(ZipEngine& e, ZipArgs& a) {
  if (!e.work_block) return ZIP_MSG_NO_MEMORY_EXTRACT;
  buffered_output_write(e, a.handle, a.pointer, a.length);
  return ZIP_OK;
}

uint16_t zip_cmd_output_count(ZipEngine& e, ZipArgs& a) {
  a.result = e.output_count;
  return ZIP_OK;
}

// Only records the number; no volume is requested and the archive handle stays.
uint16_t zip_cmd_set_disk(ZipEngine& e, ZipArgs& a) {
  e.current_disk = uint16_t(a.number);
  return ZIP_OK;
}

using Handler = uint16_t (*)(ZipEngine&, ZipArgs&);
// Indexed by command number, so the order must match the values of ZipInterfaceCommand.
constexpr Handler HANDLERS[ZIP_COMMAND_COUNT] = {
    zip_cmd_set_handle,  zip_cmd_set_length, zip_cmd_read_end_record, zip_cmd_first_entry,
    zip_cmd_next_entry,  zip_cmd_alloc,      zip_cmd_free,            zip_cmd_set_password,
    zip_cmd_extract,     zip_cmd_seek,       zip_cmd_copy_member,     zip_cmd_reset_output,
    zip_cmd_flush,       zip_cmd_write,      zip_cmd_output_count,    zip_cmd_set_disk,
};

}  // namespace

uint16_t zip_interface(ZipEngine& engine, uint16_t command, ZipArgs& args) {
  if (command >= ZIP_COMMAND_COUNT) return ZIP_MSG_BAD_COMMAND;
  try {
    return HANDLERS[command](engine, args);
  } catch (const ZipAbort& a) {
    // An abort can leave a command halfway; with this flag cleared, later reads do not run on into
    // the next volume.
    engine.member_data_mode = false;
    return a.status;
  }
}

// ---- Member names -------------------------------------------------------------

bool member_path_refused(const uint8_t* name, unsigned length) {
  if (length == 0) return true;
  if (name[0] == '/' || name[0] == '\\') return true;
  // Refused even without a slash, as in "C:x".
  if (length >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return true;
  unsigned start = 0;
  // Running to i == length also tests the last part, which has no separator behind it. In "a/../b"
  // the part from 2 to 4 is refused, while "..a" passes because its length is 3.
  for (unsigned i = 0; i <= length; ++i) {
    if (i == length || name[i] == '/' || name[i] == '\\') {
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace vxr::zip
