// The Ami Pro converter's run: the first bytes, the sections, the body
// into a virtual buffer, then the header codes with the body behind them.
#include "convert/other/amipro_reader.h"

#include "convert/engine/reader_frame.h"
#include "convert/other/amipro_internal.h"

namespace vxr::conv::other {

namespace {
constexpr const char* AMIPRO_TITLE = "Ami Professional";
constexpr uint32_t IO_BUFFER = 2048;
}  // namespace

int convertAmiPro(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  ami::Reader reader(eng);
  ReaderFrame frame;
  frame.title = AMIPRO_TITLE;
  frame.ioBuffer = IO_BUFFER;
  frame.readHeader = [&](int document) {
    reader.documentHandle = document;
    return reader.checkFirstBytes();
  };
  // The header code is written after the body, with the tables the body fills.
  frame.convert = [&] { reader.convertAll(); };
  runReaderFrame(eng, frame);
}

namespace ami {

int Reader::checkFirstBytes() {
  uint8_t first[11] = {};
  const int32_t n = eng.files.readFile(documentHandle, first, sizeof first);
  if (eng.files.seekFile(documentHandle, 0, 0) != 0 || n < 0) return ERR_READ;
  const std::string_view head(reinterpret_cast<const char*>(first), static_cast<size_t>(n));
  if (head.substr(0, 9) == "[encrypt]") return ERR_ENCRYPTED;
  if (head != "[ver]\r\n\t4\r\n") return ERR_INVALID_DOCUMENT;
  return 0;
}

void Reader::convertAll() {
  // The body goes into a buffer first: the font and style tables it fills
  // are written in front of it.
  bodySlot = outSlot = eng.buffers.openVirtualBuffer(BODY_BUFFER);
  if (bodySlot < 0) eng.raiseError(ERR_NO_MEMORY);
  VirtualBuffers& buffers = eng.buffers;
  io.redirectOutput([this, &buffers](uint8_t b) { buffers.putBufferByte(b, outSlot); },
                    [this, &buffers] { return buffers.popBufferByte(outSlot); });
  if (readSections(documentHandle) != 0) eng.raiseError(ERR_INVALID_DOCUMENT);
  addDefaults();
  convertDocument();
  io.restoreOutput();
  writeHeaderCodes();
  for (int b; (b = buffers.getBufferByte(bodySlot)) >= 0;) io.putByte(static_cast<uint8_t>(b));
  buffers.closeVirtualBuffer(bodySlot);
}

}  // namespace ami

}  // namespace vxr::conv::other
