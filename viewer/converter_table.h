// The formatted view's tables: which converter reads a format code, which
// files go to a data viewer instead, which are never converted, and what a
// converter's exit code tells the user.
#pragma once

#include <string_view>

namespace vxr::viewer {

struct ConverterRow {
  int code;             // format code of the detector chain, also the source format number
  const char* title;    // shown after the progress text
  const char* module;   // converter program, in the program directory
};

// The row of a format code, or nullptr: code 0 and codes without a row are
// "unknown word processor file type".
const ConverterRow* find_converter(int code);

struct SheetHandoffRow {
  const char* extension;  // with its dot, lower case
  const char* module;
  long minimum;           // the file must be larger than this
};

// The data-viewer row of a path's extension (compared without case), or nullptr.
const SheetHandoffRow* find_sheet_handoff(std::string_view path);

// The text after the last "." of the last path component ("" without one).
std::string_view file_extension(std::string_view path);

// Program and binary files, and plain text files: never converted, and the
// automatic view mode reads them so.
bool is_binary_extension(std::string_view extension);
bool is_plain_text_extension(std::string_view extension);

constexpr const char* OUTPUT_PASS_MODULE = "vxr_v_to.vxp";
constexpr const char* TEXT_FILE_NAME = "vxr_view.asc";
constexpr const char* INTERMEDIATE_FILE_NAME = "vxr_view.tmp";

// A child's end: its exit code, or the signal that ended it.
struct ChildEnd {
  int exit_code;
  int signal;  // 0: it ended by itself
};

struct ConversionVerdict {
  const char* message;  // nullptr: nothing to show
  bool go_on;           // the view goes on (pass two, or the nested view)
};

// What a converter's or the output pass's end means for the formatted view.
ConversionVerdict conversion_verdict(ChildEnd end);

}  // namespace vxr::viewer
