/*
 * Answers the formatted view's questions by scanning constant tables from the top and taking the
 * first row that fits. Extensions are cut from a path by file_extension and compared through
 * same_text, so letter case never matters. Rows are returned as pointers into these tables, which
 * live as long as the program, and nullptr means no row. Exit codes are matched against inclusive
 * ranges, with one general failure message for what no range covers.
 */
#include "viewer/converter_table.h"

#include <cctype>

namespace vxr::viewer {

namespace {

// Codes must stay unique, since the first match is returned. Some codes the detectors give, such
// as 20 or 502, have no row here and so yield nullptr.
constexpr ConverterRow CONVERTERS[] = {
    {2, " EBCDIC", "vxr_vebc.vxp"},
    {3, " COM.FORMAT", "vxr_vcom.vxp"},
    {4, " WordStar 3.3,3.45,4,5,5.5,6,7", "vxr_v_ws.vxp"},
    {5, " MS Word 3.0,3.1,4.0,5.0,5.5", "vxr_v_mw.vxp"},
    {6, " WordPerfect 4.1,4.2", "vxr_vwp4.vxp"},
    {7, " WordPerfect 5.0,5.1,Windows", "vxr_vwp5.vxp"},
    {8, " Professional Write & PFS", "vxr_vpfs.vxp"},
    {9, " WordStar 2000 3.0,3.5", "vxr_vws2.vxp"},
    {10, " MultiMate 3.3,3.6,Adv. II 3.7,4", "vxr_v_mm.vxp"},
    {11, " Volkswriter Deluxe 2.2", "vxr_vvk2.vxp"},
    {13, " IBM Writing Assistant 1.0", "vxr_vibm.vxp"},
    {14, " Volkswriter 3,4/Total Word", "vxr_vvk3.vxp"},
    {15, " DisplayWrite & DCA/RFT", "vxr_v_dc.vxp"},
    {16, " Officewriter 4.0,5.0,6.0,6.1", "vxr_voff.vxp"},
    {17, " XyWrite III/III+ and Signature", "vxr_v_xy.vxp"},
    {18, " Navy DIF", "vxr_vdif.vxp"},
    {19, " Microsoft Rich Text Format", "vxr_vmsr.vxp"},
    {22, " Samna Word IV/HP AdvanceWrite +", "vxr_vsam.vxp"},
    {23, " Q&A Write 1.0/Q&A 3.0,4.0", "vxr_v_qa.vxp"},
    {24, " Lotus Manuscript 2.0,2.1", "vxr_v_lm.vxp"},
    {25, " Rapid File 1.0,1.2", "vxr_vrap.vxp"},
    {26, " Wang PC 3.0", "vxr_vwng.vxp"},
    {27, " PeachText 5000 2.1", "vxr_vpch.vxp"},
    {28, " Enable 1.0,2.0,2.15", "vxr_v_en.vxp"},
    {29, " Framework III 1.0,1.1/IV", "vxr_vfrm.vxp"},
    {30, " Dec DX", "vxr_vdec.vxp"},
    {31, " Mass 11, Version 8", "vxr_vm11.vxp"},
    {32, " DCA/FFT", "vxr_vfft.vxp"},
    {33, " Ami Pro 1-3/Pro Write +", "vxr_vami.vxp"},
    {35, " Interleaf Publisher ASCII", "vxr_vint.vxp"},
    {39, " Microsoft Works 1.0,2.0", "vxr_vwor.vxp"},
    {43, " Windows Write 3.0,3.1", "vxr_vwwr.vxp"},
    {44, " Word for Windows 1.0,2.0", "vxr_vwfw.vxp"},
    {48, " WordPerfect 6.0", "vxr_vwp6.vxp"},
    {51, " MacWrite 4.5,4.6,5.0", "vxr_vmwr.vxp"},
    {52, " MacWrite II 1.0,1.1", "vxr_vmw2.vxp"},
    {54, " Microsoft Word Mac 3.0-5.0", "vxr_vwm4.vxp"},
    {59, " WordPerfect Mac 1.0", "vxr_vwp1.vxp"},
    {60, " WordPerfect Mac 2.0,2.1", "vxr_vwp2.vxp"},
};

// These extensions keep their dot because find_sheet_handoff compares from the dot on, unlike the
// two lists below.
constexpr SheetHandoffRow SHEET_HANDOFFS[] = {
    {".wks", "vxr_vwks.vxp", 10}, {".wk1", "vxr_vwks.vxp", 10}, {".wkt", "vxr_vwks.vxp", 10},
    {".wrk", "vxr_vwks.vxp", 10}, {".wr1", "vxr_vwks.vxp", 10}, {".wj1", "vxr_vwks.vxp", 10},
    {".wke", "vxr_vwks.vxp", 10}, {".wkq", "vxr_vwks.vxp", 10}, {".wq1", "vxr_vwks.vxp", 10},
    {".wk3", "vxr_vwks.vxp", 10}, {".xls", "vxr_vwke.vxp", 10}, {".xlm", "vxr_vwke.vxp", 10},
    {".wkp", "vxr_vwks.vxp", 10}, {".dbf", "vxr_vdbf.vxp", 64}, {".dbs", "vxr_vdbf.vxp", 64},
    {".db", "vxr_vpdx.vxp", 64},
};

constexpr const char* BINARY_EXTENSIONS[] = {
    "exe", "com", "vxp", "ovl", "ovr", "obj", "lib", "crf", "arc", "bin", "hot", "wks", "wk3",
    "wk1", "wj1", "wke", "wkt", "wrk", "wr1", "wq1", "wkp", "wkq", "xls", "xlm", "dbf", "db"};
constexpr const char* PLAIN_TEXT_EXTENSIONS[] = {"c", "h", "asm", "equ", "inc", "pas", "bat"};

// DOS names carry no case.
bool same_text(std::string_view a, std::string_view b) {
  // Equal sizes are what keeps the index inside both views in the loop.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The array is taken by reference so that N follows the list; adding an extension needs no count
// changed.
template <size_t N>
bool in_list(const char* const (&list)[N], std::string_view extension) {
  for (const char* item : list)
    if (same_text(item, extension)) return true;
  return false;
}

struct ExitMessage {
  // Both ends belong to the range.
  int first, last;
  const char* message;
  bool go_on;
};

// Codes above 12 and a killed converter have no message of the original
// table; they stop the view with one of these rather than silently.
constexpr ExitMessage EXIT_MESSAGES[] = {
    {1, 4, "Conversion input/output error. ", false},
    {5, 7, "Invalid data in conversion. ", false},
    {8, 8, "Insufficient memory to complete conversion. ", false},
    {9, 9, "Invalid data in conversion. ", false},
    {10, 10, "Conversion input/output error. ", false},
    {11, 11, "Invalid data in conversion. ", false},
    {12, 12, "Invalid data in conversion. ", true},
    {13, 13, "Conversion cancelled. ", false},
    {14, 14, "Invalid conversion options. ", false},
    {15, 15, "Document is encrypted. ", false},
    {16, 16, "Conversion seek error. ", false},
};
constexpr const char* CONVERTER_FAILED = "Conversion program failed. ";

}  // namespace

const ConverterRow* find_converter(int code) {
  for (const ConverterRow& row : CONVERTERS)
    if (row.code == code) return &row;
  return nullptr;
}

std::string_view file_extension(std::string_view path) {
  // The colon ends a drive prefix, and cutting the directory off first keeps its dots out:
  // "A.B\README" has no extension.
  size_t slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

const SheetHandoffRow* find_sheet_handoff(std::string_view path) {
  // The extension is the tail of the path, so its length alone tells where it starts.
  std::string_view name = path.substr(path.size() - file_extension(path).size());
  // "NAME" and "NAME." both give an empty extension, but the second has a dot to step back to. An
  // empty path must leave here, or the subtraction below would wrap.
  if (name.empty() && (path.empty() || path.back() != '.')) return nullptr;
  // One character more than the extension takes in the dot: "book.WK1" gives ".WK1".
  std::string_view dotted = path.substr(path.size() - name.size() - 1);
  for (const SheetHandoffRow& row : SHEET_HANDOFFS)
    if (same_text(row.extension, dotted)) return &row;
  return nullptr;
}

bool is_binary_extension(std::string_view extension) { return in_list(BINARY_EXTENSIONS, extension); }
bool is_plain_text_extension(std::string_view extension) { return in_list(PLAIN_TEXT_EXTENSIONS, extension); }

ConversionVerdict conversion_verdict(ChildEnd end) {
  // The signal is looked at first, so a killed child counts as failed even when its exit code
  // reads 0.
  if (end.signal != 0) return {CONVERTER_FAILED, false};
  if (end.exit_code == 0) return {nullptr, true};
  // Code 12 is the one row that shows a message and still lets the view go on. Codes such as 17 or
  // a negative one fall through to the general failure.
  for (const ExitMessage& row : EXIT_MESSAGES)
    if (end.exit_code >= row.first && end.exit_code <= row.last) return {row.message, row.go_on};
  return {CONVERTER_FAILED, false};
}

}  // namespace vxr::viewer
