/*
 * Turns the result word a module left in the block into the host's next step, and maps the command
 * line's short words to modules. HostRun::chain calls next_after_result after a module exits with
 * code 0, then runs the returned program or stops. Programs are compared by their program_key, so
 * directory and letter case don't matter.
 */
#include "host/chain.h"

#include <algorithm>
#include <array>

#include "host/block_setup.h"
#include "host/host_strings.h"

namespace vxr::host {

namespace {

// Started by the host with the block; every other program gets its arguments.
constexpr std::array<const char*, 19> HOST_MODULES = {
    "vxr_view.vxp", "vxr_hexx.vxp", "vxr_vwks.vxp", "vxr_vwke.vxp",  "vxr_vpdx.vxp",  "vxr_vdbf.vxp",
    "vxr_zip1.vxp", "vxr_zip2.vxp", "vxr_zipf.vxp", "vxr_menu.vxp",  "vxr_undel.vxp", "vxr_batf.vxp",
    "vxr_srch.vxp", "vxr_wash.vxp", "vxr_help.vxp", "testmod_a.vxp", "testmod_b.vxp",
    "testmod_screens.vxp", "testmod_keys.vxp",
};

// A non-zero last field presets table 3, as compress does with 1. Errors list the usable words in
// this order.
constexpr ConvenienceWord WORDS[] = {
    {"view", "vxr_view.vxp", true},   {"hex", "vxr_hexx.vxp", true},
    {"zip", "vxr_zip2.vxp", true},    {"compress", "vxr_zipf.vxp", false, 1},
    {"menu", "vxr_menu.vxp", false},  {"undelete", "vxr_undel.vxp", false},
    {"wash", "vxr_wash.vxp", false},  {"search", "vxr_srch.vxp", false},
    {"batch", "vxr_batf.vxp", false}, {"config", "vxr_cfg", false},
};

}  // namespace

std::string program_key(std::string_view program) {
  size_t cut = program.find_last_of("\\/:");
  // "C:\VXR\VXR_MENU.VXP" gives "vxr_menu.vxp"; a path that ends in a separator gives an empty
  // key.
  std::string key(cut == std::string_view::npos ? program : program.substr(cut + 1));
  for (char& c : key) c = char(ascii_lower(uint8_t(c)));
  return key;
}

bool is_host_module(std::string_view program) {
  std::string key = program_key(program);
  // vxr_cfg counts with or without its extension, while the other modules need their full file
  // name.
  return key == "vxr_cfg" || key == "vxr_cfg.exe" ||
         std::find(HOST_MODULES.begin(), HOST_MODULES.end(), key) != HOST_MODULES.end();
}

NextStep next_after_result(std::string_view program, uint16_t result, const lib::ModuleTables& tables) {
  using namespace lib;
  const std::string key = program_key(program);
  const std::string next(table_text(tables.table2));
  // The action starts as END, so each return below that sets none ends the chain.
  NextStep s;
  switch (result) {
    case RESULT_CHAIN:
      if (next.empty()) {
        s.note = "result 3 with an empty table 2";
        return s;
      }
      s.action = NextAction::RUN_MODULE;
      s.program = next;
      return s;
    case RESULT_RETURN:
      // For this module a plain return still goes on to the program named in table 2; other
      // modules end here whatever table 2 holds.
      if (key == "vxr_zipf.vxp") {
        if (next.empty()) {
          s.note = "compress cancelled";
          return s;
        }
        s.action = NextAction::RUN_MODULE;
        s.program = next;
        return s;
      }
      if (key == "vxr_menu.vxp" && tables.table3[0] == 1) s.note = "the file manager ends";
      return s;
    case RESULT_PICTURE:
      if (next.empty()) {
        s.note = "result 4 with an empty table 2";
        return s;
      }
      s.action = NextAction::RUN_PROGRAM;
      s.program = next;
      // The leading blank is part of the tail: "A.PCX" in table 1 gives " A.PCX". chain() checks
      // the length afterwards.
      s.tail = " " + std::string(table_text(tables.table1));
      return s;
    case RESULT_DRAWING:
      s.note = "the drawing viewer vxr_gdwg.exe is not part of this system";
      return s;
    case RESULT_MENU_BATCH:
      s.action = NextAction::RUN_MODULE;
      // The path is passed on as given, not as its key, so the same module starts again from the
      // same directory. Before that, chain() runs the batch file if table 2 names one.
      s.program = std::string(program);
      s.note = "menu batch file VXR_MENU.BAT written";
      return s;
    case RESULT_NO_MEMORY:
      s.note = "too little memory to start the work";
      return s;
    case RESULT_NO_ARCHIVE:
      s.note = "the archive could not be logged";
      return s;
    default:
      // FFFFh doesn't get here from chain(), which takes it first as the mark of a block not
      // taken.
      s.note = "result " + std::to_string(result) + " has no meaning to the host";
      return s;
  }
}

std::span<const ConvenienceWord> convenience_words() { return WORDS; }

// The match is exact, including case. On nullptr, resolve_program treats the word as a program
// name or path.
const ConvenienceWord* find_convenience_word(std::string_view word) {
  for (const auto& w : WORDS)
    if (word == w.word) return &w;
  return nullptr;
}

}  // namespace vxr::host
