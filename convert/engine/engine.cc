#include "convert/engine/engine.h"

#include <new>
#include <string>

namespace vxr::conv {

Engine::Engine(const EngineProfile& profile, const RunEnvironment& env)
    : memory(*this), files(*this), buffers(*this), io(*this), progress(*this), profile_(profile), env_(env),
      console_(env.console != nullptr ? env.console : &stdoutConsole_) {
  options.targetName = profile_.defaultTarget;
  options.exceptionList = profile_.defaultExceptionList;
  memory.setLimit(env.memoryLimit);
  files.useDos(env.dos);
}

int Engine::raiseError(int code) {
  if (result.code == 0 || isWarning(result.code)) result.code = static_cast<uint16_t>(code);
  if (isWarning(code)) {
    result.warning = 1;
    return 0;
  }
  closeAllVirtualBuffers();
  files.abandonReplacements();
  files.closeFile(io.inputHandle());
  files.closeFile(io.outputHandle());
  io.dropHandles();
  // Only a file this run has opened is ours to delete: a run that fails
  // before it touched its target leaves a file of that name alone.
  if (files.wasOpened(options.targetName.c_str())) files.deleteFile(options.targetName.c_str());
  if (progressMode == 2 && files.wasOpened(options.document.c_str()))
    files.deleteFile(options.document.c_str());
  exitConversion(code);
}

void Engine::exitConversion(int code) {
  closeAllVirtualBuffers();
  // A new file that replaces an old one takes its place only when the run
  // succeeded; one that could not is a failed write.
  if (code == CONVERSION_OK || isWarning(code)) {
    if (files.commitReplacements() != 0) code = ERR_WRITE;
  } else {
    files.abandonReplacements();
  }
  int exitCode = code;
  if (link.active && profile_.linkStores99) {
    if (link.resultWord != nullptr)
      *link.resultWord = static_cast<uint16_t>(code == CONVERSION_OK ? LINK_SUCCESS : code);
    exitCode = CONVERSION_OK;
  }
  memory.freeAllMemory();
  if (code != CONVERSION_OK) reportDebugError(code);
  throw ConversionExit{exitCode};
}

int Engine::finishedCode() const { return result.warning != 0 ? WARN_POSSIBLE_ERROR : CONVERSION_OK; }

int Engine::isError() const { return result.code != 0 && !isWarning(result.code) ? 1 : 0; }

void Engine::reportDebugError(int code) {
  if (!profile_.diagnostic) return;
  const char* text = exitCodeText(code);
  if (text == nullptr) return;
  std::string line = "\r\n";
  line += text;
  line += "\r\n";
  console_->write(line);
}

void Engine::enterLinkMode() {
  link.active = true;
  link.sink = env_.link;
  link.resultWord = env_.linkResult;
  options.word |= OPTW_NO_PROGRESS;
}

int32_t Engine::writeBlock(const uint8_t* data, uint32_t length) {
  const LinkReply reply = link.sink->takeBlock(data, length);
  if (reply.next != nullptr) link.sink = reply.next;
  if (reply.status != 0) stopForLink(reply.status);
  return static_cast<int32_t>(length);
}

void Engine::stopForLink(uint16_t status) {
  if (link.resultWord != nullptr) *link.resultWord = status;
  onLinkStopHook();
  closeAllVirtualBuffers();
  // The caller asked for the stop: the run ends as a success.
  throw ConversionExit{CONVERSION_OK};
}

int Engine::run(int argc, char** argv, ConverterEntry entry) {
  try {
    const int fallback = entry(*this, argc, argv);
    // In the oldest builds the reader's entry is the program's main.
    if (profile_.entryIsMain) return fallback;
    exitConversion(fallback);
  } catch (const ConversionExit& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    try {
      raiseError(ERR_NO_MEMORY);
    } catch (const ConversionExit& e) {
      return e.code;
    }
  }
  return ERR_NO_MEMORY;
}

int runConverter(int argc, char** argv, const EngineProfile& profile, ConverterEntry entry) {
  return runConverter(argc, argv, profile, entry, RunEnvironment{});
}

int runConverter(int argc, char** argv, const EngineProfile& profile, ConverterEntry entry,
                 const RunEnvironment& env) {
  Engine engine(profile, env);
  return engine.run(argc, argv, entry);
}

}  // namespace vxr::conv
