/*
 * Checks how a typed archive name becomes a full DOS path or an error message, and how an
 * archive's kind is read from its first bytes or, failing that, from the disk label. The tests
 * that need drives run on a DOS whose C: and A: are temporary folders, made afresh for each rig.
 */
#include "zip/front/archive_name.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/tests/host_rig.h"
#include "tests/support/temp_dir.h"
#include "zip/front/archive_kind.h"

using namespace vxr;
using namespace vxr::zip;

namespace {

// C: is a folder with SUB\DEEP in it and the current directory SUB; A: a
// removable folder whose label marks a spanned disk.
struct NameRig {
  // Declared before the rig, so the folders and the configuration it was given a pointer to are
  // destroyed after it.
  test_support::TempDir c, a;
  dos::DosConfig cfg;
  std::unique_ptr<host::testing::HostRig> rig;
  explicit NameRig(const std::string& a_label = "PKBACK# 001") {
    std::filesystem::create_directories(c.path() + "/SUB/DEEP");
    cfg.drives = "C=" + c.path() + ";A=" + a.path() + ",removable,label=" + a_label;
    cfg.linux_cwd = c.path() + "/SUB";
    cfg.program = c.path() + "/TEST.EXE";
    rig = std::make_unique<host::testing::HostRig>(25, "", &cfg);
  }
  dos::Dos& dos() { return *rig->dos; }
};

}  // namespace

// Normalising only changes the spelling: slashes turn, letters become capitals, each part is cut
// to 8.3 and a second extension goes, as "a.b.c" gives "A.B". No ".ZIP" is added here; that is
// left to resolve_archive_name.
TEST(ArchiveName, Normalised) {
  struct Case {
    const char* typed;
    const char* normal;
  } cases[] = {
      {"archive", "ARCHIVE"},
      {"c:/work/Archive.zip", "C:\\WORK\\ARCHIVE.ZIP"},
      {"LongDirectoryName\\VeryLongFileName.zipped", "LONGDIRE\\VERYLONG.ZIP"},
      {"..\\.\\a.b.c", "..\\.\\A.B"},
      {"A:", "A:"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_archive_name(c.typed), c.normal) << c.typed;
  // A dot in a directory name is no extension. The result comes without its dot and in capitals,
  // even from a lower-case name.
  EXPECT_EQ(path_extension("C:\\A.B\\ARCHIVE"), "");
  EXPECT_EQ(path_extension("C:\\X\\OLD.arc"), "ARC");
}

TEST(ArchiveName, ResolvedAgainstTheCurrentDirectories) {
  NameRig r;
  // Drive 3 is C:. The value has neither drive nor leading backslash, so both are added below.
  std::string sub = r.dos().getcwd(3).value;  // the folder's path on C:, then SUB
  ASSERT_FALSE(sub.empty());
  std::string cwd = "C:\\" + sub + "\\";
  // Taking off the four characters "SUB\" leaves the parent with its closing backslash.
  std::string parent = cwd.substr(0, cwd.size() - 4);
  struct Case {
    const char* typed;
    std::string path;
    // Empty means the name is accepted. A final dot in the typed name keeps ".ZIP" from being
    // added, so "deep." is the directory itself, while "deep" becomes DEEP.ZIP and passes.
    std::string_view message;
  } cases[] = {
      {"archive", cwd + "ARCHIVE.ZIP", {}},
      {"deep/x.arc", cwd + "DEEP\\X.ARC", {}},
      {"..\\archive.", parent + "ARCHIVE.", {}},
      {"a:spanned", "A:\\SPANNED.ZIP", {}},
      {"\\root", "C:\\ROOT.ZIP", {}},
      {"C:\\", "", NAME_MISSING},
      {"sub\\.zip", "", NAME_MISSING},
      {"nowhere\\a.zip", "", NAME_BAD_PATH},
      {"q:a.zip", "", NAME_BAD_PATH},
      {"deep", "", {}},  // DEEP.ZIP: a directory only without the extension
      {"deep.", "", NAME_IS_DIRECTORY},
  };
  for (const Case& c : cases) {
    ArchiveName n = resolve_archive_name(r.dos(), c.typed);
    EXPECT_EQ(n.message, c.message) << c.typed;
    // An accepted row with no path, such as "deep", checks only that no message came.
    if (!c.path.empty()) {
      EXPECT_EQ(n.path, c.path) << c.typed;
    }
    EXPECT_EQ(r.dos().getcwd(3).value, sub) << c.typed;  // the visit is undone
  }
}

TEST(ArchiveKind, FirstBytesThenTheLabel) {
  struct Case {
    std::string bytes;
    // No value means the bytes leave the question to the disk label. Seven bytes are too few even
    // when they start like a zip, and give KIND_OTHER at once. The strings carry explicit lengths
    // because they contain NUL bytes.
    std::optional<ArchiveKind> kind;
  } cases[] = {
      {std::string("PK\3\4\0\0\0\0", 8), KIND_ZIP},
      {std::string("PK\7\x08PK\3\4", 8), KIND_SPANNED},
      {std::string("\0\0\0\0PK\3\4", 8), KIND_ZIP},
      {std::string("PK\5\6\0\0\0\0", 8), std::nullopt},  // empty archive: the label decides
      {std::string("MZ\0\0\0\0\0\0", 8), std::nullopt},
      {std::string("PK\3\4\0\0\0", 7), KIND_OTHER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kind_of_header(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size())), c.kind);

  // A: has the spanned label and C: does not, so undecided headers part ways: SELF.EXE on A: is
  // spanned, and EMPTY.ZIP on C: is KIND_OTHER.
  NameRig r;
  r.a.write("SELF.EXE", std::string("MZ\x90\0\3\0\0\0", 8));
  r.a.write("DISK.ZIP", std::string("PK\7\x08PK\3\4", 8));
  r.c.write("SUB/OLD.ARC", std::string("\x1A\x08OLDARC\0\0", 10));
  r.c.write("SUB/EMPTY.ZIP", std::string("PK\5\6\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22));
  r.c.write("SUB/SHORT.ZIP", "PK");
  std::filesystem::path ro = r.c.write("SUB/RO.ZIP", std::string("PK\3\4\0\0\0\0", 8));
  std::filesystem::permissions(ro, std::filesystem::perms::owner_read);
  // Names without a directory are looked up in SUB, the current directory of C:.
  struct Run {
    const char* path;
    KindOpen mode;
    ArchiveKind kind;
    bool exists;
  } runs[] = {
      {"A:\\SELF.EXE", KindOpen::COMPRESS, KIND_SPANNED, true},  // by the disk's label
      {"A:\\DISK.ZIP", KindOpen::OPEN, KIND_SPANNED, true},
      {"OLD.ARC", KindOpen::COMPRESS, KIND_OTHER, true},
      {"C:EMPTY.ZIP", KindOpen::COMPRESS, KIND_OTHER, true},
      {"SHORT.ZIP", KindOpen::OPEN, KIND_OTHER, true},
      {"NEW.ZIP", KindOpen::COMPRESS, KIND_OTHER, false},
      {"RO.ZIP", KindOpen::OPEN, KIND_ZIP, true},
  };
  for (const Run& x : runs) {
    KindResult k = detect_archive_kind(r.dos(), x.path, x.mode);
    EXPECT_EQ(k.kind, x.kind) << x.path;
    // A missing file and an unknown one both give KIND_OTHER; only this flag tells them apart.
    EXPECT_EQ(k.exists, x.exists) << x.path;
  }
  // A read-only archive cannot be opened for writing: compress takes it as new
  // (unless the test runs as root, to whom the file is open anyway).
  if (::geteuid() != 0) {
    EXPECT_FALSE(detect_archive_kind(r.dos(), "RO.ZIP", KindOpen::COMPRESS).exists);
  }
}
