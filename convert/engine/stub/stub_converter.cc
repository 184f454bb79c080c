// A converter with no format of its own: plain text in, intermediate format
// out. It follows the reader frame step by step, so the engine's frame, exit
// paths and link mode can be seen working end to end.
#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"

using namespace vxr::conv;

namespace {
constexpr uint16_t STUB_SOURCE_FORMAT = 0;
constexpr uint32_t STUB_BUFFER_SIZE = 4096;
}  // namespace

int convertStub(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (eng.queryModuleName(eng.options.document, "Stub Text Converter") == -1) eng.exitConversion(CONVERSION_OK);

  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  if (document < 0) eng.exitConversion(ERR_OPEN_SOURCE);
  eng.noteOutputName(eng.options.targetName);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, STUB_BUFFER_SIZE) != 0) eng.exitConversion(ERR_NO_MEMORY);

  Streams& io = eng.io;
  beginCode(io, Code::DOCUMENT_HEADER);
  writeDecimalParam(io, STUB_SOURCE_FORMAT);
  endCode(io);
  for (int c; (c = io.getByte()) >= 0;) {
    if (c >= 0x20 && c <= 0x7F) {
      io.putByte(static_cast<uint8_t>(c));
    } else if (c == '\n') {
      writeCode(io, Code::HNL);
    } else if (c == '\r') {
      // line ends are LF or CR LF
    } else if (c == '\t') {
      writeCode(io, Code::TAB);
    } else if (c == '\f') {
      writeCode(io, Code::HNP);
    } else if (c == 0) {
      // A text file has no NUL: this is not a document of the format.
      eng.raiseError(ERR_INVALID_DOCUMENT);
    } else {
      beginCode(io, c < 0x20 ? Code::CONTROL_CHAR : Code::EXTENDED_CHAR);
      writeHexByteParam(io, static_cast<uint8_t>(c));
      endCode(io);
    }
  }
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(CONVERSION_OK);
}
