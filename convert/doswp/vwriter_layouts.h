// The layouts of Volkswriter 3/4 and Total Word documents: the Total Word
// layout section behind its marker, the Volkswriter layout records at the
// end of the file, and the built-in layout.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/engine/files.h"

namespace vxr::conv::doswp::vw {

inline constexpr int TOTAL_WORD_LAYOUTS = 100;
inline constexpr int TOTAL_WORD_STOPS = 40;
inline constexpr size_t RECORD_KEPT = 304, RECORD_SIZE = 312, MAX_RECORDS = 15;

// One Total Word layout; columns, 0 = none.
struct TotalWordLayout {
  std::array<uint8_t, TOTAL_WORD_STOPS> stops{};
  std::array<uint8_t, TOTAL_WORD_STOPS> kinds{};  // 'N', 'C', 'D', 'R'
  int pageLength = 0, width = 0, top = 0, left = 0, right = 0, indent = 0, rightLimit = 0, columns = 0;
  int bottom = 0, ld = 0, spacing = 0, ll = 0, le = 0;
  bool justified = false;
};

// Where a Total Word document's marker is: the text ends two bytes before
// it; the layout section runs from its second byte to "LYT ***".
struct TotalWordMarker {
  uint32_t at = 0;
  uint32_t sectionEnd = 0;
  bool hasEnd = false;
};
// Looks for "+++TOTAL WORD", then "+++LIFETREE", through the whole file.
std::optional<TotalWordMarker> findTotalWordMarker(FileLayer& files, int handle);

// Parses every "..LYT " line of a section into layouts 1-100 (index 0 is
// layout 1); lines numbered 0 or above 100 are left out.
std::vector<TotalWordLayout> parseTotalWordSection(const std::string& section);

// A Volkswriter layout record (its first 304 bytes).
using LayoutRecord = std::array<uint8_t, RECORD_KEPT>;
LayoutRecord builtInRecord();
// The records of the layout area at the end of the file; 0, 2 (read
// error) or 9 (a count below 1). An empty list: the built-in layout.
int readVolkswriterLayouts(FileLayer& files, int handle, std::vector<LayoutRecord>& records);

}  // namespace vxr::conv::doswp::vw
