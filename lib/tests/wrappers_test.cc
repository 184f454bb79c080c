/*
 * Checks the thin wrappers over the host and DOS services for their argument order, return values
 * and behaviour at limits. Screen wrappers run against a recording host, which shows the calls
 * made, or a test rig whose screen can be read back. File and memory wrappers run on a DOS fixture
 * with its own drive C, and the open handle and the allocated block carry over from step to step.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/recording_host.h"
#include "lib/dos_wrappers.h"
#include "lib/print_format.h"
#include "lib/screen_wrappers.h"
#include "host/tests/host_rig.h"
#include "platform/dos/tests/dos_fixture.h"

using namespace vxr;
using namespace vxr::lib;
using vxr::host::testing::HostRig;

TEST(Wrappers, RectanglesGoRowByRow) {
  host::RecordingHost rec;
  std::vector<uint8_t> buf(3 * 10 * 2);
  // Row and column count from 0, followed by height and width. A cell takes two bytes, so row 2,
  // column 5 starts at (2 * 80 + 5) * 2 = 330, and the next row is 160 further.
  c_save_rect(rec, buf, 2, 5, 3, 10);
  std::vector<std::string> calls;
  for (const auto& c : rec.calls()) calls.push_back(c.name + " " + c.args);
  ASSERT_EQ(calls.size(), 3u);
  // Offsets 330, 490 and 650, as the recording writes them.
  EXPECT_EQ(calls[0], "host_read_cells 14A [20]");
  EXPECT_EQ(calls[1], "host_read_cells 1EA [20]");
  EXPECT_EQ(calls[2], "host_read_cells 28A [20]");
  // On a real screen the cells come back where they were; a short buffer
  // takes only the rows that fit.
  HostRig r;
  // host_goto counts from 1, so 3, 6 is the rectangle's corner 2, 5.
  r.host->host_goto(3, 6);
  r.host->host_write_string("abcdefghij");
  c_save_rect(*r.host, buf, 2, 5, 3, 10);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[18], 'j');
  r.host->host_clear_screen();
  // One row needs 20 bytes and two need 40, so 25 bytes restore just the first row.
  c_restore_rect(*r.host, std::span<const uint8_t>(buf).first(25), 4, 0, 3, 10);
  EXPECT_EQ(r.row_text(5).substr(0, 10), "abcdefghij");
  EXPECT_EQ(r.row_text(6).substr(0, 10), std::string(10, ' '));
}

TEST(Wrappers, CursorStateRecord) {
  HostRig r;
  r.host->host_set_output_mode(8);
  r.host->host_set_attribute(9);
  r.host->host_goto(7, 12);
  CursorStateRecord saved = save_cursor_state(*r.host);
  EXPECT_EQ(saved.color_set, 8);
  EXPECT_EQ(saved.color_index, 9);
  // Setting a mode or attribute returns the previous one, which is how these tests read the
  // current value.
  EXPECT_EQ(r.host->host_set_output_mode(0), 0);  // saving selected set 0 and index 0
  r.host->host_goto(1, 1);
  r.host->host_set_attribute(3);
  restore_cursor_state(*r.host, saved);
  EXPECT_EQ(r.host->host_read_cursor(), (7 << 8) | 12);
  EXPECT_EQ(r.host->host_set_attribute(0), 9);
  EXPECT_EQ(r.host->host_set_output_mode(0), 8);
}

TEST(Wrappers, NumbersAtTheCursor) {
  HostRig r;
  NumberFormatter f;
  r.host->host_goto(1, 1);
  write_number(*r.host, f, 42);
  write_long_grouped(*r.host, f, 1234567);  // wider than the field: overflow
  f.swap_number_width(0);
  write_long_grouped(*r.host, f, 1234567);
  write_number_width(*r.host, f, 7, 3);
  write_long(*r.host, f, 65536);
  // The pieces are "   42", five "#" for a number too wide for the field, "1,234,567" once the
  // width is 0, "  7" in width 3, and "65536".
  EXPECT_EQ(r.row_text(1).substr(0, 27), "   42#####1,234,567  765536");
  std::array<char, 4> small;
  // Four bytes hold three digits and the NUL. The result counts the characters stored, not the six
  // the number needs.
  EXPECT_EQ(c_format_long(f, 123456, small), 3u);
  EXPECT_EQ(std::string(small.data()), "123");
  EXPECT_EQ(c_format_word(f, 9, small), 1u);
}

class DosWrappers : public dos::test::DosTest {};

TEST_F(DosWrappers, FilesAndMemory) {
  c.put("DATA.BIN", std::string(300, 'x'));
  auto m = std::make_unique<bios::Machine>(arena);
  bios::RunOptions o;
  std::string err;
  ASSERT_TRUE(m->start_run(o, &err)) << err;
  host::place_interface_block(arena, {}, factory_configuration_record());
  host::LocalHost h(*m, dos.get());
  uint16_t handle = 0;
  EXPECT_EQ(c_open_file(h, &handle, "C:\\DATA.BIN"), 0);
  std::array<uint8_t, 200> buf;
  EXPECT_EQ(c_read_file(h, handle, buf), 200);
  EXPECT_EQ(c_file_size(h, handle), 300u);
  EXPECT_EQ(c_seek_file(h, handle, 250), 250u);
  // From 250 just 50 of the 300 bytes remain. A short read returns its count and is not an error.
  EXPECT_EQ(c_read_file(h, handle, buf), 50);
  EXPECT_EQ(c_read_file(h, 99, buf), -1);
  EXPECT_EQ(c_file_size(h, 99), 0xFFFFFFFFu);
  EXPECT_EQ(c_seek_file(h, 99, 0), 0xFFFFFFFFu);
  // A failed open returns the DOS error code and leaves the caller's handle variable as it was.
  uint16_t untouched = 77;
  EXPECT_EQ(c_open_file(h, &untouched, "C:\\NOPE.BIN"), dos::ERR_FILE_NOT_FOUND);
  EXPECT_EQ(untouched, 77);
  uint16_t date = 0, time = 0;
  EXPECT_EQ(file_date_time(*dos, handle, &date, &time), 0);
  EXPECT_NE(date, 0);
  EXPECT_EQ(file_date_time(*dos, 99, &date, &time), -1);
  // Method 2 counts from the end of the file: 300 - 10 = 290.
  EXPECT_EQ(seek_file_method(*dos, handle, -10, 2), 290u);
  // Equal strings give -1 and different ones 0, so the result works as a truth value but not as a
  // strcmp order. Case matters.
  EXPECT_EQ(c_strings_equal(h, "ab", "ab"), -1);
  EXPECT_EQ(c_strings_equal(h, "ab", "aB"), 0);
  EXPECT_EQ(get_file_attributes(*dos, "C:\\NOPE.BIN"), -1);
  EXPECT_GE(get_file_attributes(*dos, "C:\\DATA.BIN"), 0);
  EXPECT_EQ(set_file_attributes(*dos, "C:\\DATA.BIN", 0x01), 0);
  EXPECT_EQ(get_file_attributes(*dos, "C:\\DATA.BIN") & 1, 1);
  EXPECT_NE(disk_free_bytes(*dos, 3), 0xFFFFFFFFu);
  EXPECT_EQ(disk_free_bytes(*dos, 20), 0xFFFFFFFFu);  // no drive T:
  c.mkdir("SUB");
  dos->chdir("C:\\SUB");
  std::array<char, 3> cut;
  // The path is cut to two characters and a NUL, yet the call still returns 0, so the caller is
  // not told of the cut.
  EXPECT_EQ(current_directory(*dos, 0, cut), 0);
  EXPECT_EQ(std::string(cut.data()), "SU");

  // Asking for more than is free gives the largest block and its size.
  uint16_t got = 0;
  uint16_t seg = alloc_paragraphs_up_to(*dos, 0xFFFF, &got);
  EXPECT_NE(seg, 0);
  EXPECT_GT(got, 0);
  EXPECT_LT(got, 0xFFFF);
  EXPECT_EQ(alloc_paragraphs(*dos, 1), 0);  // nothing left
  EXPECT_EQ(free_paragraphs(*dos, seg), 0);
  EXPECT_EQ(free_paragraphs(*dos, seg), -1);
  // When enough memory is free, the size reported is exactly the 16 paragraphs asked for.
  uint16_t small = alloc_paragraphs_up_to(*dos, 16, &got);
  EXPECT_NE(small, 0);
  EXPECT_EQ(got, 16);
}

// The host's date and time services give the library's texts.
TEST(Wrappers, HostDateAndTimeTexts) {
  HostRig r;
  host::HostDateTime t;
  t.year = 2000, t.month = 1, t.day = 2, t.hour = 13, t.minute = 5, t.second = 9;
  EXPECT_EQ(r.host->host_format_date(t), "  1-02-00");
  // The odd second is dropped, so 9 prints as 08.
  EXPECT_EQ(r.host->host_format_time(t), "  1:05:08 pm");
  // The setting is written straight into the interface block, and the same host object follows it
  // on the next call. Both time styles are 12 characters wide, with blanks in place of "pm".
  r.arena.wr8(mem::linear(mem::IFACE_SEG, mem::IFACE_CONFIG_OFF + CFG_INTERNATIONAL),
              INTL_DAY_FIRST | INTL_24_HOUR);
  EXPECT_EQ(r.host->host_format_date(t), " 02-01-00");
  EXPECT_EQ(r.host->host_format_time(t), " 13:05:08   ");
}

TEST_F(DosWrappers, FormattedOutputToStandardOutput) {
  std::string out;
  dos->hooks().console_out = [&](const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); };
  print_stdout(*dos, "%s: %u\n%lX\n", {"size", 70000UL, 0xABCDEFUL});
  // The word keeps 70000 - 65536 = 4464. Decimal digits are grouped by three, hex digits by four,
  // and "\n" goes out as CR LF.
  EXPECT_EQ(out, "size: 4,464\r\nAB,CDEF\r\n");  // %u takes a word
}
