// The ZIP engine: one entry, `zip_interface`, with a command number and the
// command's arguments; it returns 0 or a ZipMessageNumber (FFFFh: cancelled,
// or in command 4 the end of the directory). All state lives in ZipEngine and
// survives between commands.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/engine/decoders.h"
#include "zip/engine/zip_crypt.h"
#include "zip/engine/zip_io.h"
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

enum ZipInterfaceCommand : uint16_t {
  ZIP_CMD_SET_HANDLE = 0,       // zip_cmd_set_handle
  ZIP_CMD_SET_LENGTH = 1,       // zip_cmd_set_length
  ZIP_CMD_READ_END_RECORD = 2,  // zip_cmd_read_end_record
  ZIP_CMD_FIRST_ENTRY = 3,      // zip_cmd_first_entry
  ZIP_CMD_NEXT_ENTRY = 4,       // zip_cmd_next_entry
  ZIP_CMD_ALLOC = 5,            // zip_cmd_alloc
  ZIP_CMD_FREE = 6,             // zip_cmd_free
  ZIP_CMD_SET_PASSWORD = 7,     // zip_cmd_set_password
  ZIP_CMD_EXTRACT = 8,          // zip_cmd_extract
  ZIP_CMD_SEEK = 9,             // zip_cmd_seek
  ZIP_CMD_COPY_MEMBER = 10,     // zip_cmd_copy_member
  ZIP_CMD_RESET_OUTPUT = 11,    // zip_cmd_reset_output
  ZIP_CMD_FLUSH = 12,           // zip_cmd_flush
  ZIP_CMD_WRITE = 13,           // zip_cmd_write
  ZIP_CMD_OUTPUT_COUNT = 14,    // zip_cmd_output_count
  ZIP_CMD_SET_DISK = 15,        // zip_cmd_set_disk
};
inline constexpr uint16_t ZIP_COMMAND_COUNT = 16;

// The arguments of one command, as each command needs them, and its second
// result.
struct ZipArgs {
  uint8_t* pointer = nullptr;  // far pointer: entry, end-record buffer, password, bytes
  uint32_t number = 0;         // 32-bit argument: archive length, position, disk number
  uint16_t handle = 0;         // archive handle (0) or output handle (8, 10, 12, 13)
  uint16_t length = 0;         // entry buffer size (3, 4) or byte count (13)
  uint32_t result = 0;         // position behind the entry (3, 4); output count (14)
};

inline constexpr uint32_t READER_BUFFER_SIZE = 43016;
inline constexpr unsigned END_RECORD_COPY = 26;
inline constexpr unsigned END_RECORD_RESULT = 23;
inline constexpr unsigned PASSWORD_MAX = 64;
inline constexpr uint32_t WORK_BLOCK_MAX_PARAS = 0x1F00;
inline constexpr uint32_t WORK_BLOCK_MIN_PARAS = 0x100;
inline constexpr uint32_t WORK_BLOCK_STEP_PARAS = 0x80;

// The bytes a member's local header and data take at least: from the local
// header offset over 30 fixed bytes, the name and the compressed size.
struct MemberSpan {
  uint64_t start;
  uint64_t end;
  uint16_t disk;
};

struct ZipEngine {
  explicit ZipEngine(ZipIo& io);
  ~ZipEngine();
  ZipEngine(const ZipEngine&) = delete;
  ZipEngine& operator=(const ZipEngine&) = delete;

  ZipIo* io;

  // The archive.
  uint16_t archive_handle = 0;
  uint32_t archive_length = 0;
  uint8_t end_record[END_RECORD_COPY] = {};
  uint16_t total_entries = 0;
  uint32_t directory_offset = 0;
  uint16_t last_disk = 0;
  uint16_t directory_start_disk = 0;
  uint16_t current_disk = 0;
  bool spanned = false;
  uint16_t entries_remaining = 0;
  bool member_data_mode = false;
  uint32_t directory_size = 0;
  uint32_t end_record_position = 0;  // where command 2 found the end record
  // Bytes before the archive that its offsets leave out: a self-extractor
  // whose offsets were not adjusted for its program. Added to every offset.
  uint32_t archive_shift = 0;
  // Where each entry of the walk keeps its member, for the overlap check.
  std::vector<MemberSpan> member_spans;
  // The UTF-8 name of the entry just read (commands 3 and 4) from its
  // Unicode path extra field, when it has one that belongs to its name.
  std::string unicode_name;

  // Decryption.
  char password[PASSWORD_MAX + 1] = {};
  bool password_present = false;
  bool decrypt_on_read = false;
  ZipKeys keys;
  uint8_t encryption_header[ENCRYPTION_HEADER_SIZE] = {};

  uint32_t running_crc = 0;
  uint16_t output_handle = 0;

  // Buffered reader of the directory walk.
  uint8_t reader_buffer[READER_BUFFER_SIZE] = {};
  uint32_t reader_position = 0;  // archive position of the next byte to deliver
  uint32_t reader_count = 0;     // bytes left in the buffer
  uint32_t reader_next = 0;      // index of the next byte in the buffer

  // Work block of command 5: the input (copy) area and the output buffer.
  uint8_t* work_block = nullptr;
  uint8_t* input_area = nullptr;
  uint32_t input_size = 0;
  uint8_t* output_buffer = nullptr;
  uint32_t output_size = 0;
  uint32_t output_fill = 0;   // output pointer, as an index into the output buffer
  uint32_t output_count = 0;  // bytes taken by command 13 or written by command 10

  // The decoders' window and tables.
  std::unique_ptr<DecoderWorkspace> workspace;
};

uint16_t zip_interface(ZipEngine& engine, uint16_t command, ZipArgs& args);

// After a whole walk (commands 3 and 4 until FFFFh): 58 "Bad size directory
// record found" when members' data overlap each other or the central
// directory, as in an archive bomb whose entries share one member's data;
// else 0. Run before anything is extracted.
uint16_t zip_check_member_spans(const ZipEngine& engine);

// A member name that would leave the target directory: a ".." part, a
// leading "/" or "\", or a drive letter. Such members are refused.
bool member_path_refused(const uint8_t* name, unsigned length);

}  // namespace vxr::zip
