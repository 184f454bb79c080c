// Hidden text goes inside one hidden-text code while it lasts; an index or
// contents entry in it (".I." or ".C.", a colon for each level further
// down, ended by a semicolon or the end of the hidden text) becomes an
// index-entry code of its own.
#include <utility>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

constexpr uint8_t INDEX_KIND = 0x20;

bool isEntryLetter(int b) { return b == 'I' || b == 'i' || b == 'C' || b == 'c'; }

}  // namespace

void WordDosReader::hiddenText(bool on) {
  if (on == inHidden || inFootnote) return;
  if (!on) {
    for (const char c : std::exchange(hiddenPending, {})) writeHidden(static_cast<uint8_t>(c));
    if (entryLevels) startEntry();
    if (entryOpen) endEntry();
    if (hiddenCodeOpen) {
      eng.io.putByte(IDF_US);
      endCode(eng.io);
    }
    hiddenCodeOpen = false;
  }
  inHidden = on;
}

// The code is begun at its first byte, so that hidden text that is all
// entries leaves no empty code.
void WordDosReader::writeHidden(uint8_t b) {
  if (!hiddenCodeOpen) beginCode(eng.io, roleCode("hidden-text"));
  hiddenCodeOpen = true;
  eng.io.putByte(b);
}

void WordDosReader::startEntry() {
  Streams& io = eng.io;
  entryLevels = false;
  entryOpen = true;
  entryQuoted = false;
  beginCode(io, roleCode("index-entry"));
  writeHexByteParam(io, entryKind);
}

void WordDosReader::endEntry() {
  Streams& io = eng.io;
  io.putByte(IDF_US);
  endCode(io);
  beginCode(io, roleCode("index-entry-end"));
  writeHexByteParam(io, entryKind);
  endCode(io);
  entryOpen = false;
}

void WordDosReader::hiddenByte(int b) {
  Streams& io = eng.io;
  const auto byte = static_cast<uint8_t>(b < 0x80 ? b : ' ');
  if (entryLevels) {
    if (b == ':') {
      ++entryKind;
      return;
    }
    startEntry();
  }
  if (entryOpen) {
    if (entryQuoted) {
      if (b != '"') {
        io.putByte(byte);
        return;
      }
      // Two double quotes stand for one.
      const int next = nextByte();
      if (next == '"') io.putByte('"');
      else {
        entryQuoted = false;
        putBack(next);
      }
      return;
    }
    switch (b) {
      case '"': entryQuoted = true; break;
      case ':': io.putByte(IDF_US); break;
      case ';': endEntry(); break;
      default: io.putByte(byte); break;
    }
    return;
  }
  // ".I." or ".C." starts an entry: the hidden text so far is closed.
  if (hiddenPending.size() == 2 && b == '.') {
    entryKind = static_cast<uint8_t>((hiddenPending[1] | 0x20) == 'i' ? INDEX_KIND + 1 : 1);
    hiddenPending.clear();
    if (hiddenCodeOpen) {
      io.putByte(IDF_US);
      endCode(io);
      hiddenCodeOpen = false;
    }
    entryLevels = true;
    return;
  }
  if ((hiddenPending.empty() && b == '.') || (hiddenPending == "." && isEntryLetter(b))) {
    hiddenPending += static_cast<char>(b);
    return;
  }
  for (const char c : std::exchange(hiddenPending, {})) writeHidden(static_cast<uint8_t>(c));
  if (b == '.') {
    hiddenPending.push_back('.');
    return;
  }
  writeHidden(byte);
}

}  // namespace vxr::conv::ms
