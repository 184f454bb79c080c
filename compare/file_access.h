// The compare program's only contact with the file system: whether a name
// opens, whether two names are one file, and reading a file in chunks.
#pragma once
#include <cstddef>
#include <string>

namespace vxr::compare {

// True when the name opens for reading as a file (a directory does not).
bool file_opens(const std::string& name);

// True when both names reach the same file: same device and inode; when
// either cannot be examined, the names themselves are compared.
bool same_file(const std::string& a, const std::string& b);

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
  int fd_ = -1;
};

}  // namespace vxr::compare
