// The compare program's only contact with the file system, through the DOS
// layer. Names are DOS paths (a drive letter, "\" or "/", any case) or, from
// a shell, Linux paths: a program started on its own has the Linux working
// directory as its current drive and directory, and C: is "/".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vxr::compare {

// True when the name opens for reading (a directory does not).
bool file_opens(const std::string& name);

// True when DOS finds a file or a directory under the name.
bool name_exists(const std::string& name);

// True when both names reach one file (another name or a link for it).
// When either does not open, their full names (60h) are compared, or the
// names themselves where DOS cannot expand them.
bool same_file(const std::string& a, const std::string& b);

// The largest free DOS memory block, in KB.
unsigned largest_free_kb();

// A new file of its user's alone holding text: an old file of that name (or
// a link in its place, never followed) is removed first. False when it
// cannot be made or written.
bool write_private_file(const std::string& path, const std::string& text);

// After a child program ran: directories it changed are read afresh.
void files_changed_outside();

class InputFile {
 public:
  InputFile() = default;
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open(const std::string& name);
  // Bytes read, 0 at the end, -1 on an error.
  long read(void* buffer, size_t size);
  void close();

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace vxr::compare
