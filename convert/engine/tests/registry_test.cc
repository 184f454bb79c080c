// The code registry and the crosswalk: the data every reader and the output
// pass depend on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convert/engine/code_registry.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv {
namespace {

// Takes every row through all the conversions and lookups and back. The lookups are compared by
// address, so two rows that share a number or a role cannot both pass: one lookup returns one row.
TEST(Registry, EveryRowPacksToItsOwnCode) {
  EXPECT_EQ(CODE_COUNT, 310u);
  for (const CodeInfo& c : CODE_REGISTRY) {
    SCOPED_TRACE(c.role);
    // An ASSERT, since the packing checks after it make sense only for names of exactly three
    // letters.
    ASSERT_EQ(std::string(c.letters).size(), 3u);
    EXPECT_EQ(packCodeName(c.letters), codeNumber(c.code));
    // The way back from the number must give the same letters, so packing may not fold two names
    // into one number.
    const auto back = codeLetters(codeNumber(c.code));
    EXPECT_EQ(std::string(back.begin(), back.end()), c.letters);
    EXPECT_EQ(findCode(codeNumber(c.code)), &c);
    EXPECT_EQ(findCodeByRole(c.role), &c);
    EXPECT_EQ(&codeInfo(c.code), &c);
    // Letters must survive every place they travel: the stream, the exception
    // list ("<abc>") and a text in the output.
    for (char ch : std::string(c.letters)) EXPECT_TRUE(ch > 0x20 && ch < 0x7F && ch != '<' && ch != '>');
  }
}

TEST(Registry, FixedNamesStandAsOtherProgramsReadThem) {
  const struct {
    Code code;
    const char* letters;
  } fixed[] = {{Code::TAB, "TAB"}, {Code::HNL, "HNL"}, {Code::SNL, "SNL"},
               {Code::HNP, "HNP"}, {Code::HCB, "HCB"}, {Code::TAB_STOPS, "NTB"}};
  // Compares the characters, not the pointers. A new name for one of these codes would pass the
  // round trip above, so the names are written out here.
  for (const auto& f : fixed) EXPECT_STREQ(codeInfo(f.code).letters, f.letters);
}

TEST(Registry, NamesOutsideTheTableAreNoCode) {
  // A refused name gives -1, whether the fault is a control character, a sign outside the alphabet
  // or a character in the wrong position.
  EXPECT_EQ(packCodeName("ab\x01"), -1);
  EXPECT_EQ(packCodeName("a?B"), -1);
  EXPECT_EQ(packCodeName("6AB"), -1);  // first two characters come from positions 0-31
  // -1 is what packCodeName returns for a bad name, so its result can go straight into findCode
  // without a check between.
  EXPECT_EQ(findCode(-1), nullptr);
  EXPECT_EQ(findCode(packCodeName("QQQ")), nullptr);
  EXPECT_EQ(findCodeByRole("NO_SUCH_ROLE"), nullptr);
}

TEST(Registry, OutputTableRowsAreTheOnesTheOutputPassKnows) {
  // Codes that reach the exception list through the failed lookup.
  const std::set<std::string> notInTable = {
      "CENTER_TAB", "CODE_PAGE_CHAR", "END_OF_FRAME", "END_OF_PARAGRAPH_NUMBER", "FILE_OBJECT", "FONT_TABLE",
      "FOOTER_MARGIN", "FRAME", "GRAPHIC", "HEADER_MARGIN", "JUSTIFY_CENTER", "JUSTIFY_RIGHT", "LINE_HEIGHT",
      "OBJECT_DATA", "OBJECT_HEADER", "ORIENTATION", "PAGE_REFERENCE", "PICTURE", "RTF_DATA", "STYLE_DEFINITION",
      "STYLE_OFF", "STYLE_OFF_PART", "STYLE_ON", "TABLE_CELL", "TABLE_ROW", "WORDPERFECT5_B2H",
      "WORDPERFECT5_D9H_4", "WORDPERFECT_MAC2_C7H", "WORDPERFECT_MAC2_DATA"};
  // The roles among the first 209 rows that are marked quiet. A role may stand in both sets, as
  // PICTURE and RTF_DATA do, because the two properties are checked apart.
  std::set<std::string> quietNamed = {"DOCUMENT_HEADER", "DOCUMENT_INFO", "STYLE_DEFINITION", "STYLE_OFF_PART",
                                      "TABLE_DEFINITION", "PICTURE", "END_OF_HEADER_FOOTER", "FIRST_LINE_INDENT",
                                      "TAB_STOPS", "TAB_STOPS_SHORT", "WORDPERFECT50_DATA", "WORDPERFECT51_DATA",
                                      "WORDPERFECT_MAC2_DATA", "WORDSTAR_DATA", "RTF_DATA", "VOLKSWRITER_DATA",
                                      "END_OF_PAGE_FUNCTION", "HIDDEN_COMMENT", "FIRST_HEADER_FOOTER_MARK"};
  size_t catalogueNotInTable = 0, quietOfReaders = 0, readerOnly = 0;
  for (size_t i = 0; i < CODE_COUNT; ++i) {
    const CodeInfo& c = CODE_REGISTRY[i];
    // The split goes by position, so a row added among the first 209 shifts the border and this
    // number must move with it. The other 101 rows follow looser rules.
    const bool catalogue = i < 209;  // the rest are the codes of the later readers
    if (catalogue) {
      // Comparing the two truths checks both directions: a listed role must have the property, and
      // a role not listed must lack it.
      EXPECT_EQ(c.place == OutputPlace::NOT_IN_TABLE, notInTable.count(c.role) == 1) << c.role;
      EXPECT_EQ(c.quiet, quietNamed.count(c.role) == 1) << c.role;
      catalogueNotInTable += c.place == OutputPlace::NOT_IN_TABLE;
    } else {
      EXPECT_NE(c.place, OutputPlace::OWN) << c.role;  // the output pass has no handler for them
      quietOfReaders += c.quiet;
      readerOnly += c.place == OutputPlace::NOT_IN_TABLE;
    }
  }
  // 29 is also the size of notInTable. The loop alone would not notice a listed role that matches
  // no row, but this total would.
  EXPECT_EQ(catalogueNotInTable, 29u);
  EXPECT_EQ(quietOfReaders, 26u);
  // The later rows are not listed by name, so these totals are what shows a changed mark among
  // them.
  EXPECT_EQ(readerOnly, 14u);
}

// The marker separates codes that share a printer string: UNDERLINE_ON and DOUBLE_UNDERLINE_ON_ALT
// both send "\x1b&dD" but carry 1 and 2. A null pcl means that the code has no string of its own.
// In the literals the '(' or '&' ends the hex escape, whereas a hex digit in that place would be
// read as part of it.
TEST(Registry, PrinterStringsAndMarkers) {
  const struct {
    Code code;
    const char* pcl;
    uint8_t marker;
  } rows[] = {
      {Code::BOLD_ON, "\x1b(s3B", 0},         {Code::BOLD_OFF, "\x1b(s0B", 0},
      {Code::ITALIC_ON, "\x1b(s1S", 0},       {Code::ITALIC_OFF, "\x1b(s0S", 0},
      {Code::UNDERLINE_ON, "\x1b&dD", 1},     {Code::UNDERLINE_OFF, "\x1b&d@", 3},
      {Code::DOUBLE_UNDERLINE_ON_ALT, "\x1b&dD", 2}, {Code::DOUBLE_UNDERLINE_OFF, "\x1b&d@", 5},
      {Code::DOUBLE_UNDERLINE_ON, nullptr, 2}, {Code::SUPERSCRIPT_ON, nullptr, 4},
      {Code::SUPERSCRIPT_OFF, nullptr, 7},    {Code::SUBSCRIPT_ON, nullptr, 8},
      {Code::SUBSCRIPT_OFF, nullptr, 16},
  };
  for (const auto& r : rows) {
    const CodeInfo& c = codeInfo(r.code);
    SCOPED_TRACE(c.role);
    if (r.pcl == nullptr) EXPECT_EQ(c.pcl, nullptr);
    else EXPECT_STREQ(c.pcl, r.pcl);
    EXPECT_EQ(c.psMarker, r.marker);
  }
}

TEST(Crosswalk, EveryRoleWordIsOneRegistryCode) {
  std::set<std::string_view> words;
  for (const RoleWord& r : ROLE_CROSSWALK) {
    // insert reports false in second when the words are already there. Words must be unique, but
    // several of them may lead to the same code.
    EXPECT_TRUE(words.insert(r.words).second) << r.words << " twice";
    EXPECT_NE(findCode(codeNumber(r.code)), nullptr) << r.words;
  }
  // Every code a later reader brings has a role word that names it.
  std::set<Code> named;
  for (const RoleWord& r : ROLE_CROSSWALK) named.insert(r.code);
  // Only the rows from 209 on are held to this, the same border as in the output table test.
  for (size_t i = 209; i < CODE_COUNT; ++i) EXPECT_EQ(named.count(CODE_REGISTRY[i].code), 1u) << CODE_REGISTRY[i].role;
}

// A wrong role word in these lines stops the build instead of failing a run. A name may hold a
// blank, as "soft page-break" does. The lookup at run time answers an unknown name with null.
TEST(Crosswalk, ReadersLookUpAtCompileTime) {
  static_assert(roleCode("bold-start") == Code::BOLD_ON);
  static_assert(roleCode("running-head-end") == Code::END_OF_HEADER_FOOTER);
  static_assert(roleCode("tab-stops") == Code::TAB_STOPS);
  static_assert(roleCode("soft page-break") == Code::SOFT_NEW_PAGE);
  EXPECT_EQ(findRoleWord("no such role"), nullptr);
}

}  // namespace
}  // namespace vxr::conv
