// The extract commands: the current member (e, c), the tagged members
// (Ctrl+E, Ctrl+C) and the tagged members with their directory paths
// (Alt+E, Alt+C), with the name pattern, the destination, the paths
// question, the replace-all and password questions, and per member the
// free space, existing, read-only and same-file checks. A member that
// replaces a file is written beside it first and put in its place only
// when whole. The password prompt and the one-member extraction serve the
// member view as well.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip/manager/command_context.h"

namespace vxr::zip {

enum class ExtractKind : uint8_t { CURRENT, TAGGED, TAGGED_WITH_PATHS };

// The results of one member besides the message numbers.
inline constexpr uint16_t EXTRACT_CREATED = 4, EXTRACT_REPLACED = 6, EXTRACT_SKIPPED = 0xFFFE;
inline constexpr uint16_t MSG_DISK_CHANGED = 1, MSG_CANNOT_CREATE = 2, MSG_CANNOT_MAKE_DIRECTORY = 4,
                          MSG_CANNOT_CHANGE_ATTRIBUTES = 7, MSG_INVALID_PATH = 15, MSG_INVALID_PATTERN = 21,
                          MSG_SYSTEM_HIDDEN = 26, MSG_EXISTS_AS_DIRECTORY = 30, MSG_ACCESS_DENIED = 36,
                          MSG_INSUFFICIENT_SPACE = 37, MSG_INTO_ZIP_FILE = 52;
inline constexpr size_t PATTERN_MAX = 12, COMBINED_PATH_LIMIT = 50;
inline constexpr std::string_view PATTERN_HISTORY = "ws=";

// Joins directory and name with exactly one "\"; no "\" at the end except
// after a drive's colon.
std::string join_dos_path(std::string_view directory, std::string_view tail);

// "Enter decryption password:" on the last row, masked, never in a
// history; the answer (possibly empty) goes to the engine. False on Esc.
bool ask_decryption_password(CommandContext& c);
// The engine forgets the password (command 7 with an empty text).
void clear_engine_password(ZipEngine& engine);

// Engine command 8 of the record's member into an open handle; 0 or the
// engine's message number.
uint16_t extract_record_into(CommandContext& c, uint16_t record, uint16_t handle);

// The tagged records of the window list (with their member records) in the
// order a run takes them: a spanned set disk by disk in archive order, or
// in path order (directories before what lies in them) when asked.
std::vector<uint16_t> extraction_order(ArchiveTree& t, uint16_t count, bool spanned, bool path_order);

void run_extract(CommandContext& c, ExtractKind kind);

}  // namespace vxr::zip
