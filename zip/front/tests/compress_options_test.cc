/*
 * Follows the compress options from the remembered bytes of table 3 to the dialog's texts, through
 * the keys that step them, and back into the table when they are accepted. The archive's situation
 * and the kind of drive decide which remembered values count and which lines may change. The last
 * test covers table 1, which carries the path and the password to the next module within a fixed
 * size.
 */
#include "zip/front/compress_options.h"

#include <gtest/gtest.h>

#include "zip/front/compress_handoff.h"

using namespace vxr::zip;

namespace {

// Bytes not listed are 0, which the defaults must read as nothing remembered. The positions are
// not checked here and must lie inside the table.
OptionsTable table(std::initializer_list<std::pair<int, uint8_t>> bytes) {
  OptionsTable t{};
  for (auto [at, v] : bytes) t[size_t(at)] = v;
  return t;
}

// Joins the texts in OptionLine order: paths, encryption, method, speed, volume. Their trailing
// blanks are part of the comparison, so a new line or a changed padding alters every expected
// string.
std::string values(const CompressOptions& o) {
  std::string s;
  for (int l = 0; l < LINE_COUNT; ++l) s += std::string(option_value_text(o, OptionLine(l))) + "|";
  return s;
}

}  // namespace

TEST(CompressOptions, DefaultsCheckEveryRememberedChoice) {
  struct Case {
    OptionsTable t3;
    ArchiveSituation situation;
    bool removable;
    std::string shown;
  } cases[] = {
      // Nothing remembered: full paths, off, archive, normal, segmented.
      {table({}), ArchiveSituation::NEW, true, "(full)|(off)|(archive)  |(normal)  |(segmented)|"},
      // Out-of-range values fall back; a remembered "relative" needs byte 12.
      {table({{ZOPT_PATHS, 3}, {ZOPT_SPEED, 9}, {ZOPT_VOLUME, 7}, {ZOPT_KEPT_METHOD, 3}}), ArchiveSituation::NEW,
       true, "(full)|(off)|(archive)  |(normal)  |(segmented)|"},
      {table({{ZOPT_PATHS, 3}, {ZOPT_RELATIVE, 1}, {ZOPT_SPEED, 4}, {ZOPT_VOLUME, 1}, {ZOPT_ENCRYPTION, 0xFF}}),
       ArchiveSituation::NEW, true, "(relative)|(on) |(archive)  |(faster)  |(spanned)  |"},
      // The method is remembered only for an existing archive that is not spanned.
      {table({{ZOPT_KEPT_METHOD, 3}}), ArchiveSituation::EXISTING, false,
       "(full)|(off)|(freshen)  |(normal)  |(segmented)|"},
      {table({{ZOPT_KEPT_METHOD, 0}}), ArchiveSituation::EXISTING, false,
       "(full)|(off)|(update)|(normal)  |(segmented)|"},
      {table({{ZOPT_KEPT_METHOD, 3}}), ArchiveSituation::EXISTING_SPANNED, true,
       "(full)|(off)|(archive)  |(normal)  |(segmented)|"},
      // A self-extracting archive is never spanned.
      {table({{ZOPT_VOLUME, 1}, {ZOPT_SPEED, 1}}), ArchiveSituation::SELF_EXTRACTING, true,
       "(full)|(off)|(archive)  |(smallest)|(segmented)|"},
  };
  for (const Case& c : cases) {
    // The same kept method 3 gives freshen for an existing archive but archive for a spanned one,
    // so the situation outranks the table.
    CompressOptions o = options_defaults(c.t3, c.situation, c.removable);
    EXPECT_EQ(values(o), c.shown);
  }
}

TEST(CompressOptions, KeysStepTheirLinesWhereTheyMayChange) {
  // Zero bytes on an existing archive start it at full, off, update, normal and segmented. Byte 12
  // is set, so P has three stops, and the three P, three M, four S and two V each come back to
  // where they began.
  CompressOptions o = options_defaults(table({{ZOPT_RELATIVE, 1}}), ArchiveSituation::EXISTING, true);
  std::string seen;
  for (char k : std::string("PPPEMMMSSSSVVX")) {
    // The key changes the options in place and returns the line to redraw, or nothing when the key
    // has no line or its line may not change.
    auto line = options_key(o, uint8_t(k));
    seen += line ? std::string(option_value_text(o, *line)) : std::string("-");
    seen += ' ';
  }
  EXPECT_EQ(seen,
            "(none) (relative) (full) (on)  (freshen)   (archive)   (update) (fast) (faster)   (smallest) (normal)   "
            "(spanned)   (segmented) - ");

  // Spanned archives keep the method; a fixed disk and a self-extracting
  // archive have no volume to step; without byte 12 paths go 1, 2, 1.
  CompressOptions spanned = options_defaults({}, ArchiveSituation::EXISTING_SPANNED, true);
  // A refused key must also leave the value alone, so both the result and the text are checked.
  EXPECT_FALSE(options_key(spanned, 'M'));
  EXPECT_EQ(option_value_text(spanned, LINE_METHOD), "(archive)  ");
  CompressOptions fixed = options_defaults({}, ArchiveSituation::NEW, false);
  EXPECT_FALSE(fixed.volume_shown());
  EXPECT_FALSE(options_key(fixed, 'V'));
  options_key(fixed, 'P');
  options_key(fixed, 'P');
  EXPECT_EQ(fixed.paths, PATHS_FULL);
  CompressOptions sfx = options_defaults({}, ArchiveSituation::SELF_EXTRACTING, true);
  EXPECT_FALSE(sfx.volume_shown());
  EXPECT_FALSE(options_key(sfx, 'V'));
}

TEST(CompressOptions, AcceptedChoicesGoIntoTableThree) {
  OptionsTable t3 = table({{ZOPT_KEPT_METHOD, 3}, {ZOPT_STATE, 1}});
  CompressOptions fresh = options_defaults(t3, ArchiveSituation::SELF_EXTRACTING, false);
  options_key(fresh, 'P');
  options_key(fresh, 'E');
  write_options(t3, fresh);
  EXPECT_EQ(t3[ZOPT_NEW_ARCHIVE], 0xFF);
  // The archive is new, so its forced method goes only into ZOPT_METHOD, and the remembered
  // freshen survives.
  EXPECT_EQ(t3[ZOPT_KEPT_METHOD], 3);  // kept for the next update
  EXPECT_EQ(t3[ZOPT_METHOD], METHOD_ARCHIVE);
  EXPECT_EQ(t3[ZOPT_ENCRYPTION], 0xFF);
  EXPECT_EQ(t3[ZOPT_PATHS], PATHS_NONE);
  EXPECT_EQ(t3[ZOPT_VOLUME], VOLUME_SEGMENTED);
  EXPECT_EQ(t3[ZOPT_SELF_EXTRACTING], 1);
  // The state follows the paths choice: none gives this one, full gives ZSTATE_COMPRESS_PATHS
  // below.
  EXPECT_EQ(t3[ZOPT_STATE], ZSTATE_COMPRESS_NO_PATHS);

  // Starts from the table just written, so kept method 3 shows as freshen and the paths are none.
  // Byte 12 is 0, so one P skips relative and lands on full.
  CompressOptions update = options_defaults(t3, ArchiveSituation::EXISTING, false);
  options_key(update, 'M');  // freshen -> archive
  options_key(update, 'P');  // none -> full
  write_options(t3, update);
  EXPECT_EQ(t3[ZOPT_NEW_ARCHIVE], 0);
  // For an existing archive the chosen method is remembered as well, replacing the 3.
  EXPECT_EQ(t3[ZOPT_KEPT_METHOD], METHOD_ARCHIVE);
  EXPECT_EQ(t3[ZOPT_METHOD], METHOD_ARCHIVE);
  // The 1 left by the first round must be cleared, or the next archive would be taken for
  // self-extracting.
  EXPECT_EQ(t3[ZOPT_SELF_EXTRACTING], 0);
  EXPECT_EQ(t3[ZOPT_STATE], ZSTATE_COMPRESS_PATHS);
}

// Leading directories give way to "..." and as many trailing parts stay as fit. The 77-character
// path shrinks to 54; keeping CCCCCCCC as well would make 63, over the limit of 60. With no
// directory to drop, the path is cut to three below the limit, 17 characters for 20.
TEST(CompressOptions, ShortenedPaths) {
  struct Case {
    std::string path;
    size_t n;
    std::string shown;
  } cases[] = {
      {"C:\\SHORT\\A.ZIP", 60, "C:\\SHORT\\A.ZIP"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\ARCHIVE.ZIP", 60,
       "C:\\...\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\ARCHIVE.ZIP"},
      {"AAAAAAAA/BBBBBBBB/CCCCCCCC", 20, ".../CCCCCCCC"},
      {"C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "C:\\ABCDEFGHIJKLMN"},
  };
  for (const Case& c : cases) {
    std::string s = shorten_path(c.path, c.n);
    EXPECT_EQ(s, c.shown);
    EXPECT_LE(s.size(), c.n);
  }
  CompressOptions o;
  o.situation = ArchiveSituation::SELF_EXTRACTING;
  EXPECT_EQ(options_title(o, "C:\\X.EXE"), "Self Extracting zip file: C:\\X.EXE");
}

TEST(CompressHandoff, PathPasswordAndTheWipe) {
  std::array<uint8_t, HANDOFF_TABLE1_SIZE> t1;
  // Filled with a non-zero byte, so the checks for 0 prove that the unused rest of the table was
  // cleared.
  t1.fill(0xAA);
  ASSERT_TRUE(write_handoff(t1, "C:\\A.ZIP", "secret"));
  Handoff h = read_handoff(t1);
  EXPECT_EQ(h.path, "C:\\A.ZIP");
  ASSERT_TRUE(h.password);
  EXPECT_EQ(*h.password, "secret");
  EXPECT_EQ(t1[255], 0);
  wipe_handoff_password(t1);
  h = read_handoff(t1);
  EXPECT_EQ(h.path, "C:\\A.ZIP");
  // An absent password would give "x" here, so the wipe must leave an empty password, not none.
  EXPECT_EQ(h.password.value_or("x"), "");
  // The path takes bytes 0 to 7, so its closing NUL and all that follows must be 0.
  for (size_t i = 8; i < t1.size(); ++i) EXPECT_EQ(t1[i], 0) << i;

  // Path, NUL, password and NUL must fit in the 256 bytes.
  std::string path(200, 'P');
  // 200 + 1 + 54 + 1 is exactly 256; one more password character makes 257 and is refused.
  EXPECT_TRUE(write_handoff(t1, path, std::string(54, 'w')));
  // The mark differs from the 'P' just written, so a refused call that still wrote the path would
  // show.
  t1[0] = 'Q';
  EXPECT_FALSE(write_handoff(t1, path, std::string(55, 'w')));
  EXPECT_EQ(t1[0], 'Q');  // untouched
  // Without a password only the path's own NUL is needed, so 255 characters fit and 256 do not.
  EXPECT_TRUE(write_handoff(t1, std::string(255, 'P')));
  EXPECT_FALSE(write_handoff(t1, std::string(256, 'P')));
}
