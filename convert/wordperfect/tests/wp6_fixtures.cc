/*
 * Builds small documents, each exercising one area of the format, and lists them in a table with
 * words expected from wpd2text. Every builder fills its own Wp6File, so none depends on another or
 * on call order. The peer test looks up the listed words, then compares the complete word lists,
 * so a change to a text may need its table row changed too.
 */
#include "convert/wordperfect/tests/wp6_fixtures.h"

namespace vxr::wp::test {
namespace {

// No packets are added, so the body starts at byte 30, after the header and one index entry. The
// soft return has to separate words, or "line" and "wraps" would run together.
Bytes plain() {
  Wp6File f;
  f.body = text6("Hello world") + hardReturn6() + text6("second line") + softReturn6() + text6("wraps here") +
           hardReturn6() + hardPage6() + text6("Next page") + hardReturn6();
  return f.build();
}

Bytes fonts() {
  Wp6File f;
  f.font("Times Roman 10pt");
  f.font("Courier 10cpi", 0x08);
  // Number 1 is the Times packet, the first one added; adding a font before it would shift the
  // number.
  f.initialFont(1, 600);
  f.body = text6("Set in Times") + hardReturn6() + variable6(0xD4, 0x1B, {0, 0, 0, 0, 0, 0x20, 0x03}) +
           text6("larger now") + hardReturn6();
  return f.build();
}

Bytes attributes() {
  Wp6File f;
  f.body = text6("Some ") + attributeOn6(ATTR_BOLD) + text6("bold") + attributeOff6(ATTR_BOLD) + text6(" and ") +
           attributeOn6(ATTR_ITALIC) + text6("italic") + attributeOff6(ATTR_ITALIC) + text6(" and ") +
           attributeOn6(ATTR_UNDERLINE) + text6("underlined") + attributeOff6(ATTR_UNDERLINE) + text6(" and ") +
           attributeOn6(ATTR_VERY_LARGE) + text6("big") + attributeOff6(ATTR_VERY_LARGE) + text6(" words") +
           hardReturn6();
  return f.build();
}

// The expected words are "Cafe", "aland" and "naive", so the three coded characters have to
// compare as e, a and i.
Bytes characters() {
  Wp6File f;
  f.body = text6("Caf") + character6(1, 41) + text6(" and ") + character6(1, 35) + text6("land") + text6(" na") +
           character6(1, 51) + text6("ve") + space6() + text6("end") + hardReturn6();
  return f.build();
}

// "right" and "last" are listed as separate words, so hardLine6 has to break a line as hardReturn6
// does.
Bytes layout() {
  Wp6File f;
  f.body = leftMargin6(1800) + tabGroup6(0x10, 2400) + text6("tabbed") + hardReturn6() + tabGroup6(0x30, 2400) +
           text6("indented paragraph") + hardReturn6() + tabGroup6(0x40, 4800) + text6("centred") +
           fixed6(0x88, {}) + hardReturn6() + language6("FR") + tabGroup6(0x80, 9600) + text6("flush right") +
           fixed6(0x88, {}) + hardLine6() + text6("last") + hardReturn6();

  return f.build();
}

Bytes version61() {
  Wp6File f;
  // Changes only the header's minor version byte, at offset 11.
  f.minor = 1;
  f.body = text6("Written by six point one") + hardReturn6();
  return f.build();
}

}  // namespace

// Holds function pointers, so listing the fixtures builds no document until make is called. The
// table is created on the first call and the reference stays valid afterwards.
const std::vector<Wp6Fixture>& wp6Fixtures() {
  static const std::vector<Wp6Fixture> fixtures = {
      {"plain", &plain, {"Hello", "world", "second", "wraps", "Next", "page"}},
      {"fonts", &fonts, {"Set", "Times", "larger", "now"}},
      {"attributes", &attributes, {"Some", "bold", "italic", "underlined", "big", "words"}},
      {"characters", &characters, {"Cafe", "aland", "naive", "end"}},
      {"layout", &layout, {"tabbed", "indented", "paragraph", "centred", "flush", "right", "last"}},
      {"version61", &version61, {"Written", "six", "point", "one"}},
  };
  return fixtures;
}

}  // namespace vxr::wp::test
