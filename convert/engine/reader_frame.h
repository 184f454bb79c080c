// The run every reader shares after its command line is parsed: the '?'
// query, progress, the document and its first check, the target, the
// buffers around the walk, and the exit with the finished code (12 once
// data was cut off or out of range). Readers differ only in the fields of
// one ReaderFrame.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "convert/engine/engine.h"

namespace vxr::conv {

struct ReaderFrame {
  std::string_view title;  // the product string the '?' query answers
  uint32_t ioBuffer = 0;   // the engine buffers' block size
  // Checks the document before the target exists: 0, or the exit code
  // (nothing is left behind). Optional.
  std::function<int(int document)> readHeader = nullptr;
  // The walk over the text, with the buffers open.
  std::function<void()> convert = nullptr;
  // The header code's source format, written first when not negative.
  int sourceFormat = -1;
  // Text bytes are counted from the first one (the 12 of cut-off data).
  bool countText = false;
  // The reader reads the document itself: the buffers only write.
  bool readsDocumentItself = false;
  // The document counts this many times in the progress display (a reader
  // that reads it, or as much again, twice).
  uint32_t progressPasses = 1;
  // A handle the buffers read in place of the document, asked once the
  // header check is done (a reader whose first pass made a file). Optional.
  std::function<int()> input = nullptr;
  // Asked once the files are closed: true ends with the possible-error warning.
  std::function<bool()> doubtful = nullptr;
};

[[noreturn]] void runReaderFrame(Engine& eng, const ReaderFrame& frame);

}  // namespace vxr::conv
