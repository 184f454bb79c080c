// Pictures and embedded objects of Write documents: a picture header and an
// object stream in the text of a paragraph, handed to the engine's object
// writer. Every length comes from the file, so every read stops at the end
// of the picture and of the text, and names are kept only in part.
#include <algorithm>

#include "convert/engine/embedded_objects.h"
#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr uint8_t OBJECT_MAPPING_MODE = 0xE4;
constexpr uint32_t FIXED_HEADER = 40, FIXED_HEADER_VARIANT = 38;
constexpr uint32_t FORMAT_EMBEDDED = 2, FORMAT_STATIC = 3;
constexpr uint32_t OBJECT_DATA_HOLD = 4096;
constexpr uint32_t NAME_KEPT = 255;       // of a class, topic or item name
constexpr uint32_t STATIC_SKIPPED = 8;    // a static picture's data starts after these
constexpr int16_t KIND_BITMAP = 513, KIND_OBJECT = 1;

// Little-endian numbers from the counted text; the end of the text is not
// a byte: it marks the picture as cut off and reads as 0.
struct PictureInput {
  WriteReader& reader;
  bool cut = false;
  uint32_t byte() {
    if (cut) return 0;
    const int b = reader.nextByte();
    if (b < 0) {
      cut = true;
      return 0;
    }
    return static_cast<uint32_t>(b);
  }
  uint32_t word() {
    const uint32_t lo = byte();
    return lo | byte() << 8;
  }
  uint32_t dword() {
    const uint32_t lo = word();
    return lo | word() << 16;
  }
  void skip(uint32_t n) {
    while (n-- > 0 && !cut) byte();
  }
  // A length and that many bytes, of which the first NAME_KEPT are kept.
  std::string name() {
    const uint32_t length = dword();
    std::string kept;
    for (uint32_t i = 0; i < length && !cut; ++i) {
      const char c = static_cast<char>(byte());
      if (i < NAME_KEPT && !cut) kept += c;
    }
    return kept;
  }
};

uint16_t scaled(uint32_t size, uint32_t scale) {
  return static_cast<uint16_t>(std::min<uint64_t>(uint64_t{size} * scale / 1000, 0xFFFF));
}

}  // namespace

int WriteReader::writeWritePicture() {
  const uint32_t start = shared.state.position;
  const uint32_t savedEnd = shared.state.textEnd;
  PictureInput in{*this};

  // 1. The picture header in the layout that applies.
  uint32_t width, height, headerSize, dataSize, scaleX, scaleY, fixed;
  if (variant) {
    in.skip(6);
    in.word();  // offset
    width = in.word();
    height = in.word();
    in.skip(4 + 12);
    headerSize = in.word();
    dataSize = in.dword();
    scaleX = in.word();
    scaleY = in.word();
    fixed = FIXED_HEADER_VARIANT;
  } else {
    const bool object = in.byte() == OBJECT_MAPPING_MODE;
    in.skip(7 + 2);  // the rest of mapping mode, extents and handle; offset
    width = in.word();
    height = in.word();
    in.skip(2);
    dataSize = 0;
    if (object) {
      dataSize = in.dword();
      in.skip(10);
    } else {
      in.skip(14);  // bitmap description
    }
    headerSize = in.word();
    if (object) in.skip(4);
    else dataSize = in.dword();
    scaleX = in.word();
    scaleY = in.word();
    fixed = FIXED_HEADER;
  }
  in.skip(headerSize > fixed ? headerSize - fixed : 0);
  if (in.cut) {
    eng.raiseError(WARN_POSSIBLE_ERROR);
    return 0;
  }
  // The object never reads past the picture's own data.
  const uint64_t pictureEnd = uint64_t{start} + std::max(headerSize, fixed) + dataSize;
  const bool bounded = dataSize != 0;
  if (bounded && pictureEnd < shared.state.textEnd) shared.state.textEnd = static_cast<uint32_t>(pictureEnd);

  // 2. The object stream.
  const int hold = eng.buffers.openVirtualBuffer(OBJECT_DATA_HOLD);
  if (hold < 0) eng.raiseError(ERR_NO_MEMORY);
  auto copyData = [&](uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      const uint32_t b = in.byte();
      if (in.cut) break;
      eng.buffers.putBufferByte(static_cast<int>(b), hold);
    }
  };
  in.dword();  // version
  const uint32_t format = in.dword();
  if (format == FORMAT_EMBEDDED || format == FORMAT_STATIC) {
    in.name();  // class
    if (format == FORMAT_EMBEDDED) {
      in.name();  // topic
      in.name();  // item
      copyData(in.dword());
      in.word();
      in.skip(6);
    } else {
      in.dword();
      in.dword();
      copyData(in.dword());
      // 3. A static picture's data starts after its first bytes.
      for (uint32_t i = 0; i < STATIC_SKIPPED; ++i) eng.buffers.getBufferByte(hold);
    }
  } else {
    // Not an object stream: an object without data.
    eng.buffers.closeVirtualBuffer(hold);
  }
  const bool dataStream = format == FORMAT_EMBEDDED || format == FORMAT_STATIC;

  // 4. A Windows bitmap file inside makes the kind.
  int16_t kind = KIND_OBJECT;
  if (dataStream) {
    const int b0 = eng.buffers.getBufferByte(hold);
    const int b1 = eng.buffers.getBufferByte(hold);
    if (b0 == 'B' && b1 == 'M') kind = KIND_BITMAP;
    if (b1 >= 0) eng.buffers.ungetBufferByte(b1, hold);
    if (b0 >= 0) eng.buffers.ungetBufferByte(b0, hold);
  }

  // 5. The object writer.
  EmbeddedObject object;
  object.type = kind;
  object.variant = 1;
  object.values[0] = 1;
  object.width = scaled(width, scaleX);
  object.height = scaled(height, scaleY);
  object.extra[0] = static_cast<uint16_t>(width);
  object.extra[1] = static_cast<uint16_t>(height);
  const ByteSource source = [&]() -> int { return dataStream ? eng.buffers.getBufferByte(hold) : -1; };
  writeEmbeddedObject(eng, object, source, 1);

  // 6. Whatever the object did not use of the picture is passed over, and
  // a picture cut off by the end of the text is said to be so.
  if (dataStream) eng.buffers.closeVirtualBuffer(hold);
  const bool cut = in.cut;
  if (bounded)
    while (nextByte() >= 0) {
    }
  shared.state.textEnd = savedEnd;
  if (cut) eng.raiseError(WARN_POSSIBLE_ERROR);
  return 0;
}

}  // namespace vxr::conv::ms
