// The layout of WordPerfect 5.0 and 5.1 documents as the reader takes them
// apart (and the test kit builds them): the header, the prefix index, the
// packets and the functions of the document text.
//
//   header   FF 'W' 'P' 'C', text offset (32-bit), product 1, file type 0Ah,
//            major, minor (0 = 5.0), encryption key (16-bit), 2 bytes
//   prefix   index blocks of 50 bytes from offset 16: FB FF, entry count
//            (this block's head counts as one), block size, next block
//            (32-bit), then four entries {type, length (32-bit), offset (32-bit)}
//   text     bytes 20h-7Fh are text; 80h-BFh one-byte functions; C0h-C7h
//            fixed-length functions, closed by a copy of their byte; D0h-FFh
//            groups: byte, subfunction, length (16-bit), data, then the
//            length, the subfunction and the byte again (the length counts
//            everything after itself)
#pragma once
#include <cstdint>

namespace vxr::wp::wp5 {

inline constexpr uint32_t HEADER_SIZE = 16;
inline constexpr uint8_t SIGNATURE[4] = {0xFF, 'W', 'P', 'C'};
inline constexpr uint32_t HEADER_TEXT_OFFSET = 4;
inline constexpr uint32_t HEADER_PRODUCT = 8;
inline constexpr uint32_t HEADER_FILE_TYPE = 9;
inline constexpr uint32_t HEADER_MAJOR_VERSION = 10;
inline constexpr uint32_t HEADER_MINOR_VERSION = 11;
inline constexpr uint8_t MAJOR_VERSION_WP6 = 2;  // read by the WordPerfect 6 converter
inline constexpr uint32_t HEADER_KEY = 12;
inline constexpr uint8_t PRODUCT_WORDPERFECT = 1;
inline constexpr uint8_t FILE_TYPE_DOCUMENT = 0x0A;

inline constexpr uint32_t FIRST_INDEX_BLOCK = 16;
inline constexpr uint32_t INDEX_BLOCK_SIZE = 50;
inline constexpr uint16_t INDEX_BLOCK_MARK = 0xFFFB;
inline constexpr uint32_t INDEX_HEAD_SIZE = 10;
inline constexpr uint32_t INDEX_ENTRY_SIZE = 10;
inline constexpr int INDEX_ENTRIES_PER_BLOCK = 4;

// Packet types the reader keeps.
inline constexpr uint16_t PACKET_END = 0;
inline constexpr uint16_t PACKET_SUMMARY = 1;
inline constexpr uint16_t PACKET_INITIAL_CODES = 3;
inline constexpr uint16_t PACKET_FONT_NAMES = 7;
inline constexpr uint16_t PACKET_PICTURES = 8;
inline constexpr uint16_t PACKET_INITIAL_FONT = 12;
inline constexpr uint16_t PACKET_FONT_DESCRIPTORS = 15;
inline constexpr uint16_t PACKET_FIRST_STYLE = 256;
inline constexpr uint16_t PACKET_LAST_STYLE = 511;

// Font descriptors (packet 15): 86 bytes each; at 18 the offset of the
// font's name in the name packet (the reader's font id), at 23 the 24 bytes
// that describe the font and that a font change names it by.
inline constexpr uint32_t FONT_DESCRIPTOR_SIZE = 86;
inline constexpr uint32_t FONT_DESCRIPTOR_ID = 18;
inline constexpr uint32_t FONT_DESCRIPTION = 23;
inline constexpr uint32_t FONT_DESCRIPTION_SIZE = 24;

// Initial font (packet 12): the pitch as units per character at 52, the
// description at 54, the height (5.1 only) at 87 in 1/3000 inch.
inline constexpr uint32_t INITIAL_FONT_PITCH = 52;
inline constexpr uint32_t INITIAL_FONT_DESCRIPTION = 54;
inline constexpr uint32_t INITIAL_FONT_HEIGHT = 87;

// Style records (packets 256-511): a name field of 22 bytes, 55 bytes the
// reader passes over, the style type, five 16-bit values (the first, third
// and fifth the lengths of the three parts), then the parts.
inline constexpr uint32_t STYLE_NAME_FIELD = 22;
inline constexpr uint32_t STYLE_NAME_LENGTH = 20;
inline constexpr uint32_t STYLE_SKIPPED = 55;
inline constexpr uint32_t STYLE_TYPE = STYLE_NAME_FIELD + STYLE_SKIPPED;
inline constexpr uint32_t STYLE_LENGTHS = STYLE_TYPE + 1;
inline constexpr uint32_t STYLE_PARTS = STYLE_LENGTHS + 10;

// Fixed-length functions C0h-C7h: their whole length, both copies of the
// function byte included.
inline constexpr uint8_t FIXED_LENGTHS[8] = {4, 9, 11, 3, 3, 5, 6, 7};

// Group data offsets (from the first byte after the length word).
inline constexpr uint32_t GROUP_TRAILER = 4;            // length, subfunction, byte
inline constexpr uint32_t HEADER_FOOTER_OCCURRENCE = 7;
inline constexpr uint32_t HEADER_FOOTER_TEXT = 18;
inline constexpr uint32_t NOTE_NUMBER = 1;              // 16-bit
inline constexpr uint32_t FOOTNOTE_PAGE_COUNT = 3;      // words of page data after it
inline constexpr uint32_t FOOTNOTE_TEXT = 15;           // + 2 x that count
inline constexpr uint32_t ENDNOTE_TEXT = 7;
inline constexpr uint32_t FONT_CHANGE_HEIGHT = 1;       // 1/3000 inch
inline constexpr uint32_t FONT_CHANGE_PITCH = 3;        // units per character
inline constexpr uint32_t FONT_CHANGE_DESCRIPTION = 5;
inline constexpr uint32_t TAB_SET_POSITIONS = 40;       // per set: 40 words, then 20 kind bytes
inline constexpr uint32_t TAB_SET_SIZE = 100;
inline constexpr uint32_t TAB_SET_RELATIVE = 200;       // 5.1: word, not 0 = relative to the margin

// Tables. The definition (D2h 11): flags, shading, the column count
// (16-bit), the table number, the left edge, then a width for each column.
inline constexpr uint32_t TABLE_COLUMNS = 2;
inline constexpr uint32_t TABLE_LEFT_EDGE = 6;
inline constexpr uint32_t TABLE_WIDTHS = 8;
inline constexpr uint32_t TABLE_MAX_COLUMNS = 32;
// A cell (DCh/DDh 0): flags, column span, row span, its attribute set
// (16-bit), its alignment; cells follow one another across the row. A row
// (DCh/DDh 1): flags, cell count, height. Table end: subfunction 2.
inline constexpr uint32_t CELL_COLUMN_SPAN = 1;
inline constexpr uint32_t CELL_ROW_SPAN = 2;
inline constexpr uint32_t CELL_ATTRIBUTES = 3;
inline constexpr uint32_t CELL_ALIGNMENT = 5;
inline constexpr uint32_t ROW_CELLS = 1;
inline constexpr uint32_t ROW_HEIGHT = 2;

// Boxes (DAh, subfunction = box kind): the box number, anchoring,
// alignment, width, height, the offsets across and down, the contents (1 = a
// picture of the picture packet), the picture's number, the caption's length,
// then the caption.
inline constexpr uint32_t BOX_ANCHOR = 2;
inline constexpr uint32_t BOX_ALIGNMENT = 3;
inline constexpr uint32_t BOX_WIDTH = 4;
inline constexpr uint32_t BOX_HEIGHT = 6;
inline constexpr uint32_t BOX_ACROSS = 8;
inline constexpr uint32_t BOX_DOWN = 10;
inline constexpr uint32_t BOX_CONTENTS = 12;
inline constexpr uint32_t BOX_PICTURE = 13;
inline constexpr uint32_t BOX_CAPTION_LENGTH = 15;
inline constexpr uint32_t BOX_CAPTION = 17;
inline constexpr uint8_t BOX_HOLDS_PICTURE = 1;

// The picture packet (8): the count (16-bit), a size (32-bit) for each, then
// the pictures one after the other.
inline constexpr uint32_t PICTURE_SIZES = 2;

}  // namespace vxr::wp::wp5
