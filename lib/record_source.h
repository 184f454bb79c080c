// The text source of help files, the help-line file and dialog libraries,
// and the files built from it (the developer tool vxr_dlgc, and tests that
// want real files). Help files and dialog libraries share one layout: a
// 68h-byte header, then window records one after the other; the help-line
// file is an index of menus, each with its items' one-line descriptions.
//
// Source, one directive a line ("#" starts a comment outside strings):
//   page D1            a help page; its topic's first letter names the file
//   dialog MAIN        a dialog record (names: at most 8 characters)
//     at COL ROW       size W H       frame STYLE KIND FILL
//     flags N          wflags N       colors FRAME FILL STATUS ITEM CURRENT
//     current N        colorset N          DISABLED MARKER HOT
//     first            (this record is the one shown first)
//     title "text"
//     text COL ROW "label"                      a label (not selectable)
//     link COL ROW "label" "status" "commands"  a selectable item
//     item FLAGS COL ROW WIDTH VALUE "label" ["status" ["third"]]
//   end
//   helpfile D colorset N   the colour set of the pages of vxr_help.xD0
//   library "NAME"          the name in a dialog library's header
//   menu ID            help lines of one menu (ID: the module's menu id)
//     ITEM "text"      one item's description (ITEM: its command word)
//   end
// Numbers are decimal, 0x1F or 1Fh; a fill may also be 'c'. Strings take
// \\ \" \t \xHH, and UTF-8 characters that code page 437 has.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/window_record.h"

namespace vxr::lib {

inline constexpr size_t RECORD_NAME_MAX = 8;  // the value word at 09h follows
inline constexpr uint8_t RECORD_FILE_MARK = 0x1A;

struct SourceRecord {
  WindowSpec spec;  // width and height as shown; a dialog stores them less one
  bool first = false;
};

struct HelpLineMenu {
  uint16_t id = 0;
  std::vector<std::pair<uint16_t, std::string>> entries;
};

// What one or more sources describe, in the order they give it.
struct RecordSource {
  std::vector<SourceRecord> pages;
  std::vector<SourceRecord> dialogs;
  std::vector<HelpLineMenu> menus;
  std::map<char, uint8_t> help_color_sets;  // by topic letter
  std::string library_name;
};

// Adds a source's contents; false with "FILE:LINE: why" in *error.
bool parse_record_source(std::string_view text, std::string_view file_name, RecordSource* out, std::string* error);

// A file of records: the 68h-byte header (name, marks, count, first) and
// the records. Empty when there is no record or the first is out of range.
std::vector<uint8_t> build_record_file(std::string_view name, const std::vector<std::vector<uint8_t>>& records,
                                       uint16_t first, uint8_t color_set);

// The help files by topic letter ('D' -> "vxr_help.xD0"); false with a
// message when a file would not hold together (two pages of one topic,
// two first pages, past 64 KB).
bool build_help_files(const RecordSource& src, std::map<char, std::vector<uint8_t>>* files, std::string* error);
std::string help_file_name(char letter);

// "vxr_help.pd0": false when there are more menus than the index holds, a
// menu id twice, a text over 254 characters or a file past 64 KB.
bool build_help_line_file(const RecordSource& src, std::vector<uint8_t>* file, std::string* error);

// The dialog library of the sources' dialogs.
bool build_dialog_library(const RecordSource& src, std::vector<uint8_t>* file, std::string* error);

}  // namespace vxr::lib
