// The exception list file: the names of codes the layout could not show,
// appended run after run under a title naming the output file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/engine/files.h"

namespace vxr::conv {

inline constexpr std::string_view EXCEPTION_LIST_TITLE{"LEXAVON Exception List \0", 24};
inline constexpr std::string_view EXCEPTION_LIST_FOR{"For file ==> \0", 14};

class ExceptionList {
 public:
  explicit ExceptionList(FileLayer& files) : files_(files) {}
  ExceptionList(const ExceptionList&) = delete;
  ExceptionList& operator=(const ExceptionList&) = delete;
  ~ExceptionList() { close(); }

  // Opens the list for appending (created when missing). A list that cannot
  // be opened takes no entries; the pass goes on without it.
  void open(const std::string& listName, std::string_view outputName);
  bool isOpen() const { return handle_ >= 0; }
  // One entry "<abc>" CR LF, after the title when this run wrote none yet.
  void add(const uint8_t name[3]);
  void close();
  // 0, or the exit code the list's failure earns: 6 it could not be opened,
  // 7 a write failed, 10 the disk was full.
  int failure() const { return failure_; }

 private:
  void write(std::string_view bytes);
  void flush();

  FileLayer& files_;
  int handle_ = -1;
  bool titleWritten_ = false;
  int failure_ = 0;
  std::string outputName_;
  std::string pending_;
};

}  // namespace vxr::conv
