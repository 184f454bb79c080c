// Names, aliases, wildcards, tails and drive specs: the text rules.
#include <gtest/gtest.h>

#include "platform/dos/dir_cache.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/names.h"
#include "platform/dos/tail.h"
#include "platform/dos/tests/dos_fixture.h"

namespace vxr::dos {
namespace {

// Gives the raw 11 bytes, eight for the name and three for the extension with no dot, so the
// blanks in the expected strings count. A refusal turns into a 9-character text that no 11-byte
// form can equal.
std::string fixed(std::string_view s, bool wild) {
  FcbName f;
  if (!parse_component(s, wild, f)) return "<refused>";
  return std::string(f.data(), 11);
}

TEST(Names, ComponentsToTheFixedForm) {
  struct Case { const char* in; bool wild; const char* out; } cases[] = {
      {"readme.txt", false, "README  TXT"},
      {"LONGFILENAME.TEXT", false, "LONGFILETEX"},  // DOS cuts to 8.3
      {"a.", false, "A          "},
      {"*.*", true, "???????????"},
      {"*", true, "????????   "},
      {"A?.B*", true, "A?      B??"},
      {"\x82t\xE9.txt", false, "\x82T\xE9     TXT"},  // bytes from 80h are DOS name bytes
      {"a b", false, "<refused>"},
      {"a.b.c", false, "<refused>"},
      {".x", false, "<refused>"},
      {"", false, "<refused>"},
      {"a+b", false, "<refused>"},
      {"a*b", false, "<refused>"},
      {"LONGNAMEX;", false, "<refused>"},  // a refused byte past the cut still counts
  };
  for (const auto& c : cases) EXPECT_EQ(fixed(c.in, c.wild), c.out) << c.in;
}

TEST(Names, LinuxNamesShownAsThemselves) {
  // This check is stricter than parse_component: a name that would have to be cut ("toolongname",
  // "a.html") or would lose its dot ("name.") is not plain. Letter case does not matter, so
  // "a.txt" passes. Device names fail even with an extension.
  struct Case { const char* name; bool plain; } cases[] = {
      {"A.TXT", true}, {"a.txt", true}, {"README", true}, {"x~1.c", true},
      {"My Long Report.wp5", false}, {"toolongname", false}, {"name.", false}, {"a.html", false},
      {"con.txt", false}, {"LPT1", false}, {".profile", false}, {"a,b", false},
  };
  for (const auto& c : cases) {
    FcbName f;
    EXPECT_EQ(linux_name_is_83(c.name, f), c.plain) << c.name;
  }
}

TEST(Names, Utf8AndCodePage437BothWays) {
  // A null dos column means the conversion has to fail as a whole; one character without a
  // counterpart is enough, however many good ones come before it.
  struct Case { const char* linux_name; const char* dos; } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\u00e9.txt", "caf\x82.txt"},
      {"\u00c7\u00fc\u00a0\u03b1", "\x80\x81\xFF\xE0"},  // no-break space is FFh
      {"check\u2713", nullptr},                               // no 437 character
      {"smile\u263a", nullptr},                               // a glyph only below 20h
      {"bad\xC3", nullptr},                                   // not UTF-8
      {"over\xC0\xAF", nullptr},                             // overlong "/"
  };
  for (const auto& c : cases) {
    // Starts out non-empty so that the check for "" below proves that a failed conversion clears
    // the output.
    std::string out = "x";
    EXPECT_EQ(linux_name_to_dos(c.linux_name, out), c.dos != nullptr) << c.linux_name;
    if (!c.dos) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(out, c.dos);
    // The way back must give the same UTF-8 bytes, or a name shown to a program could not be
    // opened again under Linux.
    EXPECT_EQ(dos_name_to_linux(out), c.linux_name);
  }
  FcbName f;
  ASSERT_TRUE(linux_name_is_83("caf\u00e9.txt", f));
  // Byte 82h stays as it is while the ASCII letters around it go to upper case.
  EXPECT_EQ(std::string(f.data(), 11), "CAF\x82    TXT");
  EXPECT_FALSE(linux_name_is_83("a\u2713.txt", f));
  // The last character of the name takes three bytes in UTF-8 but becomes a single "_", so
  // replacement works by character and not by byte.
  AliasBasis b = alias_basis("na\u00efve\u2713.t\u00e9x");
  EXPECT_EQ(b.name, "NA\x8BVE_");
  EXPECT_EQ(b.ext, "T\x82X");
  EXPECT_EQ(dos_lookup_key("Caf\u00e9.txt"), "CAF\x82.TXT");
  // An empty key means that no DOS spelling of the name exists.
  EXPECT_EQ(dos_lookup_key("a\u2713"), "");
}

// The extension is dropped before the compare and the rest must match in full: "Nul.txt" is a
// device, while "CONFIG.SYS" and the short "PR" are not.
TEST(Names, DevicesInAnyCaseWithAnyExtension) {
  EXPECT_EQ(device_of("con"), Device::CON);
  EXPECT_EQ(device_of("Nul.txt"), Device::NUL);
  EXPECT_EQ(device_of("LPT3.X"), Device::LPT3);
  EXPECT_EQ(device_of("COM4"), Device::COM4);
  EXPECT_EQ(device_of("COM5"), Device::NONE);
  EXPECT_EQ(device_of("CONFIG.SYS"), Device::NONE);
  EXPECT_EQ(device_of("PR"), Device::NONE);
}

TEST(Names, FcbMatching) {
  FcbName star, readme, readme_txt;
  ASSERT_TRUE(parse_component("*", true, star));
  ASSERT_TRUE(parse_component("README", false, readme));
  ASSERT_TRUE(parse_component("README.TXT", false, readme_txt));
  // "?" also matches the padding blanks, which is why eight of them match the six letters of
  // "README".
  EXPECT_TRUE(fcb_match(star, readme));
  EXPECT_FALSE(fcb_match(star, readme_txt));  // "*" alone is a name without extension
  FcbName q;
  ASSERT_TRUE(parse_component("READ?E.T?T", true, q));
  EXPECT_TRUE(fcb_match(q, readme_txt));
  // Fails on the extension: the pattern has "T" where "README" has a blank.
  EXPECT_FALSE(fcb_match(q, readme));
}

// Looks an entry up by its Linux name and gives the DOS name the listing assigned to it, as text
// with the dot.
std::string shown(const DirListing& l, const std::string& linux_name) {
  const DirEntry* e = l.find_name(linux_name);
  return e ? fcb_to_display(e->dos) : "<none>";
}

TEST(Names, AliasesAreStableAndNeverCollide) {
  DirListing l;
  std::vector<DirEntry> names;
  // The input is out of order on purpose. Numbers follow the sorted names, so Apple comes before
  // Report, and "README" before "readme" because capitals have the lower byte values.
  for (const char* n : {"My Long Report.wp5", "MYLONG~1.WP5", "My Long Apple.wp5", "readme", "README", "a.txt",
                        "A.TXT", ".profile", "a+b.c.d", "con.txt", "Very.long.name.html"})
    names.push_back({n, {}, 0});
  build_listing(std::move(names), l);
  EXPECT_EQ(shown(l, "MYLONG~1.WP5"), "MYLONG~1.WP5");  // a real name keeps its own form
  // Number 1 is already taken by the real file MYLONG~1.WP5, so the aliases of this basis begin at
  // 2.
  EXPECT_EQ(shown(l, "My Long Apple.wp5"), "MYLONG~2.WP5");
  EXPECT_EQ(shown(l, "My Long Report.wp5"), "MYLONG~3.WP5");
  EXPECT_EQ(shown(l, "README"), "README");  // the first in order keeps the plain name
  EXPECT_EQ(shown(l, "readme"), "README~1");
  EXPECT_EQ(shown(l, "A.TXT"), "A.TXT");
  EXPECT_EQ(shown(l, "a.txt"), "A~1.TXT");
  EXPECT_EQ(shown(l, ".profile"), "PROFIL~1");
  // "+" becomes "_", and only the last dot splits off the extension; the earlier one is dropped,
  // which leaves the basis "A_BC".
  EXPECT_EQ(shown(l, "a+b.c.d"), "A_BC~1.D");
  EXPECT_EQ(shown(l, "con.txt"), "CON~1.TXT");
  EXPECT_EQ(shown(l, "Very.long.name.html"), "VERYLO~1.HTM");
  FcbName f;
  // The alias must lead back to its Linux file, and a program may type it in lower case.
  ASSERT_TRUE(parse_component("mylong~3.wp5", false, f));
  ASSERT_NE(l.find_dos(f), nullptr);
  EXPECT_EQ(l.find_dos(f)->linux_name, "My Long Report.wp5");
}

TEST(Names, ManyNamesOfOneBasisNumberOnward) {
  DirListing l;
  std::vector<DirEntry> names;
  for (int i = 0; i < 150; ++i) names.push_back({"report number " + std::to_string(1000 + i) + ".txt", {}, 0});
  build_listing(std::move(names), l);
  // The number takes its room from the basis so that the name stays within eight characters: six
  // letters with "~1", five with "~10", four with "~150".
  EXPECT_EQ(shown(l, "report number 1000.txt"), "REPORT~1.TXT");
  EXPECT_EQ(shown(l, "report number 1009.txt"), "REPOR~10.TXT");
  EXPECT_EQ(shown(l, "report number 1149.txt"), "REPO~150.TXT");
  EXPECT_EQ(l.by_dos.size(), 150u);
}

TEST(Names, ListingFollowsOwnChangesInPlace) {
  DirListing l;
  build_listing({{"A.TXT", {}, 0}, {"Long Name One.txt", {}, 0}, {"C.TXT", {}, 0}}, l);
  // add and remove return true when the listing is up to date afterwards, and false when the
  // change would affect the DOS name of another entry.
  ASSERT_TRUE(l.add("B.TXT", 0));
  ASSERT_TRUE(l.add("Long Name Two.txt", 0));
  std::vector<std::string> order;
  // at() walks in the order of the DOS names, not in the order of adding.
  for (size_t i = 0; i < l.size(); ++i) order.push_back(fcb_to_display(l.at(i).dos));
  EXPECT_EQ(order, (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "LONGNA~1.TXT", "LONGNA~2.TXT"}));
  EXPECT_FALSE(l.add("b.txt", 0));  // a twin in case changes what B.TXT is: read again
  ASSERT_TRUE(l.remove("Long Name One.txt"));
  FcbName f;
  parse_component("LONGNA~1.TXT", false, f);
  EXPECT_EQ(l.find_dos(f), nullptr);
  EXPECT_EQ(l.find_name("Long Name One.txt"), nullptr);
  // Three at the start, two added, one removed: the refused "b.txt" left no entry behind.
  EXPECT_EQ(l.size(), 4u);
  ASSERT_TRUE(l.add("Long Name Three.txt", 0));
  EXPECT_EQ(shown(l, "Long Name Three.txt"), "LONGNA~3.TXT");  // numbers are not handed out twice
  DirListing twins;
  build_listing({{"X.TXT", {}, 0}, {"x.txt", {}, 0}}, twins);
  EXPECT_FALSE(twins.remove("X.TXT"));  // x.txt would become X.TXT
  EXPECT_TRUE(twins.remove("nothing"));
}

TEST(Tail, SplitAsTheDosStartUpDoes) {
  using V = std::vector<std::string>;
  // Backslashes are special only in front of a quote: two of them and a quote give one backslash
  // and open a quoted part, one and a quote give a plain quote character. Elsewhere they stay, as
  // in "C:\DIR\". A pair of quotes with nothing inside is an empty argument.
  struct Case { const char* tail; V args; } cases[] = {
      {" 4096:0", {"4096:0"}},
      {" \"C:\\MY DIR\\FILE ONE.TXT\" /X", {"C:\\MY DIR\\FILE ONE.TXT", "/X"}},
      {"  a\tb  ", {"a", "b"}},
      {" a\\\"b", {"a\"b"}},
      {" a\\\\\"b c\"", {"a\\b c"}},
      {" C:\\DIR\\ x", {"C:\\DIR\\", "x"}},
      {" \"\" x", {"", "x"}},
      {"", {}},
      {"   ", {}},
      {" Z doc.wp /B /V1 /T=out.tmp", {"Z", "doc.wp", "/B", "/V1", "/T=out.tmp"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_tail(c.tail), c.args) << c.tail;
}

TEST(Tail, ArgumentsRebuildToATailThatSplitsBack) {
  std::vector<std::string> args = {"prog", "plain", "with blank", "C:\\DIR\\", "quote\"in", "tab\there", ""};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so args must not change until the tail is built.
  for (auto& a : args) argv.push_back(a.data());
  std::string tail = tail_from_args(int(argv.size()), argv.data());
  EXPECT_EQ(tail.substr(0, 7), " plain ");
  // The program name in args[0] does not go into the tail, so the compare starts at the second
  // element.
  EXPECT_EQ(split_tail(tail), std::vector<std::string>(args.begin() + 1, args.end()));
}

TEST(Tail, EscapingCarriesEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  std::string e = escape_bytes(all);
  EXPECT_EQ(e.find('\0'), std::string::npos);
  EXPECT_EQ(unescape_bytes(e), all);
  EXPECT_EQ(escape_bytes(" 4096:0"), " 4096:0");
  // A "%" without two hex digits after it is kept as text; "%41" is decoded to byte 41h, "A".
  EXPECT_EQ(unescape_bytes("100%"), "100%");
  EXPECT_EQ(unescape_bytes("%4"), "%4");
  EXPECT_EQ(unescape_bytes("%zz%41"), "%zzA");
}

TEST(Tail, DosEnvironmentTakesOnlyDosValues) {
  // Linux values such as PATH, HOME and the plain TEMP are left out. The DOSENV_ prefix is the way
  // to pass one on: it is cut off, and TEMP then holds the DOS path.
  std::vector<std::string> linux_env = {"PATH=/usr/bin", "TEMP=/tmp", "VEXRUM=C:\\VX /M", "DOSENV_TEMP=C:\\TMP",
                                        "HOME=/root", "QDX=/W"};
  std::vector<char*> envp;
  for (auto& e : linux_env) envp.push_back(e.data());
  // No count is passed, so the null pointer marks the end of the list.
  envp.push_back(nullptr);
  auto strings = environment_strings(build_dos_environment(envp.data()));
  EXPECT_EQ(strings, (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TMP", "VEXRUM=C:\\VX /M", "QDX=/W"}));
}

TEST(DriveSpecs, ParseOptionsAndRefuseNonsense) {
  std::vector<DriveSpec> s;
  std::string err;
  // ";" separates drives and "," the options of one drive. The text also covers a trailing slash
  // on a root, which is cut, and a drive letter in lower case.
  ASSERT_TRUE(parse_drive_specs("A=/f/a/,ro,removable,label=PKBACK#.001,quota=1457664,geom=1:512;c=/,wp,notready=2;D=/d,notready",
                                s, err))
      << err;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].drive, 0);
  EXPECT_EQ(s[0].root, "/f/a");
  EXPECT_EQ(s[0].flags, DRIVE_PRESENT | DRIVE_READ_ONLY | DRIVE_REMOVABLE | DRIVE_LABEL | DRIVE_QUOTA);
  // The label is kept in the fixed 11-byte form: the dot is gone and a blank pads the name to
  // eight.
  EXPECT_EQ(std::string(s[0].label, 11), "PKBACK# 001");
  EXPECT_EQ(s[0].quota, 1457664u);
  EXPECT_EQ(s[0].sectors_per_cluster, 1);
  EXPECT_EQ(s[0].bytes_per_sector, 512);
  EXPECT_EQ(s[1].drive, 2);
  EXPECT_EQ(s[1].not_ready, 2);
  // "notready" without a number is a state of its own, apart from any count.
  EXPECT_EQ(s[2].not_ready, NOT_READY_ALWAYS);
  for (const char* bad : {"ro", "C=relative", "C=/x,bogus", "C=/x,quota=lots", "C=/x,geom=2", "C=/x,geom=0:512",
                          "C=/x,notready=-1"})
    EXPECT_FALSE(parse_drive_specs(bad, s, err)) << bad;
}

// Roots are checked against Linux: a missing one or a file is refused, never
// replaced by another drive.
TEST(DriveSpecs, RootsMustExistAsDirectories) {
  test::TempDir dir;
  std::string d = dir.path;
  dir.put("f", "x");
  std::vector<DriveSpec> s;
  std::string err;
  ASSERT_TRUE(check_drive_text("C=" + d + "/./,ro", s, err)) << err;
  // The "/./" at the end is cleaned away before the root is stored.
  EXPECT_EQ(s[0].root, d);
  EXPECT_EQ(s[0].kind, DriveKind::DIRECTORY);
  EXPECT_FALSE(check_drive_text("C=" + d + "/missing", s, err));
  EXPECT_EQ(err, "C=" + d + "/missing: No such file or directory");
  // A plain file is a FAT image; a device is neither.
  ASSERT_TRUE(check_drive_text("A=" + d + "/f,removable", s, err)) << err;
  // The kind comes from what is found on disk, not from an option. The file holds a single byte,
  // so this check does not look at the contents.
  EXPECT_EQ(s[0].kind, DriveKind::IMAGE);
  EXPECT_TRUE(s[0].flags & DRIVE_IMAGE);
  EXPECT_FALSE(check_drive_text("C=/dev/null", s, err));
  EXPECT_EQ(err, "C=/dev/null: not a directory or a FAT image file");
  // Only a floppy drive may be empty.
  EXPECT_TRUE(check_drive_text("A=,removable", s, err)) << err;
  EXPECT_FALSE(check_drive_text("A=", s, err));
  // The directory exists here, so the refusal comes from the option alone: "ro" takes no value.
  EXPECT_FALSE(check_drive_text("C=" + d + ",ro=1", s, err));
  EXPECT_EQ(err, "cannot use \"ro=1\"");
}

}  // namespace
}  // namespace vxr::dos
