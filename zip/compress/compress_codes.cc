/*
 * Turns a result code into its text by a linear search of one constant table, the first match
 * winning. An empty text and a missing row are different answers: the first gives an empty view,
 * the second falls back to the internal error 4 text. The views point at string literals, so they
 * stay valid after the call.
 */
#include "zip/compress/compress_codes.h"

namespace vxr::zip {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// The bare numbers have no name in the enum; -101 and -108 repeat the texts of CC_WORK_DISK_FULL
// and CC_INVALID_DATA.
constexpr CodeText MESSAGES[] = {
    {CC_NOT_ZIP, "Error: File is not a Zip file"},
    {CC_NO_MEMORY, ""},  // result 1 tells the host
    {CC_CANNOT_OPEN, "Error: Cannot open Zip file"},
    {CC_WRITE_FAILED, ""},
    {CC_WORK_DISK_FULL, "Error: Disk full"},
    {-101, "Error: Disk full"},
    {CC_INTERNAL_4, "Internal error 4; call customer support"},
    {CC_INVALID_DATA, "Error: Zip file contains invalid data"},
    {-108, "Error: Zip file contains invalid data"},
    {-105, ""},
    {-106, ""},
    {CC_ARCHIVE_DISK_FULL, "Error: Disk with zip file is full"},
    {-109, ""},
    {CC_SFX_OPEN, "Error: Cannot open self extracting support file"},
    {CC_SFX_READ, "Error: Problem reading self extracting support file"},
    {CC_SPAN_MEMORY, "Error: Insufficient memory for spanned operation"},
    {CC_CANCELLED, ""},
    {CC_HEADER_MEMORY, "Error: Insufficient memory building local header"},
    {CC_LABEL, "Error: Cannot delete volume label on spanned disk"},
    {CC_TAGGED_OPEN, "Error: Cannot open tagged file"},
    {CC_INTERNAL_1, "Internal error 1; call customer support"},
    {CC_INTERNAL_6, "Internal error 6; call customer support"},
    {CC_INTERNAL_7, "Internal error 7; call customer support"},
    {CC_INTERNAL_8, "Internal error 8; call customer support"},
    {CC_PATH_TOO_LONG, "Error: Zip file path is too long"},
    {CC_FILE_TOO_LARGE, "Error: File of 4 GB or more cannot be compressed"},
    {CC_READ_FAILED, "Error: Cannot read tagged file"},
    {CC_TOO_MANY_VOLUMES, "Error: A spanned Zip file holds at most 256 disks"},
};

}  // namespace

std::string_view compress_message(int code) {
  for (const CodeText& m : MESSAGES)
    if (m.code == code) return m.text;
  // CC_OK has no row either, so 0 would end here: ask only with a failure code.
  return "Internal error 4; call customer support";
}

}  // namespace vxr::zip
