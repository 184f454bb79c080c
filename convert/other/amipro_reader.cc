// The Ami Pro converter's frame: the first bytes, the sections, the body
// into a virtual buffer, then the header codes with the body behind them.
#include "convert/other/amipro_reader.h"

#include "convert/engine/role_crosswalk.h"
#include "convert/other/amipro_internal.h"

namespace vxr::conv::other {

namespace {
constexpr const char* AMIPRO_TITLE = "Ami Professional";
constexpr uint32_t IO_BUFFER = 2048;
}  // namespace

int convertAmiPro(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (eng.queryModuleName(eng.options.document, AMIPRO_TITLE) == -1) eng.exitConversion(CONVERSION_OK);
  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  if (document < 0) eng.exitConversion(ERR_OPEN_SOURCE);
  eng.noteOutputName(eng.options.targetName);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, IO_BUFFER) != 0) eng.raiseError(ERR_NO_MEMORY);

  ami::Reader reader(eng);
  if (reader.isEncrypted()) eng.raiseError(ERR_ENCRYPTED);
  if (reader.checkVersion() != 0) eng.raiseError(ERR_INVALID_DOCUMENT);

  // The body goes into a buffer first: the font and style tables it fills
  // are written in front of it.
  reader.bodySlot = reader.outSlot = eng.buffers.openVirtualBuffer(ami::BODY_BUFFER);
  if (reader.bodySlot < 0) eng.raiseError(ERR_NO_MEMORY);
  VirtualBuffers& buffers = eng.buffers;
  eng.io.redirectOutput([&](uint8_t b) { buffers.putBufferByte(b, reader.outSlot); },
                        [&] { return buffers.popBufferByte(reader.outSlot); });
  reader.documentHandle = document;
  if (reader.readSections(document) != 0) eng.raiseError(ERR_INVALID_DOCUMENT);
  reader.addDefaults();
  reader.convertDocument();
  eng.io.restoreOutput();

  reader.writeHeaderCodes();
  for (int b; (b = buffers.getBufferByte(reader.bodySlot)) >= 0;) eng.io.putByte(static_cast<uint8_t>(b));
  buffers.closeVirtualBuffer(reader.bodySlot);

  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(eng.finishedCode());
}

}  // namespace vxr::conv::other
