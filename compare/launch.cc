/*
 * Finds the editor, works out where it should start, and runs it or another program as a child
 * process. build_editor_tail makes the DOS form of the command and checks its length, while
 * spawn_program takes separate words, such as those split_words returns. Line positions pass from
 * editor_positions to write_response_file and count from 0 until they are written.
 */
#include "compare/launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "compare/command_line.h"
#include "compare/file_access.h"
#include "compare/format_output.h"

extern char** environ;

namespace vxr::compare {

namespace {

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

bool build_editor_tail(const std::string& editor, const std::string& arguments, std::string& text,
                       std::string& tail) {
  text = format_output("@ /c %s %s", {editor, arguments});
  if (text.size() >= DOS_COMMAND_LIMIT) return false;
  // The count leaves out the "@" and the CR: "@ /c ed a.txt" has 13 characters, so the count byte
  // is 12.
  tail = std::string(1, char(text.size() - 1)) + text.substr(1) + "\r";
  return true;
}

std::string find_editor(const std::string& program_dir) {
  std::string editor = env_value("EDITOR");
  if (editor.empty()) editor = env_value("VXEDITOR");
  // A variable set to nothing counts as unset, and only the built-in editor is tested for opening.
  if (editor.empty()) {
    std::string built_in = join_path(program_dir, BUILT_IN_EDITOR);
    if (file_opens(built_in)) editor = built_in;
  }
  return editor;
}

std::string editor_temp_name(const std::string& program_dir) {
  std::string dir = env_value("VXRTEMP");
  if (dir.empty()) dir = env_value("TEMP");
  if (dir.empty()) dir = env_value("TMP");
  if (dir.empty()) dir = program_dir;
  return join_path(dir, RESPONSE_FILE_NAME);
}

EditorPositions editor_positions(const PaneSource& p, int top_row) {
  EditorPositions at;
  for (int file = 0; file < 2; ++file) {
    uint16_t line = 0;
    for (int r = top_row; r >= 0; --r) {
      uint16_t n = row_line(p, file, r);
      if (n != NO_LINE) {
        line = n;
        break;
      }
    }
    (file == 0 ? at.line1 : at.line2) = line;
  }
  return at;
}

bool write_response_file(const std::string& path, const EditorPositions& at, bool want1, bool want2,
                         const std::string& name1, const std::string& name2) {
  std::string text;
  // Positions count from 0 and the file from 1, so position 41 is written as @42.
  if (want1) text += format_output("@%u %s\n", {at.line1 + 1, name1});
  if (want2) text += format_output("@%u %s\n", {at.line2 + 1, name2});
  return write_private_file(path, text);
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    // Runs of blanks give no empty words; tabs and quotes are ordinary characters.
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

int spawn_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -256;
  std::vector<char*> av;
  // The pointers borrow argv's strings, so argv must stay unchanged until the spawn; the list
  // needs its closing null.
  for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  pid_t pid;
  int e = posix_spawnp(&pid, av[0], nullptr, nullptr, av.data(), environ);
  // ENOENT, 2 on Linux, gives -254, so a failed start stays apart from the exit codes 0 to 255.
  if (e != 0) return -256 + e;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? (WEXITSTATUS(status) & 0xFF) : 0;
}

}  // namespace vxr::compare
