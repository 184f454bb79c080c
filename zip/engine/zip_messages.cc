/*
 * Holds the message texts and looks them up by number. The numbers start at 1 and the table at 0,
 * so the lookup checks the range first and then shifts by one.
 */
#include "zip/engine/zip_messages.h"

namespace vxr::zip {

namespace {
// Position is the only link between a text and its number, so adding or removing a line in the
// middle would shift every later message. One text too many fails to compile, but one too few
// compiles and leaves a null pointer at the end. Some texts occur twice, such as "Disk full" for 9
// and 54 and "Out of memory" for 35 and 46, so a text does not lead back to a single number.
const char* const MESSAGE_TEXTS[ZIP_MESSAGE_COUNT] = {
    "Disk has been changed",                   // 1
    "Unable to create file",
    "Unable to open file",
    "Unable to make directory",
    "Unable to delete file",                   // 5
    "Unable to read file",
    "Unable to change attributes",
    "Unable to rename file",
    "Disk full",
    "Close failure",                           // 10
    "Read failure",
    "Write failure",
    "Unable to delete subdirectory",
    "Name exists",
    "Invalid path specification",              // 15
    "Invalid disk drive",
    "Missing overlay ",
    "Directory full",
    "Invalid attribute",
    "Cannot move file to itself",              // 20
    "Invalid file specification",
    "Cannot rename file to itself",
    "Cannot copy file into itself",
    "Invalid directory name",
    "File is read-only/system/hidden",         // 25
    "Destination file is system/hidden",
    "Cannot rename substituted volume",
    "Cannot edit non-text file",
    "Directory in use",
    "Name exists as directory",                // 30
    "Operation cancelled",
    "Directory not empty",
    "Cannot delete root directory",
    "Cannot rename the root directory",
    "Out of memory",                           // 35
    "Access denied",
    "Insufficient disk space",
    "Path too long for batch parameters",
    "Function is not available",
    "Cannot modify a local directory",         // 40
    "Cannot modify a local file",
    "Cannot edit files with long paths",
    "Invalid print device",
    "Unable to open print device",
    "Invalid ZIP interface command",           // 45
    "Out of memory",
    "Cannot open zip file",
    "Cannot find zip file",
    "Out of memory (2)",
    "Insufficient memory viewing file",        // 50
    "Insufficient memory file extraction",
    "Cannot extract into zip file",
    "File is not a valid zip",
    "Disk full",
    "Zip file too short for ending record",    // 55
    "No ending record found in file",
    "No directory record found in file",
    "Bad size directory record found",
    "Unknown compressed file version",
    "Encrypted file needs password",           // 60
    "No image record found in file",
    "File crc mismatch with directory",
    "File method mismatch with directory",
    "File date/time mismatch with directory",
    "Extracting with wrong password",          // 65
    "Extracted file has wrong crc",
    "Bad decode table in extract file",
    "End of file in directory record",
    "Unable to create temporary zip file",
    "Cannot delete file from logged list",     // 70
    "Unable to swap temp file as zip file",
    "Temporary zip file seek access",
    "User cancel during zip scanning",         // 73
};
}  // namespace

// Message 11 reads index 10, "Read failure". Both ZIP_OK (0) and ZIP_CANCELLED (FFFFh) fall
// outside the range and give nullptr, so a caller that prints a status needs its own words for
// them. The result points to a string literal and must not be freed.
const char* zip_message_text(uint16_t n) {
  if (n < 1 || n > ZIP_MESSAGE_COUNT) return nullptr;
  return MESSAGE_TEXTS[n - 1];
}

}  // namespace vxr::zip
