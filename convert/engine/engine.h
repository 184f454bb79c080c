// The conversion engine: one record per run that every reader is handed.
// A converter is a reader entry plus one line of CMake (vxr_add_converter);
// runConverter is the only place a conversion ends.
#pragma once
#include <cstdint>
#include <string_view>

#include "convert/engine/code_names.h"
#include "convert/engine/console.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/files.h"
#include "convert/engine/characters.h"
#include "convert/engine/layout.h"
#include "convert/engine/link.h"
#include "convert/engine/memory.h"
#include "convert/engine/options.h"
#include "convert/engine/profile.h"
#include "convert/engine/progress.h"
#include "convert/engine/streams.h"
#include "convert/engine/virtual_buffers.h"

namespace vxr::dos {
class Dos;
}

namespace vxr::conv {

// Ends a conversion with an exit code. Thrown by exitConversion (and so by a
// fatal raiseError) and caught by runConverter alone; readers let it pass.
struct ConversionExit {
  int code;
};

struct ResultState {
  uint16_t code = 0;     // the recorded result
  uint16_t warning = 0;  // set when a warning was raised
};

// What a caller in the same process can give a run.
struct RunEnvironment {
  Console* console = nullptr;     // default: standard output
  LinkSink* link = nullptr;       // a linked caller; without one /L is bad option data
  uint16_t* linkResult = nullptr; // the linked caller's result word, or none
  size_t memoryLimit = 0;         // bytes of blocks at once; 0 = no limit
  ProgressScreen* screen = nullptr; // where progress is drawn; default: the run's text screen, if any
  dos::Dos* dos = nullptr;        // the DOS files go through; default: the process's
};

class Engine;
// A reader's entry: main's argument count and vector, unchanged. It ends the
// conversion itself; its result is only a fallback exit code.
using ConverterEntry = int (*)(Engine&, int argc, char** argv);

class Engine {
 public:
  explicit Engine(const EngineProfile& profile, const RunEnvironment& env = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineProfile& profile() const { return profile_; }
  Console& console() { return *console_; }

  // ---- frame
  // Takes main's count and vector: the entries from the third on are
  // options, the two before them the module path and the document.
  int parseCommandLine(int argc, char** argv);
  // The bits one option word adds to the option word.
  uint16_t parseOption(std::string_view word);
  // The ORed bits of the options in a file, one a line; 0 when it cannot be read.
  uint16_t readOptionFile(std::string_view name);
  // -1 after printing the module line when the document argument is "?".
  int queryModuleName(std::string_view documentArgument, std::string_view title);
  void printVersionBanner();

  // Records a result. Warnings (5, 12) return 0; any other code closes the
  // buffers and streams, deletes the target (and in progress mode 2 the
  // document) and ends the conversion.
  int raiseError(int code);
  // Frees every recorded block and ends the conversion with the code.
  [[noreturn]] void exitConversion(int code);
  // The code of a conversion that wrote the whole text: 0, or 12 when a
  // warning was recorded on the way. The viewer shows the text after 12 but
  // stops after 5, so a warning 5 that let the text through ends as 12.
  int finishedCode() const;
  int isError() const;

  // ---- hooks (only the diagnostic build's reportDebugError does anything)
  void reportDebugError(int code);
  void noteOutputName(std::string_view) {}
  void referenceNotices() {}
  void onLinkStopHook() {}

  // ---- link mode
  // Hands one output block to the linked caller; its stop ends the run with 0.
  int32_t writeBlock(const uint8_t* data, uint32_t length);

  // Runs a reader entry and returns the exit code; every end lands here.
  int run(int argc, char** argv, ConverterEntry entry);

  ConverterOptions options;
  ResultState result;
  MemoryLayer memory;
  FileLayer files;
  VirtualBuffers buffers;
  Streams io;
  Progress progress;
  TabStopTable tabs;     // filled by the reader for writeTabStops
  FontSelection font;    // for getCharWidth
  LinkState link;
  CodeNameSlots names;
  // 1 for readers; the output pass runs in 2 (its document is what it writes).
  int progressMode = 1;

  // The screen the progress display draws on, or nullptr.
  ProgressScreen* progressScreen() const { return env_.screen != nullptr ? env_.screen : arenaProgressScreen(); }
  int closeAllVirtualBuffers() { return buffers.closeAllVirtualBuffers(); }

 private:
  void enterLinkMode();
  [[noreturn]] void stopForLink(uint16_t status);
  uint16_t parseOptionLetter(char letter, std::string_view value);

  const EngineProfile profile_;
  RunEnvironment env_;
  StdoutConsole stdoutConsole_;
  Console* console_;
  int optionFileDepth_ = 0;
  int optionFilesRead_ = 0;
};

// The one catch point: runs the entry on a fresh engine and returns the exit
// code. No part of the engine calls exit.
int runConverter(int argc, char** argv, const EngineProfile& profile, ConverterEntry entry);
int runConverter(int argc, char** argv, const EngineProfile& profile, ConverterEntry entry,
                 const RunEnvironment& env);

}  // namespace vxr::conv
