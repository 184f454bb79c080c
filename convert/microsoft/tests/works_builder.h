// Builds Works word-processor documents for the tests: the 256-byte header
// with its table directory, the text and the notes' texts, the property
// pages, then the tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/microsoft/tests/worddos_builder.h"

namespace vxr::conv::ms::test {

struct WorksCharacter {
  bool bold = false, italic = false, strike = false, underline = false, special = false;
  int font = -1;        // -1: not given
  int halfPoints = -1;  // -1: not given
  int position = 0;     // 1 superscript, 0x80 subscript
};
DosBytes worksChp(const WorksCharacter& c);

struct WorksParagraph {
  int alignment = 0;  // 1 centred, 2 flush right, 3 justified
  bool keep = false, keepWithNext = false;
  int rightIndent = 0, leftIndent = 0, firstLine = 0;  // twips
  int borderKind = -1;                                 // -1: no border items
  std::vector<DosTabStop> tabs = {};                   // leader 4 is '='
};
DosBytes worksPap(const WorksParagraph& p);

struct WorksNoteSpec {
  std::string mark;  // the reference mark
  std::string text;  // the note as stored, usually starting with 06h
};

struct WorksFixture {
  std::string text;                  // from offset 256
  std::vector<DosRun> characters;    // ends count from the text start; none: one default run
  std::vector<DosRun> paragraphs;
  std::string headText, footText;    // the running texts with their '&' commands
  std::vector<WorksNoteSpec> notes;  // their texts follow the text
  std::vector<std::pair<uint32_t, std::string>> placed;  // text offset, hidden text
  std::vector<std::string> characterOne;                 // texts of character 1
  int left = 1800, right = 1800, top = 1440, bottom = 1440, pageLength = 15840, pageWidth = 12240;
};

std::string buildWorks(const WorksFixture& f);

}  // namespace vxr::conv::ms::test
