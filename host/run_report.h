// The record of one `vxr` run and its JSON form: every hop, the final tables,
// what the modules told the host, and the final screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/configuration_record.h"
#include "lib/interface_block.h"

namespace vxr::host {

struct HopRecord {
  std::string program;              // the file name, as the command line or table 2 gave it
  std::string path;                 // the DOS path it was started from
  std::string tail;
  bool module = false;              // started with the block
  int exit_code = 0;                // DOS exit code
  std::optional<uint16_t> result;   // the block's result word, for a module that ended with 0
  std::string note;
};

struct ExecRecord {
  std::string program;
  std::string tail;
  int exit_code = 0;
};

struct ScreenCapture {
  int rows = 0, cols = 0, cursor_row = 0, cursor_col = 0;
  std::vector<std::string> text;        // UTF-8, one string a row
  std::vector<std::string> attributes;  // two hex digits a cell
};

struct RunReport {
  std::vector<HopRecord> hops;
  std::optional<lib::ModuleTables> tables;
  std::optional<lib::ConfigurationRecord> config;  // the block's record after the run
  std::vector<std::string> files_changed;
  uint32_t files_changed_cut = 0;  // told to the host past what its log holds
  std::vector<std::string> untagged;
  uint32_t beeps = 0;
  std::vector<ExecRecord> execs;
  uint32_t execs_cut = 0;          // programs started past what the log holds
  std::optional<ScreenCapture> screen;
  int exit_status = 0;
  std::string error;  // a harness error's text
};

std::string report_json(const RunReport& report);
std::string json_quote(std::string_view s);

}  // namespace vxr::host
