// The archive manager's 73 numbered messages (`ZipMessageNumber`); the engine
// reports every failure by one of these numbers, and a cancel by FFFFh.
#pragma once
#include <cstdint>

namespace vxr::zip {

enum ZipMessageNumber : uint16_t {
  ZIP_OK = 0,
  ZIP_MSG_DISK_FULL = 9,
  ZIP_MSG_READ_FAILURE = 11,
  ZIP_MSG_WRITE_FAILURE = 12,
  ZIP_MSG_OUT_OF_MEMORY = 35,
  ZIP_MSG_BAD_COMMAND = 45,
  ZIP_MSG_CANNOT_OPEN_ZIP = 47,
  ZIP_MSG_NO_MEMORY_EXTRACT = 51,
  ZIP_MSG_NOT_VALID_ZIP = 53,
  ZIP_MSG_TOO_SHORT = 55,
  ZIP_MSG_NO_END_RECORD = 56,
  ZIP_MSG_NO_DIRECTORY_RECORD = 57,
  ZIP_MSG_BAD_DIRECTORY_SIZE = 58,
  ZIP_MSG_UNKNOWN_VERSION = 59,
  ZIP_MSG_NEEDS_PASSWORD = 60,
  ZIP_MSG_NO_IMAGE_RECORD = 61,
  ZIP_MSG_CRC_MISMATCH = 62,
  ZIP_MSG_METHOD_MISMATCH = 63,
  ZIP_MSG_DATE_MISMATCH = 64,
  ZIP_MSG_WRONG_PASSWORD = 65,
  ZIP_MSG_WRONG_CRC = 66,
  ZIP_MSG_BAD_DECODE_TABLE = 67,
  ZIP_MSG_END_OF_FILE = 68,
  ZIP_MSG_USER_CANCEL = 73,
  ZIP_CANCELLED = 0xFFFF,
};

inline constexpr uint16_t ZIP_MESSAGE_COUNT = 73;

// The text of message n (1-73), byte for byte; nullptr outside the list.
const char* zip_message_text(uint16_t n);

}  // namespace vxr::zip
