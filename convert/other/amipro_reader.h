// The Ami Pro reader: an Ami Pro 1-3 document (a text file of bracketed
// sections, then the body "[edoc]" with tags in angle brackets and style
// names between '@') into the intermediate format. The body is converted
// first, into a virtual buffer; the header code, the font table and the
// style table are written afterwards and the body is copied behind them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/engine.h"

namespace vxr::conv::other {

// The converter's entry (vxr_vami).
int convertAmiPro(Engine& eng, int argc, char** argv);

inline constexpr uint16_t AMIPRO_SOURCE_FORMAT = 33;

// Bounds of the document's tables. Further entries are ignored.
inline constexpr size_t AMI_MAX_STYLES = 51;
inline constexpr size_t AMI_MAX_LAYOUTS = 51;
inline constexpr size_t AMI_MAX_PICTURES = 20;
inline constexpr size_t AMI_MAX_FRAMES = 100;  // text frames, and table frames
inline constexpr size_t AMI_MAX_COLUMNS = 8;
inline constexpr size_t AMI_MAX_COLUMN_TABS = 25;
inline constexpr size_t AMI_MAX_TABS = 40;     // the tab state, and a style's own stops
inline constexpr size_t AMI_MAX_FONTS = 64;
inline constexpr size_t AMI_NAME_LENGTH = 32;  // style names; longer ones are cut
inline constexpr size_t AMI_TAG_LENGTH = 256;  // tag text kept; the rest is read and dropped

struct AmiTab {
  int32_t type = 1;      // low 3 bits the kind, high bits the leader
  int32_t position = 0;  // 1/1440 inch
};

struct AmiStyle {
  std::string name;
  std::string font;
  int32_t height = 0;       // twentieths of a point
  uint32_t attributes = 0;  // the attribute bits of the attribute table
  int32_t alignment = 0;    // 2 flush right, 4 centred, 8 justified
  int32_t leftIndent = 0, firstIndent = 0, rightIndent = 0;
  int32_t lineSpacing = 0;
  int32_t spaceBefore = 0, spaceAfter = 0;
  std::string numbering;              // "0" or empty: none
  int32_t numberingWidth = 0;         // 1/1440 inch
  int32_t numberingFormat[3] = {0, 0, 0};
  int32_t counter = 0;
  std::vector<AmiTab> tabs;           // its own stops (at most 40)
};

struct AmiColumn {
  int32_t left = 0, right = 0;
  std::vector<AmiTab> tabs;  // at most 25
};

struct AmiLayout {
  std::string name;
  int32_t flags = 0;
  int32_t pageLength = 0, pageWidth = 0;
  int32_t left = 0, bottom = 0, top = 0, right = 0;  // the right margin from the right edge
  std::vector<AmiColumn> columns;                     // at most 8
  bool landscape() const { return (flags >> 8 & 1) != 0; }
};

// The place of a frame: two positions and two values.
struct AmiPlace {
  int32_t first = 0, second = 0, third = 0, fourth = 0;
};

struct AmiPictureFrame {
  int32_t object = -1;
  std::string type;
  uint32_t offset = 0, size = 0;
  AmiPlace place;
  int32_t identifier = -1;
  int32_t anchor = 0;
  bool placed = false;  // a frame section named it
  bool written = false;
};

struct AmiTextFrame {
  AmiPlace place;
  int32_t identifier = -1;
  int32_t anchor = 0;
  int buffer = -1;  // its text lines, each ended by CR LF
  bool written = false;
};

struct AmiTableFrame {
  AmiPlace place;
  int32_t identifier = -1;
  int32_t anchor = 0;
  int32_t border = 0;
  int32_t rows = 0, columns = 0, rowHeight = 0, unused = 0, columnWidth = 0, gap = 0;
  int buffer = -1;  // its lines, each ended by CR LF
  bool written = false;
};

// A header or footer read from its section.
struct AmiRunningHead {
  bool present = false;
  AmiLayout layout;
  int buffer = -1;
};

// What the sections say about the document.
struct AmiDocument {
  std::vector<AmiStyle> styles;
  std::vector<AmiLayout> layouts;
  std::vector<AmiPictureFrame> pictures;
  std::vector<AmiTextFrame> textFrames;
  std::vector<AmiTableFrame> tables;
  std::array<std::string, 3> tocNames;
  AmiRunningHead header, footer;
};

}  // namespace vxr::conv::other
