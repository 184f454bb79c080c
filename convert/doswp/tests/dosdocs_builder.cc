#include "convert/doswp/tests/dosdocs_builder.h"

#include <algorithm>

namespace vxr::conv::doswp::test {

namespace {

void put(std::string& bytes, size_t at, const std::string& what) {
  if (bytes.size() < at + what.size()) bytes.resize(at + what.size(), '\0');
  bytes.replace(at, what.size(), what);
}

}  // namespace

std::string officeWriterFormatLine(char version, const std::string& ruler, char spacing, char columns,
                                   uint8_t pitch) {
  std::string line = "\xB3";
  line += spacing;
  if (version != '4') line += columns;
  if (version == '6') line += static_cast<char>(pitch);
  return line + ruler + "\x11";
}

std::string officeWriterDocument(const OfficeWriterDoc& doc) {
  std::string bytes(1536, ' ');
  put(bytes, 0, std::string(1, doc.version) + ".0");
  for (const auto& [at, what] : doc.fields) put(bytes, at, what);
  const std::string areaRuler = std::string(60, '-');
  const std::string head = officeWriterFormatLine(doc.version, areaRuler) + doc.head + "\xDE";
  const std::string foot = officeWriterFormatLine(doc.version, areaRuler) + doc.foot + "\xDE";
  put(bytes, 512, std::string(512, '\0'));
  put(bytes, 512, head.substr(0, 512));
  put(bytes, 1024, std::string(512, '\0'));
  put(bytes, 1024, foot.substr(0, 512));
  bytes += officeWriterFormatLine(doc.version, doc.ruler) + doc.body;
  if (!doc.notes.empty()) {
    bytes += '\xD0';
    for (size_t i = 0; i < doc.notes.size(); ++i) bytes += "\xB8" + std::to_string(i + 1) + doc.notes[i];
  }
  return bytes + "\xDE";
}

namespace {

std::string letter50() {
  OfficeWriterDoc d;
  d.head = "Quarterly \x13report\x13\x04";
  d.foot = "Page #";
  d.body =
      "Dear reader,\x11\x11"
      "This letter is long enough to be wrapped by the reader itself at the right margin of its "
      "format line, \xFEtwice\xFE over, before the paragraph ends.\xB8" "1\x11"
      "Signed on &date.\x11"
      "Centred title\x04"
      "Second page text\x7F"
      "Last words.\x11";
  d.notes = {"A note with \x13" "bold\x13 text.\x11"};
  d.fields = {{3, "LETTER"}, {487, "B"}};
  return officeWriterDocument(d);
}

std::string plain40() {
  OfficeWriterDoc d;
  d.version = '4';
  d.ruler = "-----\x10-----\x10" + std::string(30, '-');
  d.body = "one\x10two\x10three\x11\x15" "four\x11";
  d.fields = {{277, "60"}, {284, " 4"}};
  return officeWriterDocument(d);
}

std::string layout60() {
  OfficeWriterDoc d;
  d.version = '6';
  d.body = "Version six text in one paragraph.\x11" +
           officeWriterFormatLine('6', "[----------]--[----------]", 'Q', 'N') +
           "Left column\xDFRight column\x11" + officeWriterFormatLine('6', std::string(50, '-')) + "After.\x11";
  d.fields = {{370, "11000"}, {375, " 1000"}, {380, "  500"}, {413, "6"}};
  return officeWriterDocument(d);
}

}  // namespace

const std::vector<DosFixture>& officeWriterFixtures() {
  static const std::vector<DosFixture> fixtures = {
      {"LETTER50.OW", &letter50, {}}, {"PLAIN40.OW", &plain40, {}}, {"LAYOUT60.OW", &layout60, {}}};
  return fixtures;
}

std::vector<const std::vector<DosFixture>*> allDosFixtures() { return {&officeWriterFixtures()}; }

std::string largeOfficeWriterDocument(size_t size) {
  OfficeWriterDoc d;
  const std::string paragraph =
      "A paragraph of the benchmark, long enough to wrap at the right margin a few times over, with "
      "\x13" "bold\x13 and \xFEunderlined\xFE words in it and a tab\x10here.\x11";
  d.body.reserve(size + paragraph.size());
  while (d.body.size() < size) d.body += paragraph;
  return officeWriterDocument(d);
}

}  // namespace vxr::conv::doswp::test
