// vxr_zipf end to end: headless runs under vxr, checked through the tables
// the run leaves (table 1 the archive and password, table 2 the next module,
// table 3 the options with the state in byte 15) and the snapshots.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using vxr::test_support::read_file;

namespace {

// A JSON string value of the report, unescaped.
std::string json_text(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\": \"");
  if (at == std::string::npos) return "<none>";
  std::string out;
  for (size_t i = at + key.size() + 5; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    out += json[i];
  }
  return out;
}

// The 16 bytes of table 3 from the report's hex.
std::vector<uint8_t> table3_of(const std::string& json) {
  std::string hex = json_text(json, "table3");
  std::vector<uint8_t> t;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) t.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  t.resize(16);
  return t;
}

class FrontRun : public ::testing::Test {
 protected:
  struct Run {
    int status = -1;
    std::string err, report, table1, table2;
    std::vector<uint8_t> t3;
  };
  // vxr_zipf with table 3 given as hex (byte 15 the request), a key script
  // and more options; the chain stops after the front end's hop.
  Run run(const std::string& t3, const std::string& keys, std::vector<std::string> extra = {}) {
    vxr::test_support::Spawn spawn;
    spawn.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", tmp_.file("r.json"), "--snap-dir", tmp_.path(),
                  "--work-dir", tmp_.path(), "--max-hops", "1", "--keys-text", keys};
    if (!t3.empty()) spawn.argv.insert(spawn.argv.end(), {"--t3", t3});
    spawn.argv.insert(spawn.argv.end(), extra.begin(), extra.end());
    // No table 3: the host's word for compressing asks for it.
    spawn.argv.push_back(t3.empty() ? std::string("compress") : prog_ + "/vxr_zipf.vxp");
    spawn.cwd = tmp_.path();
    spawn.err = vxr::test_support::Stream::CAPTURE;
    spawn.time_limit_s = 60;
    vxr::test_support::SpawnRun r = vxr::test_support::spawn_program(spawn);
    Run out{r.status, r.err, read_file(tmp_.file("r.json")), "", "", {}};
    out.table1 = json_text(out.report, "table1");
    out.table2 = json_text(out.report, "table2");
    out.t3 = table3_of(out.report);
    return out;
  }
  std::string snap(const std::string& name) { return read_file(tmp_.file(name + ".txt")); }
  // The current directory as the front end makes it full.
  std::string dos_cwd() {
    std::string p = "C:" + tmp_.path();
    std::replace(p.begin(), p.end(), '/', '\\');
    std::transform(p.begin(), p.end(), p.begin(), [](char c) { return char(std::toupper(uint8_t(c))); });
    return p + "\\";
  }

  vxr::test_support::TempDir tmp_;
  std::string prog_ = VXR_BIN_DIR;
};

constexpr const char* COMPRESS = "000000000000000000000000000000" "01";
constexpr const char* OPEN = "000000000000000000000000000000" "02";
// Remembered choices: encryption off, volume spanned, paths none, speed fast,
// kept method freshen; byte 12 allows relative paths.
constexpr const char* REMEMBERED = "00000001020303000000000001000001";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST_F(FrontRun, BareNameBecomesTheFullPathOnAFixedDisk) {
  Run r = run(COMPRESS, "type \"archive\"; key Enter; snap dialog; type \"v\"; key Enter");
  ASSERT_EQ(r.status, 74) << r.err << r.report;  // handed on to the compressor
  EXPECT_EQ(r.table1, dos_cwd() + "ARCHIVE.ZIP");
  EXPECT_EQ(r.table2, "vxr_zip1.vxp");
  EXPECT_EQ(r.t3[15], 64);
  EXPECT_EQ(r.t3[7], 0xFF);
  EXPECT_EQ(r.t3[14], 1);
  EXPECT_EQ(r.t3[3], 2);  // V did nothing
  EXPECT_EQ(r.t3[13], 0);
  std::string d = snap("dialog");
  EXPECT_TRUE(has(d, "Zip file: " + dos_cwd() + "ARCHIVE.ZIP")) << d;
  EXPECT_TRUE(has(d, "Speed/size    (normal)"));
  EXPECT_FALSE(has(d, "Volume"));  // a fixed disk has no Volume line
  EXPECT_TRUE(has(r.report, "VXR_ZIPF.VXP\", \"tail\": \" 4096:0\", \"module\": true, \"exit_code\": 0, \"result\": 0"))
      << r.report;
}

TEST_F(FrontRun, ArcNameGivesTheRefusalOnly) {
  Run r = run("", "type \"old.arc\"; key Enter; snap refusal; key Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.t3[15], 0);
  EXPECT_EQ(r.table2, "");
  std::string s = snap("refusal");
  EXPECT_TRUE(has(s, "ARC files are not supported.  Existing ARC files can be converted using")) << s;
  EXPECT_FALSE(has(s, "Zip file:"));
  EXPECT_TRUE(has(r.report, "compress cancelled"));
}

TEST_F(FrontRun, ExeNameGivesTheSelfExtractingDialogOnARemovableDrive) {
  fs::create_directory(tmp_.file("a"));
  Run r = run(REMEMBERED, "type \"a:self.exe\"; key Enter; snap dialog; type \"v\"; key Enter",
              {"--drive", "A=" + tmp_.file("a") + ",removable"});
  ASSERT_EQ(r.status, 74) << r.err << r.report;
  EXPECT_EQ(r.table1, "A:\\SELF.EXE");
  EXPECT_EQ(r.t3[13], 1);
  EXPECT_EQ(r.t3[3], 2);  // never spanned
  EXPECT_EQ(r.t3[4], 2);
  EXPECT_EQ(r.t3[5], 3);
  EXPECT_EQ(r.t3[6], 3);  // the kept method stays for the next update
  EXPECT_EQ(r.t3[14], 1);
  EXPECT_EQ(r.t3[15], 32);  // paths none
  std::string d = snap("dialog");
  EXPECT_TRUE(has(d, "Self Extracting zip file: ")) << d;
  EXPECT_TRUE(has(d, "A:\\SELF.EXE"));
  EXPECT_FALSE(has(d, "Volume"));
}

TEST_F(FrontRun, RemovableDriveShowsAndStepsTheVolume) {
  fs::create_directory(tmp_.file("a"));
  Run r = run(REMEMBERED, "type \"a:\\\\new\"; key Enter; snap before; type \"vpss\"; snap after; key Enter",
              {"--drive", "A=" + tmp_.file("a") + ",removable"});
  ASSERT_EQ(r.status, 74) << r.err << r.report;
  EXPECT_EQ(r.table1, "A:\\NEW.ZIP");
  std::string b = snap("before"), a = snap("after");
  EXPECT_TRUE(has(b, "Volume        (spanned)")) << b;
  EXPECT_TRUE(has(b, "Paths         (none)"));
  EXPECT_TRUE(has(a, "Volume        (segmented)")) << a;
  EXPECT_TRUE(has(a, "Paths         (relative)"));
  EXPECT_TRUE(has(a, "Speed/size    (smallest)"));
  EXPECT_EQ(r.t3[3], 2);
  EXPECT_EQ(r.t3[4], 3);
  EXPECT_EQ(r.t3[5], 1);
  EXPECT_EQ(r.t3[15], 64);
}

TEST_F(FrontRun, ExistingArchivesAndOtherFiles) {
  tmp_.write("SPAN.ZIP", std::string("PK\7\x08PK\3\4rest", 12));
  tmp_.write("OLD.ZIP", std::string("PK\3\4rest of it", 15));
  tmp_.write("NOTE.TXT", "just text\n");
  // A spanned disk: the method stays "(archive)  " whatever M does.
  Run span = run(REMEMBERED, "type \"span.zip\"; key Enter; type \"m\"; snap dialog; key Enter");
  ASSERT_EQ(span.status, 74) << span.err;
  EXPECT_TRUE(has(snap("dialog"), "Method        (archive)  ")) << snap("dialog");
  EXPECT_EQ(span.t3[7], 0xFF);
  EXPECT_EQ(span.t3[14], 1);
  // An existing archive: the kept method (freshen) steps on to archive.
  Run old = run(REMEMBERED, "type \"old.zip\"; key Enter; snap dialog; type \"m\"; key Enter");
  ASSERT_EQ(old.status, 74) << old.err;
  EXPECT_TRUE(has(snap("dialog"), "Method        (freshen)  ")) << snap("dialog");
  EXPECT_EQ(old.t3[7], 0);
  EXPECT_EQ(old.t3[6], 1);
  EXPECT_EQ(old.t3[14], 1);
  // Anything else cannot be compressed into.
  Run other = run(COMPRESS, "type \"note.txt\"; key Enter; snap message; key Enter");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(has(snap("message"), "Unknown file type, cannot continue")) << snap("message");
  EXPECT_EQ(other.t3[15], 0);
  EXPECT_EQ(other.table2, "");
}

TEST_F(FrontRun, OpeningAnyFileHandsOverToTheManager) {
  tmp_.write("NOTE.TXT", "just text\n");
  for (std::string name : {"NOTE.TXT", "MISSING.ZIP"}) {
    Run r = run(OPEN, "", {"--t1", dos_cwd() + name});
    ASSERT_EQ(r.status, 74) << r.err << r.report;
    EXPECT_EQ(r.t3[15], 16);
    EXPECT_EQ(r.table2, "vxr_zip2.vxp");
    EXPECT_EQ(r.table1, dos_cwd() + name);
  }
}

TEST_F(FrontRun, EscAndNameErrors) {
  struct Case {
    const char* keys;
    const char* shown;  // in the snapshot "s"
  } cases[] = {
      {"key Esc", nullptr},
      {"type \"x\"; key Enter; key Esc", nullptr},  // Esc in the dialog
      {"type \"nowhere\\\\a\"; key Enter; snap s; key Esc", "Error: Invalid file path"},
      {"type \"sub.zip\\\\\"; key Enter; snap s; key Esc", "Error: File name must be specified"},
      {"key Enter; type \"sub.\"; key Enter; snap s; key Esc", "Error: Name specifies a directory"},
  };
  fs::create_directory(tmp_.file("SUB"));
  for (const Case& c : cases) {
    Run r = run(COMPRESS, c.keys);
    ASSERT_EQ(r.status, 0) << c.keys << r.err;
    EXPECT_EQ(r.t3[15], 0) << c.keys;
    EXPECT_EQ(r.table2, "") << c.keys;
    if (c.shown) {
      EXPECT_TRUE(has(snap("s"), c.shown)) << c.keys << snap("s");
    }
  }
  // After an error Enter asks again.
  Run again = run(COMPRESS, "type \"nowhere\\\\a\"; key Enter; key Enter; key Ctrl+Backspace; type \"b\"; key Enter; "
                            "key Enter");
  ASSERT_EQ(again.status, 74) << again.err;
  EXPECT_EQ(again.table1, dos_cwd() + "B.ZIP");
}

TEST_F(FrontRun, PasswordIsMaskedAndKeptOutOfTheHistory) {
  std::string hst = tmp_.file("VEXRUM.HST");
  Run r = run(COMPRESS,
              "type \"secure\"; key Enter; type \"e\"; key Enter; type \"hunter2\"; snap password; key Enter",
              {"--hst", hst});
  ASSERT_EQ(r.status, 74) << r.err << r.report;
  std::string t1 = json_text(r.report, "table1_hex");
  std::string want = dos_cwd() + "SECURE.ZIP";
  std::string hex;
  for (char c : want + std::string(1, '\0') + "hunter2" + std::string(1, '\0')) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", uint8_t(c));
    hex += b;
  }
  EXPECT_EQ(t1.substr(0, hex.size()), hex);
  EXPECT_EQ(r.t3[2], 0xFF);
  std::string p = snap("password");
  EXPECT_TRUE(has(p, "Password: ")) << p;
  EXPECT_FALSE(has(p, "hunter2"));
  std::string h = read_file(hst);
  EXPECT_TRUE(has(h, "zf=secure")) << "the archive name is remembered";
  EXPECT_FALSE(has(h, "hunter2"));
  // Esc at the password goes back to the dialog; an empty one asks again.
  Run back = run(COMPRESS, "type \"x\"; key Enter; type \"e\"; key Enter; key Esc; snap dialog; type \"e\"; key Enter");
  ASSERT_EQ(back.status, 74) << back.err;
  EXPECT_TRUE(has(snap("dialog"), "Encryption    (on) ")) << snap("dialog");
  EXPECT_EQ(back.t3[2], 0);
}

TEST_F(FrontRun, HelpFromEveryDialog) {
  Run r = run(COMPRESS,
              "key F1; snap h1; key Esc; type \"a\"; key Enter; key F1; snap h2; key Esc; snap back; type \"e\"; "
              "key Enter; key F1; snap h3; key Esc; type \"pw\"; key Enter");
  ASSERT_EQ(r.status, 74) << r.err << r.report;
  for (const char* s : {"h1", "h2", "h3"}) EXPECT_TRUE(has(snap(s), " Compressing files ")) << s << snap(s);
  EXPECT_TRUE(has(snap("back"), "Encryption    (off)")) << snap("back");
  EXPECT_EQ(r.table1, dos_cwd() + "A.ZIP");
  // A program directory without the help file: the viewer says so, and the
  // dialog still goes on.
  fs::create_directory(tmp_.file("prog"));
  fs::create_symlink(std::string(VXR_BIN_DIR) + "/vxr_zipf.vxp", tmp_.file("prog/vxr_zipf.vxp"));
  prog_ = tmp_.file("prog");
  Run none = run(COMPRESS, "key F1; snap h; key Enter; key Esc", {"--prog-dir", prog_});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_TRUE(has(snap("h"), " Can't load file: ")) << snap("h");
}
