// Loading a file into the line store: the buffered line reader, white-space
// compression and case folding applied before a line is stored.
#pragma once
#include <cstdint>
#include <string>

#include "compare/file_access.h"
#include "compare/line_store.h"
#include "compare/settings.h"

namespace vxr::compare {

inline constexpr int LINE_LIMIT = 512;
inline constexpr int READ_BUFFER_SIZE = 8192;

// One call, one line. Lines end at LF, CR (an LF right after it is taken
// with it) or NUL; Ctrl-Z is an ordinary character. A line reaching the limit
// ends there and the rest of the physical line is the next one.
class LineReader {
 public:
  explicit LineReader(InputFile& file) : file_(file) {}
  // False at the end of the data (or on a read error).
  bool read_text_line(std::string& line);
  // True when the end came from a failed read rather than the data's end.
  bool failed() const { return failed_; }

 private:
  bool fill();
  InputFile& file_;
  unsigned char buffer_[READ_BUFFER_SIZE];
  int pos_ = 0;
  int len_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// Leading blanks and tabs removed; every further run becomes one blank.
void compress_white_space(std::string& line);
void fold_case(std::string& line);

Failure load_file_lines(AzPool& pool, CompareFile& file, const CompareSettings& settings);

}  // namespace vxr::compare
