#include "lib/help_lines.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/tests/host_rig.h"
#include "lib/pull_down_menu.h"
#include "tests/support/temp_dir.h"

using namespace vxr::lib;

namespace {

// An index of {id, offset} pairs ended by id 0 with the end offset, then
// the sections of {item id, length, text and NUL} ended by item id 0.
std::vector<uint8_t> help_line_file(const std::vector<std::pair<uint16_t, std::vector<std::pair<uint16_t, std::string>>>>& menus) {
  std::vector<uint8_t> body;
  std::vector<std::pair<uint16_t, uint16_t>> index;
  for (const auto& [menu, items] : menus) {
    index.push_back({menu, uint16_t(HELP_LINE_INDEX_SIZE + body.size())});
    for (const auto& [id, text] : items) {
      body.push_back(uint8_t(id));
      body.push_back(uint8_t(id >> 8));
      body.push_back(uint8_t(text.size() + 1));
      body.insert(body.end(), text.begin(), text.end());
      body.push_back(0);
    }
    body.push_back(0);
    body.push_back(0);
  }
  index.push_back({0, uint16_t(HELP_LINE_INDEX_SIZE + body.size())});
  std::vector<uint8_t> file(HELP_LINE_INDEX_SIZE, 0);
  for (size_t i = 0; i < index.size(); ++i) {
    file[i * 4] = uint8_t(index[i].first);
    file[i * 4 + 1] = uint8_t(index[i].first >> 8);
    file[i * 4 + 2] = uint8_t(index[i].second);
    file[i * 4 + 3] = uint8_t(index[i].second >> 8);
  }
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

TEST(HelpLines, SectionsAndTexts) {
  auto file = help_line_file({{7, {{0x4464, "Display the file"}, {0x5171, "Quit"}}}, {9, {{1, "x"}}}});
  std::vector<uint8_t> sec;
  ASSERT_TRUE(help_line_section(file, 7, 1000, &sec));
  EXPECT_EQ(help_line_text(sec, 0x5171), "Quit");
  EXPECT_EQ(help_line_text(sec, 0x4464), "Display the file");
  EXPECT_EQ(help_line_text(sec, 0x1234), "");  // not there: an empty text
  ASSERT_TRUE(help_line_section(file, 9, 1000, &sec));
  EXPECT_EQ(help_line_text(sec, 1), "x");
  EXPECT_FALSE(help_line_section(file, 8, 1000, &sec));   // not in the index
  EXPECT_FALSE(help_line_section(file, 7, 10, &sec));     // larger than the buffer: refused whole
}

TEST(HelpLines, DamagedFilesAreRefusedOrReadBounded) {
  auto file = help_line_file({{7, {{0x4464, "Display the file"}}}});
  std::vector<uint8_t> sec;
  auto cut = file;
  cut.resize(file.size() - 5);  // the section runs past the file
  EXPECT_FALSE(help_line_section(cut, 7, 1000, &sec));
  auto backwards = file;
  backwards[6] = 0x10;  // the end offset before the start
  backwards[7] = 0;
  EXPECT_FALSE(help_line_section(backwards, 7, 1000, &sec));
  EXPECT_FALSE(help_line_section(std::vector<uint8_t>(100, 0), 7, 1000, &sec));  // a short index
  // An entry whose length runs past its section gives nothing.
  std::vector<uint8_t> bad = {0x64, 0x44, 200, 'a', 'b'};
  EXPECT_EQ(help_line_text(bad, 0x4464), "");
}

TEST(HelpLines, OnTheScreenWithAMenu) {
  vxr::test_support::TempDir dir;
  auto file = help_line_file({{7, {{0x4868, "Show the file in hex"}, {0x4161, "Show it as text"}}}});
  dir.write("vxr_help.pd0", std::string(file.begin(), file.end()));
  vxr::dos::DosConfig cfg;
  cfg.drives = "C=" + dir.path();
  cfg.linux_cwd = dir.path();
  cfg.program = dir.path() + "/TEST.EXE";
  vxr::host::testing::HostRig rig(25, "key F1 Down; snap x; key Esc", &cfg);
  ConfigurationRecord config = factory_configuration_record();
  config.set_text(CFG_PROGRAM_DIR, CFG_PROGRAM_DIR_SIZE, "C:\\");
  HelpLines lines(*rig.host, config, 7, 512);
  lines.show_menu_help_line(HELP_LINE_HINT_ID);  // before any load
  EXPECT_EQ(rig.row_text(24).substr(1, HELP_LINE_HINT.size()), HELP_LINE_HINT);
  EXPECT_FALSE(lines.loaded);
  // F1 in the menu asks for the descriptions: the second item's shows.
  PullDownMenu view, bar;
  view.items = {{0, "Hex   ", 0x4868}, {0, "Ascii", 0x4161}};
  bar.items = {{1, " View ", 0, &view}};
  PullDownMenus pd(*rig.host, &lines);
  EXPECT_EQ(pd.pd_run(bar, false), -1);
  EXPECT_EQ(rig.row_text(24).substr(1, 16), "Show it as text ");
  // A menu id the file lacks: the load error, and the host has the line back.
  HelpLines missing(*rig.host, config, 8, 512);
  missing.show_menu_help_line(0x4868);
  EXPECT_EQ(rig.row_text(24).substr(1, HELP_LINE_LOAD_ERROR.size()), HELP_LINE_LOAD_ERROR);
  EXPECT_FALSE(missing.active);
}
