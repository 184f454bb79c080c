// The output pass's code table: one row per code name it knows, with what the
// dispatch writes for it in the printer kinds and the handler that lays it
// out. Rows are taken from the registry in its order and sorted by code
// number once at start; every code read from the input is found by binary
// search.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/engine/code_registry.h"

namespace vxr::conv {

class OutputPass;
class PassBuffer;
// A handler gets the buffer the running main loop writes into.
using CodeHandler = void (OutputPass::*)(PassBuffer&);

struct OwnHandler {
  Code code;
  CodeHandler handler;
};

struct OutputCodeRow {
  uint16_t number;
  uint8_t psMarker;
  const char* pcl;       // nullptr: none
  CodeHandler handler;
  const CodeInfo* info;
};

class OutputCodeTable {
 public:
  // Every registry code that has a place in the table; a code with a row in
  // `own` gets that handler, the others `listed` (the exception list routine).
  OutputCodeTable(std::span<const OwnHandler> own, CodeHandler listed);

  void sortByNumber();
  // The row of a code number, or nullptr. The table must be sorted.
  const OutputCodeRow* find(uint16_t number) const;
  std::span<const OutputCodeRow> rows() const { return rows_; }

 private:
  std::vector<OutputCodeRow> rows_;
};

}  // namespace vxr::conv
