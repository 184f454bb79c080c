/*
 * Checks the converted picture from its header bytes to the store that holds it, along with the
 * buffered picture reader and the progress box. The store starts in a memory block and moves to a
 * file once the block is too small; read_back must return the same bytes either way. The calls
 * follow the order create, write or seek, reopen for display, read, finish. The tests remove the
 * files they leave on disk themselves.
 */
#include <gtest/gtest.h>

#include "picture/shell/tests/test_dir.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/shell/conversion.h"
#include "picture/shell/converted_picture.h"
#include "picture/shell/host_file.h"
#include "picture/shell/picture_input.h"

using namespace vxr::picture;

namespace {

// The tests share one directory, so each picks file names of its own.
std::string temp_path(const char* name) { return (testing_support::test_dir("store") / name).string(); }

std::vector<uint8_t> slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void spit(const std::string& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Leaves the store open after the last byte; the caller has to end with temp_finish.
std::vector<uint8_t> read_back(ConvertedPictureStore& s, const std::string& name) {
  EXPECT_EQ(s.temp_open_for_display(name), 0);
  std::vector<uint8_t> all;
  uint8_t buf[100];
  for (size_t n; (n = s.temp_read(buf, sizeof buf)) > 0;) all.insert(all.end(), buf, buf + n);
  return all;
}

}  // namespace

TEST(ConvertedPictureHeader, PacksTo827LittleEndianBytes) {
  ConvertedPictureHeader h;
  std::memcpy(h.signature, CP_SIGNATURE, 8);
  h.width = 9;
  h.height = -2;
  h.bytes_per_row = 2;
  h.storage = 1;
  h.colour_bits = 1;
  h.total_bytes = 0x01020304;
  // The last palette byte lands at 315h, so the 768 bytes begin at 16h, right after the four bytes
  // of total_bytes.
  h.palette[767] = 0xEE;
  uint8_t b[CP_HEADER_SIZE];
  h.pack(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8), "VEXARSIG");
  EXPECT_EQ(b[0x08], 9);
  // -2 is FFFEh in 16 bits, stored with its low byte first.
  EXPECT_EQ(b[0x0A], 0xFE);
  EXPECT_EQ(b[0x0B], 0xFF);
  EXPECT_EQ(b[0x12], 0x04);
  EXPECT_EQ(b[0x15], 0x01);
  EXPECT_EQ(b[0x315], 0xEE);
  for (size_t i = 0x316; i < CP_HEADER_SIZE; i++) ASSERT_EQ(b[i], 0);
  ConvertedPictureHeader back;
  back.unpack(b);
  EXPECT_TRUE(back.signature_ok());
  EXPECT_EQ(back.height, -2);
  EXPECT_EQ(back.total_bytes, 0x01020304u);
}

TEST(ConvertedPictureStore, SpillsWhenAWriteCrossesTheBlockEnd) {
  // `op` picks the call that crosses the block's end: 0 a write, 1 a single byte, 2 a seek. A
  // block of 0 means there is no memory at all, and on_disk() then reports -1 from the start
  // instead of 1 after a spill.
  struct Case { const char* what; size_t block; int op; } cases[] = {
      {"write one past", 64, 0}, {"put byte at the end", 64, 1}, {"seek to the end", 64, 2}, {"no memory", 0, 0},
  };
  for (const auto& c : cases) {
    std::string name = temp_path("spill");
    std::remove(name.c_str());
    ConvertedPictureStore s;
    ASSERT_EQ(s.temp_create(name, c.block), 0) << c.what;
    EXPECT_EQ(s.on_disk(), c.block ? 0 : -1);
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i + 1);
    if (c.op == 0) {
      ASSERT_EQ(s.temp_write(data.data(), 63), 63u);
      EXPECT_EQ(s.on_disk(), c.block ? 0 : -1);
      // One byte of this write still fits and the other does not, so the data must continue in the
      // file without a break.
      ASSERT_EQ(s.temp_write(data.data() + 62, 2), 2u);  // 65 bytes: one past the block
    } else if (c.op == 1) {
      ASSERT_EQ(s.temp_write(data.data(), 64), 64u);
      EXPECT_EQ(s.on_disk(), 0) << "exactly full stays in memory";
      ASSERT_EQ(s.temp_put_byte(0x41), 0x41);
    } else {
      ASSERT_EQ(s.temp_write(data.data(), 10), 10u);
      ASSERT_EQ(s.temp_seek(63, 0), 63);
      EXPECT_EQ(s.on_disk(), 0);
      // The seek alone causes the spill, before anything is written at 64, since a block of 64
      // bytes ends at offset 63.
      ASSERT_EQ(s.temp_seek(64, 0), 64);  // the block must hold the target byte
      ASSERT_EQ(s.temp_put_byte(0x41), 0x41);
    }
    if (c.block) {
      EXPECT_EQ(s.on_disk(), 1) << c.what;
    }
    s.temp_close();
    auto file = slurp(name);
    // Each route ends at 65 bytes: 63 + 2, 64 + 1, or a gap up to offset 64 and one byte there.
    ASSERT_EQ(file.size(), 65u) << c.what;
    if (c.op == 2) {
      EXPECT_EQ(file[9], 10);
      EXPECT_EQ(file[10], 0) << "the gap reads as zero";
    }
    EXPECT_EQ(read_back(s, name), file) << c.what;
    s.temp_finish();
    std::remove(name.c_str());
  }
}

TEST(ConvertedPictureStore, RowsInAnyOrderAndZeroGapsInMemory) {
  std::string name = temp_path("mem");
  ConvertedPictureStore s;
  ASSERT_EQ(s.temp_create(name, 4096), 0);
  uint8_t row[4] = {7, 7, 7, 7};
  // Writing may start past the end of an empty store. The row at 0 comes later, which leaves bytes
  // 4 to 7 as a gap that must read as zero.
  ASSERT_EQ(s.temp_seek(8, 0), 8);
  ASSERT_EQ(s.temp_write(row, 4), 4u);
  ASSERT_EQ(s.temp_seek(0, 0), 0);
  ASSERT_EQ(s.temp_write(row, 4), 4u);
  EXPECT_EQ(s.temp_seek(-1, 0), -1);
  EXPECT_EQ(s.temp_seek(0, 2), 12);
  EXPECT_FALSE(file_exists(name)) << "nothing touches the disk in memory";
  auto all = read_back(s, name);
  EXPECT_EQ(all, (std::vector<uint8_t>{7, 7, 7, 7, 0, 0, 0, 0, 7, 7, 7, 7}));
  // Seeking for reading is stricter than for writing: with 12 bytes stored, offset 13 is refused.
  EXPECT_EQ(s.temp_seek_for_read(13, 0), -1);
  EXPECT_EQ(s.temp_seek_for_read(8, 0), 8);
  s.temp_finish();
}

TEST(ConvertedPictureStore, TemporaryFileIsCreatedSafely) {
  std::string name = temp_path("safe");
  std::string target = temp_path("victim");
  spit(target, {1, 2, 3});
  std::remove(name.c_str());
  ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
  ConvertedPictureStore s;
  // A planted link is never written through: the file takes the link's place.
  ASSERT_EQ(s.temp_create(name, 0), 0);
  ASSERT_EQ(s.temp_write("abcd", 4), 4u);
  s.temp_close();
  EXPECT_EQ(slurp(target), (std::vector<uint8_t>{1, 2, 3}));
  struct stat lst;
  // lstat looks at the name itself, where stat would follow a link and report on the target.
  ASSERT_EQ(lstat(name.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISREG(lst.st_mode));
  EXPECT_EQ(lst.st_mode & 0777, 0600u) << "the converted picture is its user's alone";
  std::remove(name.c_str());
  spit(name, {9});  // a stale file of ours is replaced
  ASSERT_EQ(s.temp_create(name, 0), 0);
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // The stale file was made with ordinary permissions, so 0600 here shows that they were not
  // carried over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  s.temp_close();
  std::remove(name.c_str());
  std::remove(target.c_str());
}

TEST(PictureInput, SeekRulesAndBufferedReads) {
  std::string name = temp_path("input");
  std::vector<uint8_t> data(0x9000);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 7);
  spit(name, data);
  // The file is 9000h bytes long, so the buffer is larger than the file, far smaller, or absent.
  // The results must be the same for all three.
  for (size_t memory : {size_t(0x10000), size_t(0x100), size_t(0)}) {
    PictureInput in;
    ASSERT_EQ(in.input_open(name, memory), 0);
    EXPECT_EQ(in.size(), 0x9000);
    EXPECT_EQ(in.input_get_byte(), data[0]);
    EXPECT_EQ(in.input_seek(0x9000, 0), -1) << "origin 0 stays before the end";
    EXPECT_EQ(in.input_seek(0x8FFF, 0), 0x8FFF);
    EXPECT_EQ(in.input_get_byte(), data[0x8FFF]);
    EXPECT_EQ(in.input_get_byte(), -1);
    // In the store, by contrast, origin 2 counts from the end: 12 for 12 bytes.
    EXPECT_EQ(in.input_seek(0, 2), 0x8FFF) << "origin 2 counts from the last byte";
    EXPECT_EQ(in.input_seek(-768, 2), 0x8FFF - 768);
    EXPECT_EQ(in.input_seek(1, 2), -1);
    // Counted from the position before the refused seek, which shows that a failed seek does not
    // move it.
    EXPECT_EQ(in.input_seek(-0x10, 1), 0x8FFF - 768 - 0x10);
    std::vector<uint8_t> got(0x5000);
    ASSERT_EQ(in.input_seek(0x100, 0), 0x100);
    ASSERT_EQ(in.input_read(got.data(), got.size()), got.size()) << memory;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 0x100));
    EXPECT_EQ(in.input_tell(), 0x5100);
    in.input_close();
  }
  std::remove(name.c_str());
  // No writer ever opens this FIFO, so an ordinary blocking open would hang the test here.
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  PictureInput fifo;
  EXPECT_EQ(fifo.input_open(name), -1) << "a FIFO is no picture, and opening it does not block";
  std::remove(name.c_str());
  spit(name, {});
  PictureInput empty;
  EXPECT_EQ(empty.input_open(name), -1);
  EXPECT_EQ(empty.input_open(temp_path("missing")), -1);
  std::remove(name.c_str());
}

TEST(ProgressBox, DrawsTheBoxAndFillsFiftyOneCells) {
  // One row and one column more than the 25 by 80 screen, so the 1-based positions from the hook
  // serve directly as indexes.
  std::vector<std::string> rows(26, std::string(81, ' '));
  ConsoleHooks hooks;
  hooks.write_at = [&](int row, int col, const uint8_t* c, int n, uint8_t) {
    for (int i = 0; i < n; i++) rows[size_t(row)][size_t(col + i)] = char(c[i]);
  };
  ProgressBox box(hooks, 0x1E);
  uint32_t total = 200;
  uint32_t tick = box.show_progress(0, total);
  // 200 rows over 51 cells is 3 when rounded down, so the box is redrawn at every third row.
  EXPECT_EQ(tick, 3u);
  for (uint32_t r = 1; r <= total; r++)
    if (r % tick == 0) box.show_progress(r, total);
  // The last call comes at row 198, not 200, and the bar must be full even so.
  EXPECT_EQ(box.cells_shown(), 51);
  EXPECT_EQ(rows[9].substr(11, 57), "\xDA" + std::string(55, '\xC4') + "\xBF");
  EXPECT_EQ(rows[10].substr(11, 26), "\xB3 Converting graphics file");
  EXPECT_EQ(rows[11][13], '>');
  EXPECT_EQ(rows[11].substr(14, 51), std::string(51, '\xF9'));
  EXPECT_EQ(rows[11][65], '<');
  EXPECT_EQ(rows[12].substr(14, 2), "0%");
  // The label ends in column 64, under the last of the cells in columns 14 to 64.
  EXPECT_EQ(rows[12].substr(61, 4), "100%");
  EXPECT_EQ(rows[13][11], '\xC0');
  // A tiny picture: a tick every row, many cells each, never past the bar.
  ProgressBox small(hooks, 7);
  EXPECT_EQ(small.show_progress(0, 5), 1u);
  // Five calls must fill 51 cells, so each one has to draw about ten.
  for (uint32_t r = 1; r <= 5; r++) small.show_progress(r, 5);
  EXPECT_EQ(small.cells_shown(), 51);
}
