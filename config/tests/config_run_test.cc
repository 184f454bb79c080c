// vxr_cfg run as a user would: its command line, every item page and the
// colour page driven by key scripts (each changes exactly its bytes of the
// saved file), and module mode under vxr handing the record back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace {

using vxr::test_support::read_file;

// The factory record as the Part's table gives it, directories apart.
std::string factory(const std::string& dir) {
  auto hex = [](const char* h) {
    std::string out;
    for (const char* p = h; *p; p += 3) out += char(std::strtoul(std::string(p, 2).c_str(), nullptr, 16));
    return out;
  };
  std::string r(271, '\0');
  std::string sets = hex("0F 07 70 00 0F 07 70 8F 0F 07 70 07 0F 07 70 07 0F 07 70 8F 0F 07 70 8F 0F 07 70 8F 0F 07 70 8F "
                         "1F 1B 70 00 1E 1B 70 8E 3E 31 7F 30 3E 31 7F 30 0F 07 70 8F 0E 03 70 8E 0E 03 70 8E 0F 07 70 8F "
                         "CD AB 01 02 ");
  r.replace(0, sets.size(), sets);
  r.replace(0x44, dir.size(), dir);
  r.replace(0xB7, dir.size(), dir);
  std::string tail = hex("20 20 FF 00 00 00 2E 00 00 FF 00 00 37 00 08 06 00 06 04 00 03 10 08 84 00 FF FF 07 07 06 ");
  r.replace(0xEC, tail.size(), tail);
  return r;
}

std::string dos_path(const std::string& linux_path) {
  std::string p = "C:" + linux_path;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

struct Cfg {
  vxr::test_support::TempDir dir;
  vxr::test_support::SpawnRun last;

  int run(std::vector<std::string> args, const std::string& keys = "", const std::string& vexrum = "") {
    vxr::test_support::Spawn s;
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr_cfg"};
    s.argv.insert(s.argv.end(), args.begin(), args.end());
    s.env = {"VXR_KEYS=" + keys, "VXR_SNAP_DIR=" + dir.path(), "VEXRUM=" + vexrum};
    s.cwd = dir.path();
    s.err = vxr::test_support::Stream::CAPTURE;
    s.time_limit_s = 30;
    last = vxr::test_support::spawn_program(s);
    return last.status;
  }
  std::string file(const std::string& name = "VEXRUM.CFG") { return read_file(dir.file(name)); }
};

}  // namespace

TEST(CfgRun, InstallWriteAndCommandLine) {
  Cfg c;
  ASSERT_EQ(c.run({"/H" + dos_path(c.dir.path())}), 0) << c.last.err;
  EXPECT_EQ(c.file(), factory(dos_path(c.dir.path())));
  EXPECT_EQ(c.run({"/X"}), 255);
  EXPECT_EQ(c.last.out, "Error in command line.\nProper syntax is:\n    VXR_CFG  {/U<directory containing config file>}\n");
  EXPECT_EQ(c.run({"notanoption"}), 255);
  // A directory that does not fit the record's 51-byte field is refused.
  EXPECT_EQ(c.run({"/HC:\\" + std::string(50, 'D')}), 255);
  EXPECT_EQ(c.run({"/U" + std::string(60, 'D')}), 255);
  // /I puts international formats into the factory record.
  std::string sub = c.dir.file("INTL");
  std::filesystem::create_directory(sub);
  ASSERT_EQ(c.run({"/I", "/H" + dos_path(sub)}), 0);
  EXPECT_EQ(read_file(sub + "/VEXRUM.CFG")[0x10A], 7);
}

// Each item edited by keys, saved: the file differs from the factory record
// in exactly the bytes given.
TEST(CfgRun, EveryPageChangesItsBytes) {
  struct Case {
    const char* item;
    const char* keys;
    std::vector<std::pair<size_t, uint8_t>> bytes;
  } cases[] = {
      {"1/1 Opening screen", "type \"11\"", {{0xFD, 0x26}}},
      {"1/3 Editor program", "type \"13c:\\\\ed.exe\"; key Enter", {{0x77, 'C'}, {0x78, ':'}, {0x79, '\\'},
                                                                    {0x7A, 'E'}, {0x7B, 'D'}, {0x7C, '.'},
                                                                    {0x7D, 'E'}, {0x7E, 'X'}, {0x7F, 'E'}}},
      {"1/4 Disk logging", "type \"14\"", {{0xEC, 0x21}}},
      {"2/1 Monitor type", "type \"1N1\"", {{0xED, 0x00}}},
      {"2/4 Cursor shape", "type \"1N4\"", {{0x108, 0x00}}},
      {"2/D Sort criteria twice", "type \"1NDD\"", {{0xF4, 2}}},
      {"2/E Sort order", "type \"1NE\"", {{0xF5, 0}}},
      {"3/5 Numeric format", "type \"1NN5\"", {{0x10A, 4}}},
      {"3/8 Text editor memory", "type \"1NN8\"", {{0x100, 0x0B}}},
      {"4/8 Acceleration", "type \"1NNN8\"", {{0x101, 0x08}, {0x102, 0x04}}},
      {"4/B Printer tabs", "type \"1NNNB8\"; key Enter", {{0x104, 8}}},
      {"5/3 System files", "type \"1P3\"", {{0x106, 0x00}}},
      {"5/4 Highlighted dir", "type \"1P4\"", {{0xFC, 0xFF}}},
  };
  Cfg c;
  std::string dir = dos_path(c.dir.path());
  for (const Case& k : cases) {
    ASSERT_EQ(c.run({"/H" + dir}), 0);
    std::string want = c.file();
    for (auto [off, v] : k.bytes) want[off] = char(v);
    // Back to the main menu, save, and Yes.
    int st = c.run({"/U" + dir}, std::string(k.keys) + "; key Esc; type \"S\"; key Enter");
    EXPECT_EQ(st, 0) << k.item << ": " << c.last.err;
    EXPECT_EQ(c.file(), want) << k.item;
  }
}

// Prompts that change nothing mark nothing: Quit then ends without asking.
TEST(CfgRun, NumberPromptMarksOnlyAChange) {
  Cfg c;
  std::string dir = dos_path(c.dir.path());
  ASSERT_EQ(c.run({"/H" + dir}), 0);
  std::string before = c.file();
  // 9 and "1,0" (10) are refused and the field opens again; Esc keeps 0.
  EXPECT_EQ(c.run({"/U" + dir}, "type \"1NNNB9\"; key Enter Ctrl+Backspace; type \"1,0\"; key Enter Esc Esc; type \"Q\""), 0)
      << "a question was asked: " << c.last.err;
  EXPECT_EQ(c.file(), before);
  // A choice item changed marks: Quit asks, and No goes back to the menu.
  EXPECT_EQ(c.run({"/U" + dir}, "type \"14\"; key Esc; type \"Q\"; snap q; type \"N\"; type \"Q\"; type \"Y\""), 0);
  EXPECT_NE(read_file(c.dir.file("q.txt")).find("Quit and throw away changes?"), std::string::npos);
  EXPECT_EQ(c.file(), before);
  // No file: the warning, then the factory settings.
  std::remove(c.dir.file("VEXRUM.CFG").c_str());
  EXPECT_EQ(c.run({"/U" + dir}, "snap warn; key Enter; type \"Q\""), 0);
  EXPECT_NE(read_file(c.dir.file("warn.txt")).find("WARNING:  configuration data file (VEXRUM.CFG) cannot be found."),
            std::string::npos);
}

// Every scheme loaded by its key and saved: bytes 20h-3Fh are the scheme.
TEST(CfgRun, ColourSchemesByteExact) {
  static const char* HEADS[30] = {
      "F0F77F1FFCF77F8EBCB1CF30BCB1CF30", "0E0370000F03708E3E314F303E314F30", "0F06E0700F06CF8E3E314F303E314F30",
      "0F022F000E02F08E3E314F303E314F30", "7F70E09F7F70CF8E3E314F303E314F30", "3F30B09F3F30BC8EB1B3CF30B1B3CF30",
      "1F1B70001E1B708E3E317F303E317F30", "2F20F0002F20B08E3E314F303E314F30", "4F407F004F401F8E3E314F303E314F30",
      "6F607F001F607F8E3E314F303E314F30", "7F713E007E713F8E3F311E303F311E30", "9FB1CF00CFB1F08EECE17F30ECE17F30",
      "7F781E0071781F8E3F311E303F311E30", "F2F79F00B1F79F8E2E2FE0302E2FE030", "9F1BCF00E01BCF8EB0B7CF30B0B7CF30",
      "9FB1CF00F1B1CF8ECFC0B130CFC0B130", "2FA2F21FF2A22E8EBCB0CF30BCB0CF30", "2FA2FC4FCFA22F8EFCF2CF30FCF2CF30",
      "0F07F0000F07F08E7F70F0307F70F030", "0A0FCF003F0F9F8EECE7CF30ECE7CF30", "F0713BC00B718E8E1B178F301B178F30",
      "8F8BF0008A8BF08E7B713E307B713E30", "F9F87831F8F81E8EB4B0CF30B4B0CF30", "8E3BF9008A3BF08EF2F18E30F2F18E30",
      "0FA22F00F2A22E8EAF7A2F30AF7A2F30", "8A971A007A971F8E8A8C1D308A8C1D30", "CA4CCE9F6A4CE68E8A8CCA308A8CCA30",
      "8B9B1F00719BA98E8A1A1F308A1A1F30", "E02E1B004E2E9F8E9F310E309F310E30", "878CA0008F8CA08E7E7FE0307E7FE030"};
  const std::string tail = "0F07708F0E03708E0E03708E0F07708F";
  Cfg c;
  std::string dir = dos_path(c.dir.path());
  for (int n = 0; n < 30; ++n) {
    ASSERT_EQ(c.run({"/H" + dir}), 0);
    std::string key = n < 10 ? "type \"" + std::to_string(n) + "\""
                      : n < 20 ? "key Ctrl+F" + std::to_string(n - 9)
                               : "key Shift+F" + std::to_string(n - 19);
    ASSERT_EQ(c.run({"/U" + dir}, "type \"2\"; " + key + "; key Esc; type \"S\"; key Enter"), 0) << n << c.last.err;
    std::string f = c.file(), got;
    char b[3];
    for (size_t i = 0x20; i < 0x40; ++i) {
      std::snprintf(b, sizeof b, "%02X", uint8_t(f[i]));
      got += b;
    }
    EXPECT_EQ(got, std::string(HEADS[n]) + tail) << "scheme " << n;
  }
  // On a monochrome screen (monitor type set so) the scheme keys do nothing.
  ASSERT_EQ(c.run({"/H" + dir}), 0);
  std::string colour_set = c.file().substr(0x20, 32);
  ASSERT_EQ(c.run({"/U" + dir}, "type \"1N1\"; key Esc; type \"25\"; key Esc; type \"S\"; key Enter"), 0);
  EXPECT_EQ(c.file().substr(0x20, 32), colour_set);
  EXPECT_EQ(c.file()[0xED], 0);
  // Lowlight on the third sample screen (index 5) changes index 1 too;
  // sixteen Rights bring the foreground back.
  ASSERT_EQ(c.run({"/H" + dir}), 0);
  std::string base = c.file();
  std::string right16;
  for (int i = 0; i < 16; ++i) right16 += " Right";
  ASSERT_EQ(c.run({"/U" + dir}, "type \"2\"; key" + right16 + "; key Tab Tab; type \"L\"; key Right Esc; type \"S\"; key Enter"), 0);
  std::string f = c.file();
  EXPECT_EQ(f[0x20], base[0x20]);
  uint8_t low = uint8_t(base[0x25]);
  uint8_t want = uint8_t((low & 0xF0) | ((low + 1) & 15));
  EXPECT_EQ(uint8_t(f[0x25]), want);
  EXPECT_EQ(uint8_t(f[0x21]), want);
}

// Under vxr: Alt+F10 hands the edited record back with the changed mark;
// Quit hands nothing back; "Read permanent settings" keeps the host's
// security bytes.
TEST(CfgRun, ModuleModeReturnsTheRecord) {
  vxr::test_support::TempDir dir;
  auto vxr = [&](const std::string& keys, const std::string& cfg) {
    vxr::test_support::Spawn s;
    s.argv = {std::string(VXR_BIN_DIR) + "/vxr", "--report", dir.file("r.json"), "--keys-text", keys};
    if (!cfg.empty()) s.argv.insert(s.argv.end(), {"--cfg", cfg});
    s.argv.push_back("config");
    s.time_limit_s = 30;
    auto r = vxr::test_support::spawn_program(s);
    EXPECT_EQ(r.status, 0) << keys;
    std::string report = read_file(dir.file("r.json"));
    size_t at = report.find("\"config\": \"");
    std::string hex = at == std::string::npos ? "" : report.substr(at + 11, 542);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
  };
  std::string untouched = vxr("key Esc", "");
  ASSERT_EQ(untouched.size(), 271u);
  std::string edited = vxr("type \"1N1\"; key Esc; key Alt+F10", "");
  EXPECT_EQ(uint8_t(edited[0xED]), 0);
  EXPECT_EQ(uint8_t(edited[0x10E]), 0xFF);
  EXPECT_EQ(vxr("type \"1N1\"; key Esc; type \"Q\"; type \"Y\"", ""), untouched) << "quit leaves the host's record";

  // The host's record names a work directory holding a saved file whose
  // security bytes differ.
  std::string host = untouched;
  std::string work = dos_path(dir.path());
  std::fill(host.begin() + 0xB7, host.begin() + 0xB7 + 53, '\0');
  host.replace(0xB7, work.size(), work);
  dir.write("HOST.CFG", host);
  std::string saved = factory(work);
  saved[0x106] = 0, saved[0x107] = 1, saved[0xF4] = 3;
  dir.write("VEXRUM.CFG", saved);
  std::string read = vxr("type \"3Y\"; key Alt+F10", dir.file("HOST.CFG"));
  EXPECT_EQ(read[0xF4], 3);
  EXPECT_EQ(uint8_t(read[0x106]), uint8_t(host[0x106]));
  EXPECT_EQ(uint8_t(read[0x107]), uint8_t(host[0x107]));
}
