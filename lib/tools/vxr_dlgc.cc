// vxr_dlgc: builds the help files, the help-line file and dialog libraries
// from their text sources (the source language is in lib/record_source.h).
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/help_lines.h"
#include "lib/record_source.h"
#include "platform/tools/tool_usage.h"

namespace {

const char USAGE[] =
    "usage: vxr_dlgc help DIR SOURCE...\n"
    "       vxr_dlgc dialogs FILE SOURCE...\n"
    "  help     writes DIR/vxr_help.xL0 for each topic letter L of the sources' pages\n"
    "           and DIR/vxr_help.pd0 from their menus\n"
    "  dialogs  writes the dialog library of the sources' dialogs to FILE; a FILE\n"
    "           ending in .cc gets it as a C++ array vxr_dialogs_NAME (NAME: the\n"
    "           library's name) and its size vxr_dialogs_NAME_size\n";

bool read_source(const std::string& path, vxr::lib::RecordSource* src) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vxr_dlgc: cannot read %s\n", path.c_str());
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!vxr::lib::parse_record_source(text, path, src, &error)) {
    std::fprintf(stderr, "vxr_dlgc: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Written to a temporary name and renamed, so a build never sees half a file.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "vxr_dlgc: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "vxr_dlgc: cannot write %s\n", path.c_str());
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// A program carries its dialogs as initialised data.
std::vector<uint8_t> as_cc(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string sym = "vxr_dialogs_";
  for (char c : name) sym += std::isalnum(uint8_t(c)) ? c : '_';
  std::string t = "// Built by vxr_dlgc from the dialog source; do not edit.\n#include <cstddef>\n\n";
  t += "extern const unsigned char " + sym + "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) t += (i % 16 ? " " : "\n  ") + std::to_string(bytes[i]) + ",";
  t += "\n};\nextern const std::size_t " + sym + "_size = sizeof " + sym + ";\n";
  return std::vector<uint8_t>(t.begin(), t.end());
}

int fail(const std::string& why) {
  std::fprintf(stderr, "vxr_dlgc: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vxr;
  if (tools::asked_for_help(argc, argv, USAGE)) return 0;
  if (argc < 4) return tools::usage_error(USAGE);
  std::string kind = argv[1], target = argv[2];
  if (kind != "help" && kind != "dialogs") return tools::usage_error(USAGE);
  lib::RecordSource src;
  for (int i = 3; i < argc; ++i)
    if (!read_source(argv[i], &src)) return 1;
  std::string error;
  if (kind == "dialogs") {
    if (!src.pages.empty() || !src.menus.empty()) return fail("help pages or menus in a dialog source");
    std::vector<uint8_t> lib;
    if (!lib::build_dialog_library(src, &lib, &error)) return fail(error);
    if (target.size() > 3 && target.compare(target.size() - 3, 3, ".cc") == 0) return write_file(target, as_cc(src.library_name, lib)) ? 0 : 1;
    return write_file(target, lib) ? 0 : 1;
  }
  if (!src.dialogs.empty()) return fail("dialogs in a help source");
  std::map<char, std::vector<uint8_t>> files;
  std::vector<uint8_t> lines;
  if (!lib::build_help_files(src, &files, &error) || !lib::build_help_line_file(src, &lines, &error))
    return fail(error);
  for (const auto& [letter, bytes] : files)
    if (!write_file(target + "/" + lib::help_file_name(letter), bytes)) return 1;
  return write_file(target + "/" + std::string(lib::HELP_LINE_FILE), lines) ? 0 : 1;
}
