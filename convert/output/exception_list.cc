#include "convert/output/exception_list.h"

#include "convert/engine/exit_codes.h"

namespace vxr::conv {

namespace {
// Entries are gathered and written in blocks: a list of many thousand codes
// should not cost a system call each.
constexpr size_t LIST_BLOCK = 4096;
}  // namespace

void ExceptionList::open(const std::string& listName, std::string_view outputName) {
  outputName_ = outputName;
  handle_ = files_.openFile(listName.c_str(), OPEN_APPEND);
  if (handle_ < 0) failure_ = ERR_OPEN_EXCEPTION;
}

void ExceptionList::add(const uint8_t name[3]) {
  if (handle_ < 0) return;
  if (!titleWritten_) {
    titleWritten_ = true;
    write(EXCEPTION_LIST_TITLE);
    write("\r\n");
    write(EXCEPTION_LIST_FOR);
    write(outputName_);
    write("\r\n\r\n");
  }
  const char entry[] = {'<', static_cast<char>(name[0]), static_cast<char>(name[1]), static_cast<char>(name[2]),
                        '>', '\r', '\n'};
  write({entry, sizeof entry});
}

void ExceptionList::write(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= LIST_BLOCK) flush();
}

void ExceptionList::flush() {
  if (pending_.empty() || handle_ < 0) return;
  const auto size = static_cast<uint32_t>(pending_.size());
  const int32_t n = files_.writeFile(handle_, pending_.data(), size);
  pending_.clear();
  if (n >= 0 && static_cast<uint32_t>(n) == size) return;
  failure_ = n < 0 ? ERR_WRITE_EXCEPTION : ERR_DISK_FULL;
  // A list that failed takes no further entries; the text output goes on.
  files_.closeFile(handle_);
  handle_ = -1;
}

void ExceptionList::close() {
  if (handle_ < 0) return;
  flush();
  if (handle_ >= 0) files_.closeFile(handle_);
  handle_ = -1;
}

}  // namespace vxr::conv
