// Starting the editor and the command shell from the comparison. The DOS
// form of the command is still built (its 128-character limit is the user's
// limit), but the programs are started with an argument vector: no shell
// ever sees a file name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "compare/display.h"

namespace vxr::compare {

inline constexpr int DOS_COMMAND_LIMIT = 128;
inline constexpr char RESPONSE_FILE_NAME[] = "eraseme$.qdx";
inline constexpr char BUILT_IN_EDITOR[] = "korvo.exe";

// "@ /c EDITOR ARGUMENTS": false when it is 128 characters or longer. The
// tail is the text with "@" turned into its count byte and a CR behind.
bool build_editor_tail(const std::string& editor, const std::string& arguments, std::string& text,
                       std::string& tail);

// EDITOR, else VXEDITOR, else korvo.exe in the program directory when it
// opens; empty when none.
std::string find_editor(const std::string& program_dir);

// VXRTEMP, TEMP or TMP (else the program directory) joined with the name.
std::string editor_temp_name(const std::string& program_dir);

// The line of each file at the nearest row at or above the top row that
// holds one (0 when none does).
struct EditorPositions {
  uint16_t line1 = 0, line2 = 0;
};
EditorPositions editor_positions(const PaneSource& p, int top_row);

// "@%u %s\n" for each file wanted. The old file is removed and the new one
// made exclusively (mode 0600), so a planted link is never followed. False
// when the file cannot be made or written.
bool write_response_file(const std::string& path, const EditorPositions& at, bool want1, bool want2,
                         const std::string& name1, const std::string& name2);

// The editor's words: the value split at blanks.
std::vector<std::string> split_words(const std::string& text);

// Runs a program and waits: its exit code, or -256 plus the error number
// when it could not be started.
int spawn_program(const std::vector<std::string>& argv);

}  // namespace vxr::compare
