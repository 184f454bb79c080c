// The batch file maker's line mask: the parts of a tagged file's path and
// the expansion of %1-%6, %% and !! into batch lines.
#pragma once
#include <string>
#include <string_view>

namespace vxr::tools {

// The parts of a full DOS path ("C:\WORK\SUB\FILE.TXT") that the mask codes
// stand for.
struct TaggedPathParts {
  std::string full;            // %1 the path as the host gives it
  std::string drive;           // %2 its first character
  std::string directory;       // %3 "\WORK\SUB"; "\" in the root
  std::string name;            // %4 "FILE"
  std::string extension;       // %5 "TXT"; empty without one
  std::string last_directory;  // %6 "SUB"; "ROOTDIR" in the root
};
TaggedPathParts tagged_path_parts(std::string_view full_path);

// The lines one tagged file gives: the mask expanded, CR LF after it (and
// for every "!!"), then every run of backslashes made one.
std::string expand_batch_mask(std::string_view mask, const TaggedPathParts& parts);

}  // namespace vxr::tools
