/*
 * Takes a conversion from parsed options to the exit code. The document is opened and checked
 * before the target is created, so a refused document leaves no target; then the buffers are
 * opened around the reader's convert hook, and everything is closed before the exit code is
 * chosen.
 */
#include "convert/engine/reader_frame.h"

#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv {

void runReaderFrame(Engine& eng, const ReaderFrame& frame) {
  if (eng.queryModuleName(eng.options.document, frame.title) == -1) eng.exitConversion(CONVERSION_OK);
  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()) * frame.progressPasses, 0, 1);

  const int document = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  if (document < 0) eng.exitConversion(ERR_OPEN_SOURCE);
  if (frame.readHeader) {
    if (const int code = frame.readHeader(document); code != 0) {
      eng.files.closeFile(document);
      eng.exitConversion(code);
    }
  }
  eng.noteOutputName(eng.options.targetName);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  // The reader's own handle wins over the document; -1 makes openBuffers set up the output halves
  // alone.
  const int input = frame.input ? frame.input() : frame.readsDocumentItself ? -1 : document;
  if (eng.io.openBuffers(input, target, frame.ioBuffer) != 0) eng.raiseError(ERR_NO_MEMORY);  // the empty target goes
  if (frame.countText) eng.io.setTextCounting(true);
  if (frame.sourceFormat >= 0) {
    beginCode(eng.io, roleCode("header"));
    writeDecimalParam(eng.io, static_cast<uint16_t>(frame.sourceFormat));
    endCode(eng.io);
  }
  frame.convert();
  // Must come before the target is closed, since it writes the halves still held in memory.
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.progress.finishProgress();
  if (frame.doubtful && frame.doubtful()) eng.raiseError(WARN_POSSIBLE_ERROR);
  eng.exitConversion(eng.finishedCode());
}

}  // namespace vxr::conv
