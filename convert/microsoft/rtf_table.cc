// What the RTF table and frame words do.
#include "convert/microsoft/rtf_reader.h"

namespace vxr::conv::ms::rtf {

void Reader::onHardPage(Word, int16_t) { hardPage(); }

void Reader::onCell(Word, int16_t) {
  consumeDelimiter();
  tabCharacter();
}

void Reader::onRow(Word, int16_t) { paragraphEnd(false); }

void Reader::onCellX(Word, int16_t) { skipUnknownParameter(); }
void Reader::onTableGap(Word, int16_t) { skipUnknownParameter(); }
void Reader::onRowDefinition(Word, int16_t) { skipUnknownParameter(); }
void Reader::onRowAlignment(Word, int16_t) { skipUnknownParameter(); }
void Reader::onRowHeight(Word, int16_t) { skipUnknownParameter(); }
void Reader::onMerge(Word, int16_t) { skipUnknownParameter(); }
void Reader::onInTable(Word, int16_t) { skipUnknownParameter(); }
void Reader::onBorderSide(Word, int16_t) { skipUnknownParameter(); }
void Reader::onBorderStyle(Word, int16_t) { skipUnknownParameter(); }
void Reader::onFrameWord(Word, int16_t) { skipUnknownParameter(); }

}  // namespace vxr::conv::ms::rtf
