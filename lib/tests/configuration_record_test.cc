/*
 * Checks the configuration record against fixed bytes and through its accessors. The first test
 * only reads the factory record; the second works on its own copy, writing raw bytes or fields and
 * reading them back through the typed getters. Its steps build on each other until the copy is
 * taken afresh from the factory record.
 */
#include "lib/configuration_record.h"

#include <gtest/gtest.h>

using namespace vxr::lib;

// The factory record, spelled out byte for byte as the configuration file holds it.
TEST(ConfigurationRecord, FactoryBytes) {
  const char* hex =
      "0F0770000F07708F0F0770070F0770070F07708F0F07708F0F07708F0F07708F"
      "1F1B70001E1B708E3E317F303E317F300F07708F0E03708E0E03708E0F07708F"
      "CDAB0102";
  const auto& r = factory_configuration_record();
  // Two hex digits make one byte, so the string's closing NUL ends the loop after 68 bytes; the
  // table below picks out single bytes further on.
  for (size_t i = 0; hex[2 * i]; ++i) {
    unsigned v;
    sscanf(hex + 2 * i, "%2x", &v);
    EXPECT_EQ(r.bytes[i], v) << "offset " << i;
  }
  EXPECT_TRUE(r.versions_valid());
  EXPECT_EQ(r.program_directory(), "C:\\VEXRUM");
  EXPECT_EQ(r.work_directory(), "C:\\VEXRUM");
  EXPECT_EQ(r.editor_program(), "");
  struct { size_t off; uint8_t v; } bytes[] = {
      {0xEC, 0x20}, {0xED, 0x20}, {0xEE, 0xFF}, {0xEF, 0}, {0xF1, 0}, {0xF2, '.'}, {0xF4, 0}, {0xF5, 0xFF},
      {0xF8, 0x37}, {0xFA, 0x08}, {0xFB, 0x06}, {0xFD, 0x06}, {0xFE, 0x04}, {0xFF, 0}, {0x100, 0x03},
      {0x101, 0x10}, {0x102, 0x08}, {0x103, 0x84}, {0x104, 0}, {0x105, 0xFF}, {0x106, 0xFF}, {0x107, 0x07},
      {0x108, 0x07}, {0x109, 0x06}, {0x10A, 0}, {0x10E, 0},
  };
  for (const auto& b : bytes) EXPECT_EQ(r.byte(b.off), b.v) << std::hex << b.off;
}

TEST(ConfigurationRecord, Accessors) {
  ConfigurationRecord r = factory_configuration_record();
  EXPECT_EQ(r.program_directory_prefix(), "C:\\VEXRUM\\");
  r.set_text(CFG_PROGRAM_DIR, CFG_PROGRAM_DIR_SIZE, "C:\\");
  // A root already ends in a backslash, so the prefix adds none, unlike the program directory
  // above.
  EXPECT_EQ(r.program_directory_prefix(), "C:\\");
  // A field without a NUL stays within its size.
  std::fill_n(r.bytes.begin() + CFG_PROGRAM_DIR, CFG_PROGRAM_DIR_SIZE + 10, 'A');
  EXPECT_EQ(r.program_directory().size(), CFG_PROGRAM_DIR_SIZE);
  // Sixty characters do not fit: set_text reports false yet stores the start of the text, one
  // character short of the field's size.
  EXPECT_FALSE(r.set_text(CFG_WORK_DIR, CFG_WORK_DIR_SIZE, std::string(60, 'W')));
  EXPECT_EQ(r.work_directory().size(), CFG_WORK_DIR_SIZE - 1);

  // Colour indexes through the set the monitor type names.
  r = factory_configuration_record();
  EXPECT_EQ(r.attribute(1), 0x1B);
  r.set_byte(CFG_MONITOR_TYPE, CFG_MONITOR_MONO);
  EXPECT_EQ(r.attribute(1), 0x07);

  struct { size_t off; uint8_t v; InitialSort s; } sorts[] = {
      {CFG_INITIAL_SORT, 1, InitialSort::EXTENSION}, {CFG_INITIAL_SORT, 3, InitialSort::SIZE},
      {CFG_INITIAL_SORT, 4, InitialSort::NAME}, {CFG_INITIAL_SORT, 0xFF, InitialSort::NAME}};
  for (const auto& s : sorts) {
    r.set_byte(s.off, s.v);
    EXPECT_EQ(r.initial_sort(), s.s) << int(s.v);
  }
  // 05h sets bits 0 and 2 and leaves bit 1 clear, so two of the three getters answer true.
  r.set_byte(CFG_INTERNATIONAL, 0x05);
  EXPECT_TRUE(r.dates_day_first());
  EXPECT_FALSE(r.times_24_hour());
  EXPECT_TRUE(r.european_numbers());
  r.set_byte(CFG_PERMISSIONS, 0x03);
  EXPECT_FALSE(r.hex_edit_allowed());
  // 91h has bits 0, 4 and 7 set, and the three options must read true together.
  r.set_byte(CFG_WINDOW_OPTIONS, 0x91);
  EXPECT_TRUE(r.extract_keeps_tag_order() && r.showall_in_path_order() && r.scroll_bar_arrows());
}
