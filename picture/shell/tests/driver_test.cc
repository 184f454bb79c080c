/*
 * Checks which adapter is detected for a machine profile and video mode, which driver number
 * follows from it, and how that driver gets from a file into a DOS memory block. The loading tests
 * build driver images into a directory, make a VideoBios from a profile, and pass
 * load_display_driver the path of an installed driver whose directory also serves for the default
 * one. Within a test the files are overwritten step by step, so each expectation depends on the
 * writes before it.
 */
#include <gtest/gtest.h>

#include "picture/shell/tests/test_dir.h"
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/shell/conversion.h"
#include "picture/shell/display_driver.h"
#include "platform/display/driver_file.h"

using namespace vxr::picture;
using namespace vxr::display;
namespace fs = std::filesystem;

namespace {

// Driver numbers start at 1 while the table starts at 0: number 5 is DRIVER_SPECS[4]. Number 0 has
// no entry and must not be passed.
const DriverSpec& spec(uint8_t number) { return DRIVER_SPECS[number - 1]; }

// Opening the stream truncates an existing file, which lets a test replace a driver by writing the
// same name again.
void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A program directory holding the drivers named.
fs::path driver_dir(const char* tag, std::initializer_list<uint8_t> numbers) {
  fs::path d = testing_support::test_dir(std::string("drv_") + tag, true);
  for (uint8_t n : numbers) spit(d / spec(n).file_name, build_driver_image(spec(n)));
  return d;
}

}  // namespace

TEST(AdapterDetection, ProfilesChooseDriversAsTheTableSays) {
  // Modes 3 and 7 are the colour and monochrome text modes. With two adapters the mode can swap
  // primary and secondary: "cga+herc" gives the Hercules card and its driver in mode 7, but the
  // CGA and its driver in mode 3.
  struct Case { const char* profile; uint8_t mode; uint8_t primary, kind, secondary, driver; } cases[] = {
      {"vga", 3, ADAPTER_VGA, 5, 0, DRIVER_VGA},
      {"vga-mono", 7, ADAPTER_VGA, 4, 0, DRIVER_NONE},
      {"mcga", 3, ADAPTER_MCGA, 5, 0, DRIVER_MCGA},
      {"ega", 3, ADAPTER_EGA, 3, 0, DRIVER_EGA},
      {"ega-mono", 7, ADAPTER_EGA, 1, 0, DRIVER_NONE},
      {"cga", 3, ADAPTER_CGA, 2, 0, DRIVER_CGA},
      {"mda", 7, ADAPTER_MDA, 1, 0, DRIVER_NONE},
      {"herc", 7, ADAPTER_HGC, 1, 0, DRIVER_HERC},
      {"herc-plus", 7, ADAPTER_HGC_PLUS, 1, 0, DRIVER_HERC},
      {"herc-incolor", 7, ADAPTER_INCOLOR, 3, 0, DRIVER_HERC},
      {"herc", 3, ADAPTER_HGC, 1, 0, DRIVER_NONE},  // a Hercules card in a colour mode
      {"vga+mda", 3, ADAPTER_VGA, 5, ADAPTER_MDA, DRIVER_VGA},
      {"vga+herc", 3, ADAPTER_VGA, 5, ADAPTER_HGC, DRIVER_VGA},
      {"vga+mda", 7, ADAPTER_VGA, 5, ADAPTER_MDA, DRIVER_NONE},  // the VGA's code decides
      {"ega+cga", 3, ADAPTER_CGA, 2, ADAPTER_EGA, DRIVER_CGA},    // the slot matching the mode
      {"ega+cga", 7, ADAPTER_EGA, 1, ADAPTER_CGA, DRIVER_NONE},
      {"ega+mda", 3, ADAPTER_EGA, 3, ADAPTER_MDA, DRIVER_EGA},
      {"cga+herc", 7, ADAPTER_HGC, 1, ADAPTER_CGA, DRIVER_HERC},
      {"cga+herc", 3, ADAPTER_CGA, 2, ADAPTER_HGC, DRIVER_CGA},
  };
  for (const auto& c : cases) {
    const AdapterProfile* p = find_adapter_profile(c.profile);
    ASSERT_NE(p, nullptr) << c.profile;
    VideoBios bios(*p, c.mode);
    DisplayAdapterRecord r;
    EXPECT_EQ(detect_display_adapter(bios, r), c.primary) << c.profile << " mode " << int(c.mode);
    EXPECT_EQ(display_kind(r.primary), c.kind) << c.profile;
    // A secondary of 0 stands for a machine with a single adapter.
    EXPECT_EQ(adapter_type(r.secondary), c.secondary) << c.profile;
    EXPECT_EQ(choose_driver_number(bios), c.driver) << c.profile << " mode " << int(c.mode);
  }
}

TEST(DriverLoading, EveryDriverLoadsAndIsRelocated) {
  struct Case { const char* profile; uint8_t mode; uint8_t number; } cases[] = {
      {"herc", 7, 1}, {"cga", 3, 2}, {"ega", 3, 3}, {"mcga", 3, 4}, {"vga", 3, 5},
  };
  // All five drivers lie side by side, so the one that gets loaded is picked by the adapter and
  // not by which file happens to exist.
  fs::path dir = driver_dir("all", {1, 2, 3, 4, 5});
  for (const auto& c : cases) {
    VideoBios bios(*find_adapter_profile(c.profile), c.mode);
    LoadedDriver d;
    // The installed name does not exist: the default file beside it is used.
    ASSERT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), bios, d), 0) << c.profile;
    EXPECT_EQ(d.number, c.number);
    EXPECT_EQ(d.used_name, spec(c.number).file_name);
    // The block is the image plus 400h bytes, rounded down to whole paragraphs: an image of 1000
    // bytes gives 2024 / 16 = 126 paragraphs, or 2016 bytes.
    EXPECT_EQ(d.bytes, (d.size + 0x400) / 16 * 16);
    EXPECT_EQ(d.segment, d.block.segment()) << "a real DOS block";
    for (const GroupLayout& g : GROUP_LAYOUTS) {
      // The first entry decides for its whole group. In a present group the word two bytes into
      // each entry must hold the load segment; in an absent group it must still be 0.
      bool present = driver_group_present(d, g.entries[0]);
      for (int i = 0; i < g.count; i++)
        EXPECT_EQ(driver_word(d, g.entries[i] + 2), present ? d.segment : 0) << c.profile;
    }
  }
}

TEST(DriverLoading, BadInstalledDriversFallBackAndFailuresAreTold) {
  VideoBios vga(*find_adapter_profile("vga"), 3);
  fs::path dir = driver_dir("bad", {5});
  auto good = build_driver_image(spec(5));
  // Each installed file is refused for one reason: its length, its signature or its adapter. The
  // last is a well-formed EGA image, which a VGA does not accept. In all four cases the load still
  // succeeds through the default file.
  struct Case { const char* what; std::vector<uint8_t> installed; } cases[] = {
      {"99 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 99)},
      {"8001 bytes", [&] { auto v = good; v.resize(8001); return v; }()},
      {"wrong signature", [&] { auto v = good; v[6] = '1'; return v; }()},
      {"another adapter's", build_driver_image(spec(3))},
  };
  for (const auto& c : cases) {
    spit(dir / "vxr_gdrv.vxp", c.installed);
    LoadedDriver d;
    ASSERT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), 0) << c.what;
    EXPECT_EQ(d.used_name, "VXR_VGA.DRV") << c.what;
  }
  // Only the default's failure is reported.
  struct Fail { const char* what; std::vector<uint8_t> fallback; int code; } fails[] = {
      {"wrong signature", [&] { auto v = good; v[0] = 'X'; return v; }(), PV_DRIVER_INVALID},
      {"too small", std::vector<uint8_t>(good.begin(), good.begin() + 99), PV_DRIVER_INVALID},
      {"another adapter", build_driver_image(spec(2)), PV_NO_DRIVER},
  };
  // A three-byte installed file is refused at every load below, so the result depends on the
  // default file alone.
  spit(dir / "vxr_gdrv.vxp", {1, 2, 3});
  for (const auto& f : fails) {
    spit(dir / "VXR_VGA.DRV", f.fallback);
    LoadedDriver d;
    // A damaged default gives PV_DRIVER_INVALID, while an intact one for a CGA gives PV_NO_DRIVER.
    EXPECT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), f.code) << f.what;
    EXPECT_FALSE(d.loaded()) << f.what;
  }
  fs::remove(dir / "VXR_VGA.DRV");
  LoadedDriver d;
  EXPECT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), PV_DRIVER_LOAD);
  // Not enough memory for the block.
  spit(dir / "vxr_gdrv.vxp", good);
  // Both files are good again, so a failure in the next step can only come from memory.
  spit(dir / "VXR_VGA.DRV", good);
  {
    // Leave 400h bytes free: the block needs (size + 400h) / 16 paragraphs.
    vxr::picture::MemoryBlock eaten, left;
    ASSERT_TRUE(eaten.take(0xFFFF, true));
    // Giving back 41h paragraphs leaves 40h for data, which is 400h bytes, and one for the header
    // DOS keeps in front of a block.
    eaten.shrink(uint32_t(eaten.size() / 16 - 0x41));
    ASSERT_TRUE(left.take(0x40, false)) << "the layout leaves room for the test";
    // The probe must be released before the load, or the driver would find even less memory than
    // the case describes.
    left.release();
    EXPECT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), PV_DRIVER_MEMORY);
    EXPECT_FALSE(d.loaded());
  }
  ASSERT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), 0) << "memory back";
  // No driver for this adapter at all.
  VideoBios mda(*find_adapter_profile("mda"), 7);
  // Both files on disk are still good here; the MDA is turned away because no driver number
  // belongs to it.
  EXPECT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), mda, d), PV_NO_DRIVER);
}

TEST(DriverLoading, AVgaTakesTheMcgaDriver) {
  fs::path dir = driver_dir("mcga", {4});
  VideoBios vga(*find_adapter_profile("vga"), 3);
  LoadedDriver d;
  // The MCGA driver lies in the directory under its own name, but a VGA's fallback does not look
  // for it there.
  ASSERT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), PV_DRIVER_LOAD)
      << "the default of a VGA is VXR_VGA.DRV";
  // Under the installed name the same image is accepted. The number then comes from the image and
  // used_name from the file. copy_file throws if its target exists, so no installed driver may be
  // there before this step.
  fs::copy_file(dir / "VXR_MCGA.DRV", dir / "vxr_gdrv.vxp");
  ASSERT_EQ(load_display_driver((dir / "vxr_gdrv.vxp").string(), vga, d), 0);
  EXPECT_EQ(d.number, 4);
  EXPECT_EQ(d.used_name, "vxr_gdrv.vxp");
}
