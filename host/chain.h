// How the host goes on after a program ends: the module table (who gets the
// interface block), the result-word rules and the convenience words.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/interface_block.h"

namespace vxr::host {

// True for the programs that are started with the interface block.
bool is_host_module(std::string_view program);
// The file name of a path (after the last "\", "/" or ":"), lower-cased.
std::string program_key(std::string_view program);

enum class NextAction : uint8_t {
  END,         // the chain is over
  RUN_MODULE,  // start `program` with the same block
  RUN_PROGRAM, // start `program` with `tail` as its plain command line
};

struct NextStep {
  NextAction action = NextAction::END;
  std::string program;
  std::string tail;
  std::string note;  // what the report says about this result
};

// The step after a module ended with `result` and left `tables` in the block.
NextStep next_after_result(std::string_view program, uint16_t result, const lib::ModuleTables& tables);

// Convenience words: `vxr view FILE` and the like.
struct ConvenienceWord {
  const char* word;
  const char* module;
  bool takes_file;  // the argument goes into table 1
  uint8_t request = 0;  // table 3 byte 15 when --t3 gives none (the compress front end: 1 compress)
};
std::span<const ConvenienceWord> convenience_words();
const ConvenienceWord* find_convenience_word(std::string_view word);

}  // namespace vxr::host
