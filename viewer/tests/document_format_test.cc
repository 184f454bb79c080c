// The detector chain: one built buffer for each answering row, the order of
// the chain, short and hostile buffers, and the real documents of the corpus.
#include "viewer/document_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;
using vxr::viewer::detect_document_format;

namespace {

// bytes is a std::string so that a patch can hold NULs, but a literal needs the s suffix for that:
// without it the conversion stops at the first NUL and the rest of the patch is lost.
struct Patch {
  int offset;
  std::string bytes;
};

// A buffer of length bytes of fill with the patches written over it.
std::string build(int length, std::vector<Patch> patches, char fill = '\0') {
  // Patches go in from first to last, so a later one wins where two overlap. Each must end within
  // length: replace would make the string longer if a patch ran over the end, and an offset beyond
  // the end throws.
  std::string b(size_t(length), fill);
  for (const Patch& p : patches) b.replace(size_t(p.offset), p.bytes.size(), p.bytes);
  return b;
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct Detection {
  int code;
  int version;
};

// version starts at 99, a value no table expects, so an answer that leaves the version unset shows
// up as a mismatch. The length passed leaves out the NUL that std::string keeps behind its data; a
// detector that reads one byte too far meets that NUL.
Detection detect(const std::string& b) {
  int version = 99;
  int code = detect_document_format(reinterpret_cast<const uint8_t*>(b.data()), int(b.size()), &version);
  return {code, version};
}

struct Case {
  const char* name;
  std::string buffer;
  int code;
  int version;
};

// Three descriptors of a table header: a name and a type letter at +11.
std::vector<Patch> table_descriptors() {
  // The descriptors lie 32 bytes apart from offset 32, which puts the type letters at 43, 75 and
  // 107. The third ends at 128, the exact length of the buffer built from them.
  return {{32, "NAME"}, {43, "C"}, {64, "CITY"}, {75, "N"}, {96, "DATE"}, {107, "D"}};
}

// Eight CGM elements: BEGIN METAFILE, then seven class 1 elements of two bytes.
std::string cgm_elements() {
  // A CGM header word is big-endian: four bits of class, seven of element, five of length. 0x0020
  // is class 0, element 1, no data; 0x1022 is class 1, element 1, two bytes, here 00 01. The whole
  // comes to 2 + 7 * 4 = 30 bytes.
  return "\x00\x20"s + repeat("\x10\x22\x00\x01"s, 7);
}

// Each row gives a name, a buffer, and the code and version expected. A row passes only if no
// earlier detector in the chain claims its buffer, so a new detector or a change of order can
// break rows of other formats. The mutation test below takes its seeds from the same rows.
std::vector<Case> answering_rows() {
  // These nine bytes put the next ones at offsets 9, 10 and 11: the file type and two version
  // bytes. 0A 00 01 there gives code 7 version 1, 0A 02 00 gives code 48, and a type of 0x16 gives
  // 606.
  const std::string wpc = "\xFFWPC\x10\0\0\0\x01"s;
  // Some literals are split in two because a hex escape takes every hex digit that follows: "\x04"
  // "1." is the byte 04 and then the text 1., while joined up the 1 would become part of the
  // escape. The fill matters too: rows that pass ' ' get blanks where the others have NULs.
  return {
      {"dca rft", build(10, {{0, "\0\x05\xE1\x03\0"s}, {7, "\xE2\x05"}}), 15, 0},
      {"dca second form", build(10, {{0, "\x80\0\0\x09\x20"s}}), 15, 2},
      {"wp type 22", build(16, {{0, wpc + "\x16"}}), 606, 0},
      {"wp 5.1", build(16, {{0, wpc + "\x0A\x00\x01"s}}), 7, 1},
      {"wp 5.0", build(16, {{0, wpc + "\x0A\x00\x00"s}}), 7, 0},
      {"wp 6.0", build(16, {{0, wpc + "\x0A\x02\x00"s}}), 48, 0},
      {"wp 6.1 (any minor)", build(16, {{0, wpc + "\x0A\x02\x01"s}}), 48, 0},
      {"wp marked prefix", build(64, {{0, wpc + "\x0A\x00\x01"s}, {16, "\xC0\0\0\0\xDE\x48"s}}), 707, 1},
      {"wp prefix word FFFC does not stall",
       build(64, {{0, wpc + "\x0A\x00\x01"s}, {16, "\xD0\0\xFC\xFF"s}}), 7, 1},
      {"multimate", build(1100, {{10, "  "}, {1028, "\xB1"}}), 10, 1},
      {"multimate 420=7 511>2", build(1100, {{10, "  "}, {420, "\x07"}, {510, "\x01\x03"}}), 10, 3},
      {"multimate 420=7", build(1100, {{10, "  "}, {420, "\x07"}, {1028, "\xB3"}}), 10, 2},
      {"write", build(128, {{0, "\x31\xBE\0\0\0\xAB"s}, {96, "\x01"}}), 43, 0},
      {"write, middle clear, pages at 106", build(128, {{0, "\x31\xBE\0\0\0\xAB"s}, {106, "\x03"}}), 43, 0},
      {"word dos, no pages", build(128, {{0, "\x31\xBE\0\0\0\xAB"s}, {40, "\x01"}}), 5, 0},
      {"word dos 1", build(128, {{0, "\x32\xBE\0\0\0\xAB"s}, {28, "\x01"}, {40, "\x01"}, {106, "\x01"}}), 5, 1},
      {"word dos 2",
       build(128, {{0, "\x31\xBE\0\0\0\xAB"s}, {28, "\x01"}, {40, "\x01"}, {106, "\x01"}, {118, "\x01"}}), 5, 2},
      {"officewriter 5", build(1537, {{0, "5.0"}, {512, "\xB3"}, {1024, "\xB3"}, {1536, "\xB3"}}), 16, 1},
      {"q&a", build(40, {{0, "TBWP"}, {26, "\x1A"}, {35, "\x04"}}), 23, 1},
      {"enable", build(10, {{0, "\x01\xCD\xAB"}, {5, "\x10"}}), 28, 0},
      {"pfs gerbildoc3", build(660, {{8, "\x0CGERBILDOC3 "}}), 8, 5},
      {"pfs gerbildoc", build(660, {{8, "\x0CGERBILDOC "}, {502, "\x03"}}), 8, 3},
      {"pfs gerbildoc2", build(660, {{8, "\x0CGERBILDOC2"}}), 8, 2},
      {"pfs wrd pc", build(660, {{640, "\x06WRD PC\0\x04" "1."s}}), 8, 0},
      {"pfs type 3", build(660, {{640, "\x06TYPE 3\0\x04" "2."s}}), 8, 1},
      {"pfs type 4", build(660, {{640, "\x06TYPE 4\0\x04" "2."s}}), 8, 4},
      {"pfs database", build(660, {{8, "\x0CGERBILDB"}}), 708, 0},
      {"wordstar 2000", build(10, {{2, "WS2000"}}), 9, 0},
      {"dec dx", build(20, {{2, "_ _ _x___"}}), 30, 0},
      {"ibm writing assistant", build(700, {{640, "\x06IBM   \0\x04" "1."s}}), 13, 0},
      {"rtf 1", build(10, {{0, "{\\rtf1"}}), 19, 1},
      {"rtf 0", build(10, {{0, "{\\RTF0"}}), 19, 0},
      {"word windows 1", build(30, {{0, "\x9B\xA5"}, {24, "\x80\x01"}}), 44, 0},
      {"word windows 2", build(30, {{0, "\xDB\xA5"}, {24, "\x80\x01"}}), 44, 1},
      {"ami pro", build(15, {{0, "[ver]\r\n\t4\r\n"}}), 33, 0},
      {"ami pro cr cr", build(15, {{0, "[ver]\r\r\n\t4\r\r\n"}}), 33, 0},
      {"lotus", build(30, {{0, "\0\0\x02\0\x06\x04"s}}), 20, 1},
      {"lotus other", build(30, {{0, "\0\0\x02\0\x06\x00"s}}), 20, 0},
      {"lotus 3", build(30, {{0, "\0\0\x1A\0\0\x10\x04\0"s}, {20, "\x01"}}), 20, 2},
      {"excel 2", build(10, {{0, "\x09\0\x04\0\x02\0\x10\0"s}}), 21, 0},
      {"excel 3", build(10, {{0, "\x09\x02\x06\0\0\0\x10\0"s}}), 21, 1},
      {"excel 4", build(10, {{0, "\x09\x04\x06\0\0\0\x10\0"s}}), 21, 2},
      {"framework", build(40, {{6, "\xED\xFB"}, {12, "\xC9"}, {24, "\x02"}}), 29, 0},
      {"rapidfile", build(10, {{0, "\x6D\xB3\x35\x88\x04"}}), 25, 0},
      {"wang", build(1152, {{1024, "\x86"}}), 26, 0},
      {"samna", build(10, {{0, "\x1AS\0\0\x03\0"s}}), 22, 0},
      {"volkswriter commands", "..PAGE\r\n..HEAD\r\n"s, 14, 0},
      {"volkswriter triples", repeat("ab\x14\r\n", 15), 14, 0},
      {"manuscript", build(10, {{0, "*R1"}}, ' '), 24, 0},
      {"dca fft", build(10, {{0, "\x2B\xD2\x04\x85\0\0\x2B\xD4"s}}), 32, 0},
      {"word mac 3", build(40, {{0, "\xFE\x34"}, {10, "\x01"}}), 54, 0},
      {"word mac 4", build(40, {{0, "\xFE\x37"}, {20, "\0\0\x01\0"s}}), 54, 1},
      {"word mac 5", build(200, {{0, "\xFE\x37"}, {20, "\0\0\x01\0"s}, {190, "\x01"}}), 54, 2},
      {"macwrite", build(20, {{0, "\0\x06\0\x02\0\x02\0\x02"s}, {14, "\xFF\xFC"}}), 51, 0},
      {"macwrite ii", build(150, {{0, "\0\x2E"s}, {135, "\x06\x12\x01"}, {140, "\x01"}}), 52, 0},
      {"interleaf", build(10, {{0, "<!oPs"}}, ' '), 35, 0},
      {"wordperfect mac 2", build(20, {{0, "\xFFWPC\0\0\0\0\x01\x2C\x02"s}}), 60, 0},
      {"com.format", build(10, {{0, "\x1B\x1D" "DID"}}), 3, 0},
      {"navy dif", repeat("\x1B[0$K", 3) + "\x1B[$H" + "  ", 18, 0},
      {"mass 11", build(500, {{0, "Z"}, {92, "\xC9"}, {296, "\xC9"}}), 31, 0},
      {"table header kind 0", build(65, {{2, "\x01\x01"}, {8, "\x22"}, {32, "\r"}}), 770, 0},
      {"table header kind 1", build(65, {{2, "\x01\x01"}, {8, "\x21"}, {32, "\r"}}), 770, 1},
      {"table header descriptors", [] {
         // The lambda is called on the spot so that the row can add two header patches to the
         // shared descriptors. Unlike the two rows before it, this header has no carriage return
         // at 32, so it must be recognised by the descriptors themselves.
         auto p = table_descriptors();
         p.push_back({2, "\x01\x01"});
         p.push_back({8, "\x82"});
         return build(128, p);
       }(), 770, 0},
      {"checksum 1", build(128, {{0, "\x05"}, {100, "\x03"}, {121, "\x02\0\x03"s}}), 703, 1},
      {"checksum 0", build(128, {{0, "\x05"}, {33, "\x02"}, {89, "\x01\0\x04"s}}), 703, 0},
      {"wordstar 5.5 file", build(128, {{0, "\x1D\x7D\0\0\x55"s}, {125, "\x7D\0\x1D"s}}), 4, 4},
      {"ventura 4", build(11, {{0, "# VE # 4.0"}}), 37, 0},
      {"ventura 5", build(11, {{0, "# VV # 5.0"}}), 37, 1},
      {"mif", build(10, {{0, "<MIFFile"}}, ' '), 42, 0},
      {"mdi", build(10, {{0, "\x8F mDi/"}}), 103, 0},
      {"escape 6.0 (no length test)", "\x1B  6.0"s, 102, 0},
      {"escape 7.0", "\x1B       7.0"s, 102, 1},
      {"symphony", build(10, {{0, "\0\0\x02\0\x20\x51"s}}), 801, 0},
      {"symphony 2", build(10, {{0, "\0\0\x02\0\x01\x10"s}}), 801, 1},
      {"placeable metafile", "\xD7\xCD\xC6\x9A"s, 610, 0},
      {"windows metafile", "\x01\0\x09\0\0\x03"s, 610, 1},
      // Navy DIF's -1 passes on through the detectors that keep the version.
      {"msg graphics", "\x1F\0\x12" "MSG Graphics File\0"s, 600, -1},
      {"tiff", "II*"s, 502, 0},
      {"gif", "GIF8"s, 512, 0},
      {"iges", "IGES "s, 607, 0},
      {"dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n   "s, 608, -1},
      {"writenow", "WriteNow"s, 62, 0},
      {"record pair", build(20, {{3, "\xFB\0\x01"s}, {11, "\xFA\0\x01"s}}, ' '), 34, 0},
      {"jfif", build(12, {{0, "\xFF\xD8\xFF\xE0\0\x10JFIF"s}}), 521, 0},
      {"jpeg markers", build(16, {{0, "\xFF\xD8\xFF\xE1"}, {6, "\xFF\xC4"}, {10, "\xFF\xDB\xFF\xD9"}}, ' '), 521, 0},
      {"riff cdr", build(12, {{0, "RIFF"}, {8, "CDR"}}), 520, 0},
      {"wl", build(12, {{0, "WL"}}, ' '), 520, 0},
      {"drawing 605", build(10, {{0, "\x01\xFF\x01\x04\x03\x06\0\x01"s}}), 605, -1},
      {"drawing 609", build(10, {{0, "\x01\xFF\x02"}, {7, "\x02"}}), 609, -1},
      {"hb", build(20, {{0, "HB\xD1\x07"}}), 45, 0},
      {"sm", build(10, {{0, "SM\x02\x01"}}), 614, -1},
      {"bmp", build(30, {{0, "BM"}, {28, "\x08"}}), 513, 0},
      {"pict at 10", build(530, {{10, "\x11\x01"}}), 602, 0},
      {"pict at 522", build(530, {{522, "\0\x11\x02\xFF\x0C\0"s}}), 602, 0},
      {"sun raster", build(36, {{0, "\x59\xA6\x6A\x95"}}), 522, 0},
      {"works", build(140, {{0, "\x01\xFE\x01"}}), 39, 0},
      {"pcx", build(21, {{0, "\x0A\x05\x01\x08"}}), 501, 0},
      {"dollar commands", "$(WY)$(SB)$(PGS)$(XY   "s, 36, 0},
      {"command brackets", repeat("\xAE" "abc\xAF ", 8) + "          ", 17, 1},
      {"command brackets signed", repeat("\xAE" "12DI\xAF ", 8) + "          ", 17, 2},
      {"command brackets md+", "\xAEMD+" + std::string(12, ' '), 17, 2},
      {"dot line", "x\n#.A.c.|.T..\n", 101, 0},
      {"cgm", build(200, {{0, cgm_elements()}}), 603, -1},
      {"wordperfect 4.2", build(200, {{0, repeat("\xC1" "ab\xC1", 10)}}, ' '), 6, 0},
      {"wordperfect 4.2 class 1",
       build(300, {{0, repeat("\xC1" "ab\xC1", 10)}, {40, "\xF1"}, {145, "\xF1"}}, ' '), 6, 1},
      {"wordstar dot commands", ".pa\n.lm\n.he\n.op\n.mt\n      ", 4, 2},
      {"wordstar records", repeat("\x1D\x03\0\x03\0\x1D "s, 4) + std::string(30, ' '), 4, 3},
      {"wordstar high bits", repeat("a\xE5 ", 100) + "      ", 4, 2},
      {"wordperfect mac 1.0", repeat("\xC1" "ab\xC1", 10) + "      ", 59, 0},
      {"backslash keywords", "\\TEXT \\COPY \\CPI \\LM \\RM      ", 27, 0},
      {"backslash command character", "\\CMD|x |TEXT |COPY |CPI |LM |RM      ", 27, 0},
      {"plain text", "hello\r\nworld\r\n", 1, 0},
      {"ebcdic", std::string(20, '@') + std::string(10, '\x81'), 2, 0},
  };
}

TEST(DetectDocumentFormat, EveryAnsweringRow) {
  for (const Case& c : answering_rows()) {
    // Each row is judged by itself with EXPECT, so one run lists all the rows that a change to the
    // chain has broken, by name.
    Detection d = detect(c.buffer);
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.version, c.version) << c.name;
  }
}

TEST(DetectDocumentFormat, OrderLengthsAndNoAnswers) {
  // Several buffers here fall just short of a row that answers: 1151 bytes against 1152, 659
  // against 660, 1536 against 1537. A buffer its own detector turns down still goes on along the
  // chain, so the result may be another code instead of 0: the 8-byte RTF start ends up as plain
  // text, code 1. Where nothing answers, code and version are both 0.
  const Case cases[] = {
      // A GIF is kept from the plain text test at the chain's end.
      {"gif before text", "GIF89a\r\nline\r\nline\r\n", 512, 0},
      {"4096 text lines", repeat("some text\r\n", 400).substr(0, 4096), 1, 0},
      // Length tests that read one byte further see the NUL after the buffer.
      {"officewriter needs byte 1536",
       build(1536, {{0, "5.0"}, {512, "\xB3"}, {1024, "\xB3"}}), 0, 0},
      {"wang needs 1152", build(1151, {{1024, "\x86"}}), 0, 0},
      {"pfs needs 660", build(659, {{8, "\x0CGERBILDOC3 "}}), 0, 0},
      {"rtf needs 10", "{\\rtf1\r\n"s, 1, 0},
      {"empty", "", 0, 0},
      {"one byte", "a", 0, 0},
      {"short text", "ab\ncd", 1, 0},
      {"zeros", std::string(4096, '\0'), 0, 0},
      {"checksum with n = 0 has no answer", build(128, {{0, "\x05"}}), 0, 0},
      // WP 4.x is withdrawn for PCX-like starts.
      // Withdrawn from WordPerfect 4.x, the codes still make Macintosh 1.0 records.
      {"wp 4.2 withdrawn at 00 00 01 00",
       build(200, {{0, "\0\0\x01\0"s}, {4, repeat("\xC1" "ab\xC1", 10)}}, ' '), 59, 0},
      // A class-9 code marks the buffer as not WordPerfect 4.x.
      {"wp 4.2 code closed wrong", build(200, {{0, "\xC0" "abcd!" + repeat("\xC1" "ab\xC1", 10)}}, ' '), 0, 0},
      {"dollar commands end at cr, then text", "$(WY)\r$(SB)$(PGS)$(XY   "s, 1, 0},
      {"dot line ended by a control byte, then text", "x\n#.A.c.|.T..\n\x01", 1, 0},
      {"brackets after 11 nuls", std::string(11, '\0') + repeat("\xAE" "abc\xAF ", 8) + "          ", 0, 0},
  };
  for (const Case& c : cases) {
    Detection d = detect(c.buffer);
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.version, c.version) << c.name;
  }
}

TEST(DetectDocumentFormat, LengthIsClampedAndNullVersionAllowed) {
  std::string text = repeat("line\r\n", 1000);  // 6000 bytes: only the first 4096 count
  // Starting from 5 shows that the call itself stores the 0 expected below.
  int version = 5;
  EXPECT_EQ(detect_document_format(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), &version), 1);
  EXPECT_EQ(version, 0);
  // The same text answers 1 with its real length, so the 0 here comes from the negative length,
  // which counts as an empty buffer. The null pointer shows that a caller may do without the
  // version.
  EXPECT_EQ(detect_document_format(reinterpret_cast<const uint8_t*>(text.data()), -3, nullptr), 0);
}

// Random buffers and mutations of the answering rows, of exact size so the
// sanitizer build sees any read past them.
TEST(DetectDocumentFormat, RandomAndMutatedBuffersStayInside) {
  // The fixed seed, used with plain remainders instead of library distributions, gives the same
  // buffers on every run, so a failure can be repeated. Adding or moving rows in the table changes
  // the sequence.
  std::mt19937 rng(22);
  std::vector<Case> rows = answering_rows();
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> b;
    // Odd rounds change a known buffer and even rounds make one from nothing.
    if (round % 2) {
      // Rounds 1, 3 and 5 take rows 0, 1 and 2, and so on around the table, so each row is used as
      // a seed many times in the 10000 odd rounds.
      const std::string& seed = rows[size_t(round / 2) % rows.size()].buffer;
      b.assign(seed.begin(), seed.end());
      // Overwrites one to eight bytes, fewer if a position is drawn twice. The test for an empty
      // buffer keeps the remainder from dividing by zero.
      for (int k = int(rng() % 8); k >= 0 && !b.empty(); --k) b[rng() % b.size()] = uint8_t(rng());
      // One time in four the buffer is cut to a length from 0 to its full size, which puts its end
      // in the middle of a structure the detectors may be following.
      if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
    } else {
      // Half of these buffers have 0 to 63 bytes, where length tests matter most, and the others
      // up to 4096. About a third of the bytes are then forced into C0 to FF and the rest may be
      // anything.
      b.resize(rng() % 2 ? rng() % 64 : rng() % 4097);
      // Bytes drawn from the codes the walks react to, so they walk far.
      for (uint8_t& x : b) x = uint8_t(rng() % 3 ? rng() : 0xC0 + rng() % 64);
    }
    // The copy is needed because a vector may own more memory than its size, and a read into that
    // spare room could go unnoticed. An empty buffer still gets one byte of storage, but the
    // length passed is 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() ? b.size() : 1]);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
    int version = 0;
    int code = detect_document_format(exact.get(), int(b.size()), &version);
    // The right code for a random buffer is not known, so the one result checked is that no answer
    // comes with version 0. A detector that sets a version and then gives up must not let it
    // through, such as the -1 some rows expect.
    if (code == 0) {
      ASSERT_EQ(version, 0);
    }
  }
}

// path is relative to the corpus directory. The version is not part of the row, so these files
// check the code alone.
struct CorpusFile {
  const char* path;
  int code;
};

TEST(DetectDocumentFormat, CorpusDocuments) {
  const std::filesystem::path corpus = VXR_CORPUS_DIR;
  // Without the corpus directory the test is skipped, so a build without it can still pass. Once
  // the directory exists, a listed file that is missing counts as a failure, but the loop goes on
  // to the others.
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const CorpusFile files[] = {
      {"wp5/testWordPerfect_51_52.doc", 7},
      {"wp5/tika_testWordPerfect_5_0.wp", 7},
      {"wp6/lo_WP6.wpd", 48},
      {"wp6/tika_testWordPerfect.wpd", 48},
      {"write/testWindowsWrite.wri", 43},
      {"worddos/tika_testMSWriteFile.wri", 5},  // a style sheet at 30: Word,
      {"worddos/lo_Word_5.0_DOS.doc", 5},
      {"rtf/testRTF.rtf", 19},
      {"gif/giflib_porsche.gif", 512},
      {"works-wps/lo_Works_2.00A_DOS.wps", 39},
      {"winword/NEWSSLID.DOC", 44},
      {"wordmac/lo_MicrosoftWord_5.0", 54},
      {"lotus/lo_Lotus.wk1", 20},
      {"tiff/hopper.tif", 502},
      {"bmp/pal8.bmp", 513},
      {"pcx/kif_bw.pcx", 501},
      {"wpg/lo_WPG1.wpg", 606},
  };
  for (const CorpusFile& f : files) {
    // Binary mode matters on Windows, where text mode would turn CR LF into LF and could end the
    // file at a 1A byte.
    std::ifstream in(corpus / f.path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "missing " << f.path;
      continue;
    }
    std::string head(4096, '\0');
    in.read(head.data(), 4096);
    // A file shorter than 4096 bytes leaves NULs at the end of head. Cutting to the count really
    // read keeps them from being taken as file data and gives the detectors the true length: a
    // 300-byte file is passed as 300.
    head.resize(size_t(in.gcount()));
    EXPECT_EQ(detect(head).code, f.code) << f.path;
  }
}

// The result says equal or not equal and gives no order: FF against 01 yields -1 just as c against
// d does, so it cannot be used for sorting. A length of 0 compares nothing and counts as equal.
TEST(CompareBytes, EqualUnequalAndEmpty) {
  using vxr::viewer::compare_bytes;
  EXPECT_EQ(compare_bytes("abc", "abd", 2), 0);
  EXPECT_EQ(compare_bytes("abc", "abd", 3), -1);
  EXPECT_EQ(compare_bytes("x", "y", 0), 0);
  EXPECT_EQ(compare_bytes("\xFF", "\x01", 1), -1);
}

// Runs at the start and end shrink to one blank as well and are not trimmed away.
TEST(CollapseBlanks, RunsBecomeOneBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"a  b   c", "a b c"}, {"   lead", " lead"}, {"tail  ", "tail "}, {"", ""}, {"none", "none"}};
  for (auto [in, out] : cases) {
    // collapse_blanks changes the text where it stands, so each case needs a writable copy. The
    // longest input has 8 characters and its NUL; a new case must stay below 32, as strcpy does
    // not check.
    char text[32];
    std::strcpy(text, in);
    vxr::viewer::collapse_blanks(text);
    EXPECT_STREQ(text, out) << in;
  }
}

}  // namespace
