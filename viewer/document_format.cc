// The detector chain. Every detector reads through Bytes, which answers 0
// past the buffer's end (the NUL that follows a window), and walks with int
// positions that always advance, so no crafted buffer reads out of bounds
// or loops.
#include "viewer/document_format.h"

#include "viewer/bounded_bytes.h"

#include <cstring>
#include <initializer_list>

namespace vxr::viewer {

namespace {

struct Answer {
  int code;
  int version;
};

// A detector returns its code (0: no answer) and may set the version; the
// version runs on from detector to detector as the chain passes it.
using Detector = int (*)(const Bytes& b, int& version);

constexpr int CR = 0x0D, LF = 0x0A, ESC = 0x1B;

// ---- The fixed tables ------------------------------------------------------

struct Wp4Code {
  // The distance runs from the opening byte to the closing one, so a whole code takes distance + 1
  // bytes. Class 1 raises the version and class 9 speaks against the format.
  uint8_t code, closing, distance, klass;
};
// The longest distance, 148, sets where the walk in d64_wordperfect4 must stop; a longer row would
// need that limit changed too.
constexpr Wp4Code WP4_CODES[] = {
    {0xD1, 0xFF, 4, 0},   {0xC0, 0xC0, 5, 0},  {0xC9, 0xC9, 41, 0}, {0xF1, 0xF1, 105, 1},
    {0xDD, 0xDD, 23, 0},  {0xF3, 0xF3, 99, 1}, {0xE5, 0xE5, 22, 0}, {0xEE, 0xEE, 43, 1},
    {0xE6, 0xE6, 10, 0},  {0xEF, 0xEF, 17, 1}, {0xF2, 0x00, 4, 1},  {0xE3, 0xE3, 148, 0},
    {0xC1, 0xC1, 3, 0},   {0xC7, 0xC7, 5, 0},  {0xC3, 0xC3, 4, 0},  {0xCB, 0xCB, 5, 0},
    {0xCC, 0xCC, 3, 0},   {0xD0, 0xD0, 5, 0},  {0xCE, 0xCE, 3, 0},  {0xD2, 0xFF, 3, 9},
    {0xD3, 0xD3, 3, 9},   {0xCD, 0xCD, 2, 9},  {0xCE, 0xCE, 3, 9},
};

// Record lengths of WordPerfect Macintosh 1.0 codes C0h-FFh: 0 closed by the
// same byte, -1 length in the record, else the whole record's length.
constexpr int16_t WPMAC_LENGTHS[64] = {
    10, 4,  4,  7,  7,  10, 4,  6,  8,  -1, 4,  6,   6,  3,  6,  3,    // C0-CF
    6,  -1, 0,  4,  4,  4,  6,  0,  0,  4,  4,  4,   0,  24, 6,  -1,   // D0-DF
    4,  3,  -1, 150, 7, 23, 11, 3,  3,  8,  0,  32,  5,  0,  44, 18,   // E0-EF
    6,  106, 0, 196, 4, -1, 0,  4,  4,  8,  -1, 4,   0,  0,  -1, 0,    // F0-FF
};

// Two letters and the NUL; the version is the lowest one the command implies.
struct DotCommand {
  char text[3];
  int version;
};
// Kept in lower case because d65_wordstar_text lowers the buffer's letters before comparing.
constexpr DotCommand WORDSTAR_DOTS[] = {
    {"pa", 0}, {"he", 0}, {"h1", 2}, {"fo", 0}, {"f1", 2}, {"op", 0}, {"hm", 0}, {"mt", 0},
    {"rr", 2}, {"rm", 2}, {"lm", 2}, {"mt", 0}, {"pf", 0}, {"cw", 0}, {"tb", 0},
};

constexpr const char* BACKSLASH_KEYWORDS[] = {"SETUP", "TEXT", "COPY", "CPI",   "CTR", "LEFT", "NOTE",
                                              "HEAD",  "FOOT", "TAB",  "RIGHT", "LM",  "RM"};

// The text is what follows ESC and "[", and the length says how many of its characters count.
struct EscapeRow {
  char text[4];
  int length;
};
constexpr EscapeRow ESCAPE_ROWS[] = {
    {"0$K", 3},       {"1$K", 3},       {"\xFF\x24\x40", 3}, {"\xFF$A", 3}, {"\xFF N", 3},
    {"0$\\", 3},      {"1$\\", 3},      {"2$\\", 3},         {"0$]", 3},    {"1$]", 3},
    {"0$^", 3},       {"1$^", 3},       {"6 F", 3},          {"0 F", 3},    {"1$F", 3},
    {"0$F", 3},       {"0$O", 3},       {"1$O", 3},          {"$H", 2},     {"$I", 2},
};

// The 11-byte markers, each with the version it stands for.
struct Marker {
  // The bytes may hold a NUL, so they are compared over MARKER_LENGTH and never measured with
  // strlen.
  const char* bytes;
  int version;
};
constexpr Marker GERBIL_MARKERS[] = {
    {"\x0CGERBILDOC ", 0}, {"\x0CGERBILDOC2", 0}, {"\x0CGERBILDOC3", 0}, {"\x0CGERBILDOC4", 0}};
// The literals are split after \x04 because a hex escape goes on as long as hex digits follow and
// would swallow the "1" or "2".
constexpr Marker WRD_MARKERS[] = {
    {"\x06WRD PC\x00\x04" "1.", 0}, {"\x06WRD PC\x00\x04" "2.", 0}, {"\x06TYPE 2\x00\x04" "2.", 0},
    {"\x06TYPE 3\x00\x04" "2.", 1}, {"\x06TYPE 4\x00\x04" "2.", 4}};
constexpr char IBM_MARKER[] = "\x06IBM   \x00\x04" "1.";
constexpr int MARKER_LENGTH = 11;

// The count is passed because the rows arrive as a bare pointer; the result points into the
// caller's table.
const Marker* find_marker(const Bytes& b, int at, const Marker* rows, int count) {
  for (int i = 0; i < count; ++i)
    if (b.is(at, rows[i].bytes, MARKER_LENGTH)) return &rows[i];
  return nullptr;
}

// ---- Detectors #1 - #68 --------------------------------------------------

int d01_dca(const Bytes& b, int& v) {
  if (b.length < 10) return 0;
  // The lengths are given because the patterns contain NULs. In "return v = 0, 15" the comma sets
  // the version first and then returns 15; the detectors below use the same form.
  if (b.is(0, "\x00\x05\xE1\x03\x00", 5) && b.is(7, "\xE2\x05", 2)) return v = 0, 15;
  if (b.is(0, "\x80\x00\x00\x09\x20", 5)) return v = 2, 15;
  return 0;
}

// The walk over a WordPerfect 5 prefix for the marked codes DE 31/34/48/62.
bool wp5_prefix_has_marked_code(const Bytes& b) {
  // Bytes 4 to 7 are a little-endian offset. With the upper half zero and byte 5 below 80h it lies
  // between 0 and 32767.
  if (b[6] != 0 || b[7] != 0 || b[5] >= 0x80) return false;
  int pos = b.word(4);
  while (pos + 20 < b.length) {
    int c = b[pos];
    // C0h to C7h have fixed lengths and are skipped whole, so their contents are not taken for
    // codes. The continue statements go on with the while loop, not the switch.
    switch (c) {
      case 0xC0: case 0xC3: case 0xC4: pos += 4; continue;
      case 0xC1: pos += 10; continue;
      case 0xC2: pos += 12; continue;
      case 0xC5: pos += 6; continue;
      case 0xC6: pos += 7; continue;
      case 0xC7: pos += 8; continue;
      default: break;
    }
    // From D0h on a code carries its own length, which counts from its fifth byte: D0 01 05 00
    // moves on by 9. Even a length of 0 advances by 4.
    if (c >= 0xD0) {
      int next = b[pos + 1];
      if (c == 0xDE && (next == 0x31 || next == 0x34 || next == 0x48 || next == 0x62)) return true;
      pos += 4 + b.word(pos + 2);
    } else {
      pos += 1;
    }
  }
  return false;
}

// Byte 9 tells the kinds that share this signature apart; 2Ch is left for d30_wordperfect_mac2.
int d02_wordperfect(const Bytes& b, int& v) {
  if (b.length < 16 || !b.is(0, "\xFFWPC", 4) || b[8] != 1) return 0;
  if (b[9] == 22) return v = 0, 606;
  if (b[9] != 10) return 0;
  // Major version 2 is WordPerfect 6.0 and 6.1, whatever the minor.
  if (b[10] == 2) return v = 0, 48;
  // The walk comes before the plain version test because such a file also has 0 or 1 in byte 11
  // and would otherwise answer 7.
  if (wp5_prefix_has_marked_code(b)) return v = b[11] != 0 ? 1 : 0, 707;
  if (b[11] == 0 || b[11] == 1) return v = b[11], 7;
  return 0;
}

int d03_multimate(const Bytes& b, int& v) {
  if (b.length <= 1027) return 0;
  // Each of the first eight bytes must be 0 or lie between 20h and 7Fh.
  for (int i = 0; i < 8; ++i)
    if (b[i] != 0 && (b[i] < 0x20 || b[i] > 0x7F)) return 0;
  if (b[507] > 1) return 0;
  // With exactly 1028 bytes the one at 1028 reads as 0, leaving byte 510 to decide.
  if (!(b[1028] == 0xB1 || b[1028] == 0xB3 || b[510] == 1)) return 0;
  if (!(b.is(10, "  ", 2) || b.is(10, "\0\0", 2))) return 0;
  v = b[420] != 7 ? 1 : b[511] > 2 ? 3 : 2;
  return 10;
}

// Two formats share this signature: 43 when the word at 96 is filled or the header looks like the
// special case below, and 5 for the rest.
int d04_word_or_write(const Bytes& b, int& v) {
  if (b.length < 128 || (b[0] != 0x31 && b[0] != 0x32) || !b.is(1, "\xBE\x00\x00\x00\xAB", 5)) return 0;
  if (b[96] != 0 || b[97] != 0) return v = 0, 43;
  // A Write header may leave 96-97 clear: all of 30-105 zero and a page
  // count at 106 is Write too (the Write reader takes such headers).
  bool middle_clear = true;
  for (int i = 30; i <= 105 && middle_clear; ++i) middle_clear = b[i] == 0;
  if (middle_clear && b.word(106) != 0) return v = 0, 43;
  // A zero word at 106 or 28 gives version 0. Otherwise version 1 needs the words at 116 and 118
  // both zero, and anything there makes it 2.
  if (b.word(106) == 0 || b.word(28) == 0) v = 0;
  else v = b.word(116) == 0 && b.word(118) == 0 ? 1 : 2;
  return 5;
}

int d05_officewriter(const Bytes& b, int& v) {
  if (b.length < 1536 || b[512] != 0xB3 || b[1024] != 0xB3 || b[1536] != 0xB3) return 0;
  if (b.is(0, "4.0")) return v = 0, 16;
  if (b.is(0, "5.0")) return v = 1, 16;
  if (b.is(0, "6.0")) return v = 2, 16;
  return 0;
}

int d06_qa(const Bytes& b, int& v) {
  if (b.length < 40 || !b.is(0, "TB") || (b[2] != 'W' && b[2] != 'T') || (b[3] != 'P' && b[3] != 'X') ||
      b[4] != 0 || b[26] != 0x1A)
    return 0;
  v = b[35] == 4 ? 1 : 0;
  return 23;
}

int d07_enable(const Bytes& b, int& v) {
  if (b.length < 10 || (b[0] & 0x81) == 0 || !b.is(1, "\xCD\xAB", 2) || b[5] < 16 || b[5] > 48) return 0;
  return v = 0, 28;
}

int d08_pfs(const Bytes& b, int& v) {
  if (b.length < 660) return 0;
  if (find_marker(b, 8, GERBIL_MARKERS, 4)) {
    // Byte 18 is the marker's last character: '3' is 33h and gives 5, '4' gives 6. The other two
    // markers take their version from byte 502.
    if (b[18] == '3' || b[18] == '4') v = b[18] - 0x2E;
    else v = b[502] > 2 ? 3 : 2;
    return 8;
  }
  if (const Marker* m = find_marker(b, 640, WRD_MARKERS, 5)) return v = m->version, 8;
  return 0;
}

int d09_pfs_database(const Bytes& b, int& v) {
  if (b.length < 660 || b[8] != 0x0C || !b.is(9, "GERBILDB")) return 0;
  return v = 0, 708;
}

int d10_wordstar2000(const Bytes& b, int& v) {
  if (b.length < 10 || !b.is(2, "WS2000")) return 0;
  return v = 0, 9;
}

int d11_dec_dx(const Bytes& b, int& v) {
  if (b.length < 20) return 0;
  for (int i : {2, 4, 6, 8, 9, 10})
    if (b[i] != '_') return 0;
  if (b[3] != ' ' || b[5] != ' ') return 0;
  return v = 0, 30;
}

int d12_ibm_assistant(const Bytes& b, int& v) {
  if (b.length < 700 || !b.is(640, IBM_MARKER, MARKER_LENGTH)) return 0;
  return v = 0, 13;
}

int d13_rtf(const Bytes& b, int& v) {
  // is_nocase raises the buffer's letters, not the pattern's, so the pattern must be written in
  // capitals.
  if (b.length < 10 || !b.is(0, "{\\") || !b.is_nocase(2, "RTF")) return 0;
  v = b[5] == '0' ? 0 : 1;
  return 19;
}

int d14_word_windows(const Bytes& b, int& v) {
  if (b.length < 30 || b[1] != 0xA5 || b[24] != 0x80 || b[25] != 1 || b[26] != 0 || b[27] != 0) return 0;
  if (b[0] == 0x9B) return v = 0, 44;
  if (b[0] == 0xDB) return v = 1, 44;
  return 0;
}

int d15_ami_pro(const Bytes& b, int& v) {
  if (b.length < 15) return 0;
  if (b.is(0, "[ver]\r\n\t4\r\n") || b.is(0, "[ver]\r\r\n\t4\r\r\n")) return v = 0, 33;
  return 0;
}

int d16_lotus_worksheet(const Bytes& b, int& v) {
  if (b.length < 30) return 0;
  if (b.is(0, "\0\0\x02\0", 4) && b[4] >= 4 && b[4] <= 11) {
    // Otherwise the version stays at its initial 0, since no detector before this one changes it
    // without answering.
    if (b[5] == 4) v = 1;
    return 20;
  }
  if (b.is(0, "\0\0\x1A\0\0\x10\x04\0", 8) && b[20] == 1) return v = 2, 20;
  return 0;
}

int d17_excel(const Bytes& b, int& v) {
  if (b.length < 10) return 0;
  if (b.is(0, "\x09\0\x04\0", 4) && b[4] > 1 && b.is(5, "\0\x10\0", 3)) return v = 0, 21;
  // Byte 4 is left unchecked here. Byte 1 gives the version: 2 becomes 1 and 4 becomes 2.
  if (b[0] == 9 && (b[1] == 2 || b[1] == 4) && (b[2] == 6 || b[2] == 4) && b[3] == 0 && b[5] == 0 &&
      b[7] == 0 && b[6] == 0x10)
    return v = b[1] == 2 ? 1 : 2, 21;
  return 0;
}

int d18_framework(const Bytes& b, int& v) {
  if (b.length < 40 || !b.is(6, "\xED\xFB", 2) || b.word(12) <= 200 || b.word(24) <= 1) return 0;
  return v = 0, 29;
}

int d19_rapidfile(const Bytes& b, int& v) {
  if (b.length < 10) return 0;
  if (b.is(0, "\x6D\xB3\x35\x88\x04", 5) || b.is(0, "\x05\xA2\x64\xB0\x04", 5)) return v = 0, 25;
  return 0;
}

int d20_wang(const Bytes& b, int& v) {
  if (b.length < 1152 || b[1024] != 0x86) return 0;
  bool clear = true;
  for (int i = 0; i < 128 && clear; ++i) clear = b[i] == 0;
  int ff = 0;
  for (int i = 0; i < 1024; ++i) ff += b[i] == 0xFF;
  // Either the first 128 bytes are all zero or the first 1024 hold at least 100 bytes of FFh; one
  // of the two is enough.
  if (!clear && ff < 100) return 0;
  return v = 0, 26;
}

int d21_samna(const Bytes& b, int& v) {
  if (b.length < 10 || b[0] != 0x1A || b[1] != 'S' || (b[4] != 3 && b[4] != 0x10) || b[5] != 0) return 0;
  return v = 0, 22;
}

int d22_volkswriter(const Bytes& b, int& v) {
  int hits = 0, triples = 0;
  for (int i = 0; i < b.length; ++i) {
    if (b[i] == 0x14 && b[i + 1] == CR && b[i + 2] == LF && i + 2 < b.length) ++triples;
    if (b[i] != '.') continue;
    // The pattern begins with both dots, so a command counts once, at its first dot.
    if (b.is(i, "..PAGE") || b.is(i, "..HEAD") || b.is(i, "..FOOT")) {
      ++hits;
    } else if (b.is(i, "..LAYOUT")) {
      ++hits;
      if (hits >= 2) break;
    }
  }
  // Two commands, or fifteen runs of 14h CR LF, decide.
  if (hits >= 2 || triples >= 15) return v = 0, 14;
  return 0;
}

int d23_manuscript(const Bytes& b, int& v) {
  if (b.length < 10) return 0;
  if (b.is(0, "*R1") || b.is(0, "*R2\r\n")) return v = 0, 24;
  return 0;
}

int d24_dca_fft(const Bytes& b, int& v) {
  if (b.length < 10 || !b.is(0, "\x2B\xD2\x04\x85", 4) || b[6] != 0x2B) return 0;
  if (b[7] != 0xD1 && b[7] != 0xD2 && b[7] != 0xD4) return 0;
  return v = 0, 32;
}

int d25_word_mac(const Bytes& b, int& v) {
  if (b.length < 40) return 0;
  if (b.is(0, "\xFE\x34", 2) && b[9] == 0 && b[10] <= 1) return v = 0, 54;
  if (b.is(0, "\xFE\x37", 2) && b.is(20, "\0\0\x01\0", 4)) {
    // The four bytes are looked at only when the buffer reaches past them; any one of them filled
    // means version 2.
    v = b.length > 192 && (b[188] | b[189] | b[190] | b[191]) != 0 ? 2 : 1;
    return 54;
  }
  return 0;
}

int d26_macwrite(const Bytes& b, int& v) {
  if (b.length < 20 || !b.is(0, "\0\x06", 2)) return 0;
  // The words are read as signed, so 8000h and above are negative and fail along with 0 and 1.
  for (int at : {2, 4, 6})
    if (int16_t(b.be_word(at)) < 2) return 0;
  if (b.be_word(4) >= 0x2020 || b.be_word(6) >= 0x2020) return 0;
  // Read as signed, this lets -4 to 2 through: FFFCh is -4.
  if (b.be_word(14) > 2 && b.be_word(14) <= 0xFFFB) return 0;
  return v = 0, 51;
}

int d27_macwrite2(const Bytes& b, int& v) {
  if (b.length < 150 || !b.is(0, "\0\x2E", 2) || b[135] != 6 || b[136] != 0x12 || b[137] > 1 ||
      b[140] != 1)
    return 0;
  return v = 0, 52;
}

// Never answers; it holds place 28 so that the numbers of the later detectors match their places
// in CHAIN.
int d28_empty(const Bytes&, int&) { return 0; }

int d29_interleaf(const Bytes& b, int& v) {
  if (b.length < 10 || !b.is(0, "<!") || !b.is_nocase(2, "OPS")) return 0;
  return v = 0, 35;
}

// Byte 9 must be 2Ch, which d02_wordperfect turns down, so these files get this far.
int d30_wordperfect_mac2(const Bytes& b, int& v) {
  if (b.length < 20 || !b.is(0, "\xFFWPC", 4) || b[8] != 1 || b[9] != 0x2C || b[10] != 2) return 0;
  return v = 0, 60;
}

int d31_com_format(const Bytes& b, int& v) {
  // The literal is split because D is a hex digit and would join the escape before it.
  if (b.length < 10 || !b.is(0, "\x1B\x1D" "DID")) return 0;
  return v = 0, 3;
}

int d32_navy_dif(const Bytes& b, int& v) {
  v = -1;  // left so when it does not answer: later "unchanged" versions pass it on
  int hits = 0;
  for (int i = 0; i < b.length - 3; ++i) {
    if (b[i] != ESC || b[i + 1] != '[') continue;
    for (const EscapeRow& row : ESCAPE_ROWS) {
      if (b.is(i + 2, row.text, row.length)) {
        // The fourth known sequence answers. The break leaves the row scan, so one sequence counts
        // once.
        if (++hits == 4) return v = 0, 18;
        break;
      }
    }
  }
  return 0;
}

int d33_mass11(const Bytes& b, int& v) {
  if (b.length < 500 || !b.is(0, "Z\0", 2) || !b.is(92, "\xC9\0", 2) || !b.is(296, "\xC9\0", 2)) return 0;
  return v = 0, 31;
}

int d34_table_header(const Bytes& b, int& v) {
  if (b.length < 65 || b[2] > 12 || b[3] > 31) return 0;
  int h = b.word(8);
  if (h < 32) return 0;
  int kind;
  // The header is a 32-byte block, 32 bytes for each field and an ending of two bytes or one. With
  // two fields, 98 gives kind 0 and 97 gives kind 1, and both expect their CR at 96.
  if ((h - 34) % 32 == 0) kind = 0;
  else if ((h - 33) % 32 == 0) kind = 1;
  else return 0;
  if (h < b.length && ((kind == 0 && b[h - 2] == CR) || (kind == 1 && b[h - 1] == CR))) return v = kind, 770;
  if (b.length < 128) return 0;
  // Without the CR, the first three field blocks must all look right: a name of up to 11
  // characters above the blank, then a known type letter.
  for (int at = 32; at <= 96; at += 32) {
    if (at + 13 > b.length || b[at] == 0) return 0;
    for (int k = 0; k < 11 && b[at + k] != 0; ++k)
      if (b[at + k] <= 0x20) return 0;
    int type = b[at + 11];
    // Zero is ruled out first because strchr also finds the NUL that ends its string.
    if (type == 0 || !std::strchr("CDFGLMN", type)) return 0;
  }
  v = h < b.length && b[h - 2] == 0 ? 1 : 0;
  return 770;
}

int d35_checksum(const Bytes& b, int& v) {
  if (b.length < 128) return 0;
  int w = b.word(0);
  if (w < 1 || w > 4000) return 0;
  // The first layout keeps its count in byte 100 and adds n - 1 bytes, every second one from 121.
  // With n = 3 that is bytes 121 and 123, and the word at 0 must equal their sum or byte 121
  // alone.
  int n = b[100];
  if (n > 1 && b.length >= 121 + 2 * n) {
    int sum = 0, all_but_last = 0;
    for (int k = 0; k < n - 1; ++k) {
      if (k == n - 2) all_but_last = sum;
      sum += b[121 + 2 * k];
    }
    if (sum == w || (n > 2 && all_but_last == w)) return v = 1, 703;
  }
  // The second layout counts in byte 33 and adds every second byte from 89. A count of 0 sums to 0
  // and cannot match, since w is at least 1.
  int m = b[33];
  if (b.length >= 89 + 2 * m) {
    int sum = 0;
    for (int k = 0; k < m; ++k) sum += b[89 + 2 * k];
    if (sum == w) return v = 0, 703;
  }
  return 0;
}

int d36_wordstar_file(const Bytes& b, int& v) {
  // The first record carries its length, 7Dh, at both ends: after the opening 1Dh and again at
  // 125, before the closing 1Dh at 127.
  if (b.length < 128 || !b.is(0, "\x1D\x7D\0\0", 4) || !b.is(125, "\x7D\0\x1D", 3)) return 0;
  switch (b[4]) {
    case 0x50: v = 3; return 4;
    case 0x55: v = 4; return 4;
    case 0x60: v = 5; return 4;
    case 0x70: v = 6; return 4;
    default: return 0;
  }
}

int d37_ventura(const Bytes& b, int& v) {
  if (b.length < 11) return 0;
  if (b.is(0, "# VE # 4.0")) return v = 0, 37;
  if (b.is(0, "# VV # 5.0")) return v = 1, 37;
  if (b.is(0, "\x55\xCE\x49\xD0\x4C\xC5\x58\x06\x63\x23", 10)) return v = 2, 37;
  return 0;
}

int d38_mif(const Bytes& b, int& v) {
  if (b.length < 10 || !b.is(1, "MIFFile")) return 0;
  return v = 0, 42;
}

int d39_mdi(const Bytes& b, int& v) {
  if (b.length < 10 || b[0] != 0x8F || !b.is_nocase(2, "MDI") || b[5] != '/') return 0;
  return v = 0, 103;
}

int d40_escape_version(const Bytes& b, int& v) {
  if (b[0] != ESC) return 0;
  if (b.is(3, "6.0")) return v = 0, 102;
  if (b.is(8, "7.0")) return v = 1, 102;
  return 0;
}

// Opens with the same four bytes as d16_lotus_worksheet, which passes these files on because 20h
// and 01h lie outside its range of 4 to 11 for byte 4.
int d41_symphony(const Bytes& b, int& v) {
  if (b.length < 10 || !b.is(0, "\0\0\x02\0", 4)) return 0;
  if (b.is(4, "\x20\x51", 2)) return v = 0, 801;
  if (b.is(4, "\x01\x10", 2)) return v = 1, 801;
  return 0;
}

int d42_metafile_headers(const Bytes& b, int& v) {
  if (b.length >= 4 && b.is(0, "\xD7\xCD\xC6\x9A", 4)) return v = 0, 610;
  if (b.length >= 6 && b.is(0, "\x01\0\x09\0\0\x03", 6)) return v = 1, 610;
  return 0;
}

// The version is not touched, so it is the -1 that d32_navy_dif left. The 21 bytes include the
// closing NUL.
int d43_msg_graphics(const Bytes& b, int&) {
  return b.length >= 21 && b.is(0, "\x1F\0\x12" "MSG Graphics File\0", 21) ? 600 : 0;
}

int d44_tiff(const Bytes& b, int& v) {
  if (b.length < 3 || !(b.is(0, "II") || b.is(0, "MM"))) return 0;
  return v = 0, 502;
}

int d45_gif(const Bytes& b, int& v) {
  if (b.length < 4 || !b.is(0, "GIF")) return 0;
  return v = 0, 512;
}

int d46_iges(const Bytes& b, int& v) {
  if (b.length < 5 || !b.is(0, "IGES")) return 0;
  return v = 0, 607;
}

int d47_dxf(const Bytes& b, int&) {
  return b.length >= 30 && b.is(0, "  0\r\nSECTION\r\n  2\r\nHEADER\r\n") ? 608 : 0;
}

int d48_writenow(const Bytes& b, int& v) {
  if (!b.is(0, "WriteNow")) return 0;
  return v = 0, 62;
}

int d49_records(const Bytes& b, int& v) {
  for (int i = 0; i < b.length - 10; ++i) {
    // The two marks start 8 bytes apart, with five bytes of any value between them.
    if (b[i] != 0xFB || b[i + 1] != 0 || b[i + 2] != 1) continue;
    if (b[i + 8] == 0xFA && b[i + 9] == 0 && b[i + 10] == 1) return v = 0, 34;
    i += 2;  // past the partial match
  }
  return 0;
}

int d50_jpeg(const Bytes& b, int& v) {
  if (b.length < 12 || !b.is(0, "\xFF\xD8\xFF", 3)) return 0;
  if (b[3] == 0xE0) {
    if (b.is(6, "JFIF\0", 5)) return v = 0, 521;
    return 0;
  }
  // Without the JFIF header the FFh bytes are judged instead. JPEG data follows FFh with 0 for a
  // literal byte or with a marker code, so 01h to BFh rejects the file. FF 00 counts as well, and
  // more than three are needed.
  int markers = 0;
  for (int i = 2; i < b.length; ++i) {
    if (b[i] != 0xFF) continue;
    int next = b[i + 1];
    if (next != 0 && next < 0xC0) return 0;
    ++markers;
  }
  if (markers > 3) return v = 0, 521;
  return 0;
}

int d51_riff(const Bytes& b, int& v) {
  if (b.length < 12) return 0;
  if ((b.is(0, "RIFF") && b[8] == 0x43 && b.is(9, "DR")) || b.is(0, "WL")) return v = 0, 520;
  return 0;
}

int d52_drawing(const Bytes& b, int&) {
  if (b.length < 10 || !b.is(0, "\x01\xFF", 2)) return 0;
  if (b[2] == 1 && b.is(3, "\x04\x03\x06\0\x01", 5)) return 605;
  if (b[2] == 2 && b[7] == 2) return 609;
  return 0;
}

int d53_hb(const Bytes& b, int& v) {
  if (b.length < 20 || !b.is(0, "HB\xD1\x07", 4)) return 0;
  return v = 0, 45;
}

int d54_sm(const Bytes& b, int&) { return b.length >= 10 && b.is(0, "SM\x02\x01", 4) ? 614 : 0; }

int d55_bmp(const Bytes& b, int& v) {
  if (b.length < 30 || !b.is(0, "BM")) return 0;
  // The bit count is a word, so its high byte at 29 must be zero.
  int bits = b[28];
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || b[29] != 0) return 0;
  return v = 0, 513;
}

int d56_pict(const Bytes& b, int& v) {
  if (b.length < 530) return 0;
  // PICT files usually carry a 512-byte header: 522 is offset 10 behind it, and 10 is the same
  // place without it.
  for (int at : {522, 10})
    if (b.is(at, "\x11\x01", 2) || b.is(at, "\0\x11\x02\xFF\x0C\0", 6)) return v = 0, 602;
  return 0;
}

int d57_sun_raster(const Bytes& b, int& v) {
  if (b.length < 36 || !b.is(0, "\x59\xA6\x6A\x95", 4)) return 0;
  return v = 0, 522;
}

int d58_works(const Bytes& b, int& v) {
  if (b.length < 140 || !b.is(0, "\x01\xFE", 2) || b[2] > 2 || b[3] != 0 || b[127] != 0) return 0;
  return v = 0, 39;
}

int d59_pcx(const Bytes& b, int& v) {
  if (b.length < 21 || b[0] != 0x0A || b[1] > 0x0A || b[2] > 1 || b[3] >= 0x41) return 0;
  return v = 0, 501;
}

int d60_dollar_commands(const Bytes& b, int& v) {
  int score = 0;
  for (int i = 0; i < b.length - 3; ++i) {
    // The score must be reached before the first CR, since a line end rejects the file.
    if (b[i] == CR) return 0;
    if (b[i] != '$' || b[i + 1] != '(') continue;
    int at = i + 2;
    // Moving i to the last matched byte lets the loop's step go past the command. The scores add
    // up: one WY, one SB and three unnamed commands make 236 and pass 235.
    if (b.is(at, "WY)")) score += 200, i = at + 2;
    else if (b.is(at, "SB)")) score += 30, i = at + 2;
    else if (b.is(at, "PGS") || b.is(at, "PGM")) score += 100, i = at + 2;
    else if (b[at] >= 0x40 && b[at + 1] >= 0x40) score += 2, i = at + 1;
    if (score >= 235) return v = 0, 36;
  }
  return 0;
}

int d61_command_brackets(const Bytes& b, int& v) {
  int closed = 0, pairs = 0, nuls = 0;
  bool signature = false;
  // Eight closed brackets are enough alone, or four together with five CR LF pairs.
  auto answers = [&] { return closed > 7 || (closed >= 4 && pairs >= 5); };
  for (int i = 0; i < b.length - 10; ++i) {
    int c = b[i];
    // Ten NULs are tolerated; the eleventh rejects the file.
    if (c == 0 && ++nuls > 10) return 0;
    if (c == CR && b[i + 1] == LF) {
      ++pairs;
      if (answers()) return v = signature ? 2 : 1, 17;
    }
    if (c != 0xAE) continue;
    if ((b[i + 1] & 0x80) || (b[i + 2] & 0x80)) return 0;
    if (b.is(i + 1, "MD+")) return v = 2, 17;
    bool in_number = false;
    // AFh must close the bracket within eight bytes of AEh; a longer one is not counted.
    for (int k = 1; k < 9; ++k) {
      int x = b[i + k];
      if (x == 0xAF) {
        ++closed;
        break;
      }
      if (x >= '0' && x <= '9') {
        in_number = true;
        continue;
      }
      if (in_number) {
        int y = b[i + k + 1];
        if ((x == 'D' && y == 'I') || (x == 'C' && y == 'M') || (x == 'L' && y == 'I') || (x == 'P' && y == 'I'))
          signature = true;
        in_number = false;
      }
    }
    if (answers()) return v = signature ? 2 : 1, 17;
  }
  return 0;
}

int d62_dot_lines(const Bytes& b, int& v) {
  // A line is read while its bytes are command letters; the byte it stops
  // at, like the first byte and every line feed, must not be a control byte.
  auto is_command = [](int x) { return x != 0 && std::strchr("#ACHIJLMRTac|.", x) != nullptr; };
  // CR and LF are exempt, being the line ends the walk itself stops at.
  auto is_control = [](int x) { return x < 0x20 && x != CR && x != LF; };
  bool found = false;
  int visit = 0;
  while (visit < b.length) {
    if (is_control(b[visit])) return 0;
    int stop = visit + 1, dots = 0;
    for (; stop < b.length && is_command(b[stop]); ++stop) dots += b[stop] == '.';
    // Six dots are needed, and the command letters must run right up to the line's end or the
    // buffer's.
    if (dots > 5 && (stop >= b.length || b[stop] == CR || b[stop] == LF)) found = true;
    if (stop >= b.length) break;
    if (is_control(b[stop])) return 0;
    while (stop < b.length && b[stop] != LF) ++stop;
    // The next round starts on the line feed itself, and reading from visit + 1 begins with the
    // next line's first byte. Since stop is at least visit + 1, the walk always advances.
    visit = stop;
  }
  return found ? (v = 0, 101) : 0;
}

// Whether a CGM element (class, id) is one the walk accepts.
bool cgm_element_known(int klass, int id) {
  // The highest id of each class from 0 to 7; ids start at 1.
  constexpr int LAST_ID[8] = {5, 15, 7, 6, 19, 35, 1, 2};
  return klass < 8 && id >= 1 && id <= LAST_ID[klass];
}

int d63_cgm(const Bytes& b, int&) {
  if (b.length < 200 || b[0] >= 0x10) return 0;
  int pos = 0, accepted = 0, empty = 0;
  bool first = true;
  // Starting at 190 at most keeps both header words inside the 200 bytes required above. The walk
  // also ends after eight accepted elements or five empty ones.
  while (pos <= 190 && accepted < 8 && empty < 5) {
    int header = b.be_word(pos);
    // Four bits of class, seven of id and five of length: 0021h is class 0, id 1, length 1.
    int klass = header >> 12, id = header >> 5 & 0x7F, length = header & 31, size = 2;
    // A length of 31 means that the real one is in the low 15 bits of the next word, which makes
    // the header 4 bytes.
    if (length == 31) length = b.be_word(pos + 2) & 0x7FFF, size = 4;
    // Data is padded to an even count; without this the next header would be read one byte off.
    length += length & 1;
    // The first element must be class 0, id 1, which begins a metafile. Later ones of class 0, id
    // 0 are padding and are passed over uncounted.
    if (first) {
      if (klass != 0 || id != 1) return 0;
      first = false;
    } else if (!(klass == 0 && id == 0)) {
      if (!cgm_element_known(klass, id)) return 0;
      ++accepted;
      if (length == 0) ++empty;
    }
    pos += size + length;
  }
  return accepted >= 6 && empty < 5 ? 603 : 0;
}

int d64_wordperfect4(const Bytes& b, int& v) {
  constexpr int HIT_LIMIT = 10;
  int hits = 0, version = 0, answer = 0, pos = 0;
  // One class rule for both walks: class 9 says "not this format".
  auto take_class = [&](int klass) {
    if (klass <= version) return true;
    if (klass == 9) {
      answer = 0, version = 0;
      return false;
    }
    version = klass;
    return true;
  };
  // Stopping 149 bytes before the end keeps the longest code's closing byte, 148 further on,
  // inside the buffer.
  while (pos <= b.length - 149) {
    int c = b[pos];
    const Wp4Code* hit = nullptr;
    for (const Wp4Code& row : WP4_CODES) {
      if (c != row.code) continue;
      if (b[pos + row.distance] == row.closing) {
        hit = &row;
        break;
      }
      // A code that should be closed by its own byte and is not rejects the file at once. Rows
      // with a different closing byte, such as D1h, let the search go on.
      if (row.code == row.closing) return 0;
    }
    if (!hit) {
      ++pos;
      continue;
    }
    ++hits;
    if (!take_class(hit->klass)) {
      ++pos;
      continue;
    }
    pos += hit->distance + 1;  // on past the closing byte
    if (hits >= HIT_LIMIT) {
      answer = 6;
      break;
    }
  }
  // Ten hits settle the format but not the version, so the rest of the buffer is searched for a
  // class 1 code. An unclosed code is stepped over here instead of rejecting, and a class 9 code
  // withdraws the answer for good.
  if (answer == 6 && version == 0) {
    while (pos <= b.length - 148) {
      int c = b[pos];
      const Wp4Code* hit = nullptr;
      for (const Wp4Code& row : WP4_CODES)
        if (c == row.code && b[pos + row.distance] == row.closing) {
          hit = &row;
          break;
        }
      if (hit && take_class(hit->klass)) pos += hit->distance + 1;
      else ++pos;
    }
  }
  // Buffers that open like these two headers lose the answer, however many codes were found.
  if (answer == 6 && ((b[0] == 0x0A && b[1] <= 0x0A && b[2] <= 1 && b[3] <= 0x40) || b.is(0, "\0\0\x01\0", 4)))
    answer = 0;
  if (answer == 0) return 0;
  // The version is kept in a local until here, so a failed walk leaves the chain's own untouched.
  v = version;
  return 6;
}

int d65_wordstar_text(const Bytes& b, int& v) {
  int dot_hits = 0, version = 0, records = 0;
  for (int i = 0; i <= b.length - 6; ++i) {
    int c = b[i];
    // A dot command must stand at the start of a line: at the buffer's start, after LF, or after
    // 8Ah, which is LF with its high bit set.
    if (c == '.' && (i == 0 || b[i - 1] == LF || b[i - 1] == 0x8A)) {
      auto lower = [](int x) { return x >= 'A' && x <= 'Z' ? x + 0x20 : x; };
      int x = lower(b[i + 1]), y = lower(b[i + 2]);
      for (const DotCommand& row : WORDSTAR_DOTS)
        if (x == row.text[0] && y == row.text[1]) {
          ++dot_hits;
          if (row.version > version) version = row.version;
        }
      if (dot_hits > 5) return v = version, 4;
    } else if (c == 0x1D && i + 21 < b.length && b[i + 2] == 0) {
      // The length counts the bytes after itself up to the last mark. A record 1D 7D 00 gives n =
      // 127: 1Dh must stand at 127 and 7Dh again at 125. The fourth such record answers.
      int n = b[i + 1] + 2;
      if (i + n <= b.length - 5 && b[i + n] == 0x1D && b[i + n - 2] == b[i + 1] && ++records == 4)
        return v = 3, 4;
    }
  }
  int marked = 0;
  for (int k = 2; k <= b.length - 6; ++k) {
    int high = b[k - 1];
    // Counts words whose last letter has its high bit set before a blank, as in "word" with E4h
    // for its d. B0h to DFh are left out because they are shades and box lines in the DOS
    // character set.
    if (b[k] == ' ' && (high & 0x80) && (high < 0xB0 || high > 0xDF) && b[k - 2] >= 0x21 && b[k - 2] <= 0x7F &&
        ++marked == 100)
      return v = 2, 4;
  }
  return 0;
}

int d66_wordperfect_mac1(const Bytes& b, int& v) {
  int good = 0, pos = 0;
  while (pos < b.length - 5) {
    int c = b[pos];
    if (c < 0xC0) {
      ++pos;
      continue;
    }
    int entry = WPMAC_LENGTHS[c - 0xC0];
    // Such a code runs to the next byte equal to it; without one before the end the file is
    // rejected.
    if (entry == 0) {
      int next = pos + 1;
      while (next < b.length && b[next] != c) ++next;
      if (next >= b.length) return 0;
      pos = next + 1;
      continue;
    }
    int length = entry;
    // The record's own length lies at its fourth byte and leaves 10 bytes out: a word of 2 means
    // 12. The sum is cut to signed 16 bits, so 7FFFh turns negative and fails below.
    if (entry < 0) length = int16_t(b.be_word(pos + 3) + 10);
    // A length of 0 or less would stall the walk or turn it back. The last byte must repeat the
    // code: C1h has length 4, so C1h must stand again three bytes on.
    if (length <= 0 || pos + length > b.length || b[pos + length - 1] != c) return 0;
    if (++good == 10) return v = 0, 59;
    pos += length;
  }
  return 0;
}

int d67_backslash_commands(const Bytes& b, int& v) {
  int command = '\\', hits = 0;
  for (int i = 0; i < b.length - 5; ++i) {
    if (b[i] != command) continue;
    // "\CMD!" makes "!" the command character from there on; i moves to it so that it is not read
    // as a command itself.
    if (b.is(i + 1, "CMD")) {
      command = b[i + 4];
      i += 4;
      continue;
    }
    for (const char* word : BACKSLASH_KEYWORDS)
      if (b.is(i + 1, word) && ++hits == 5) return v = 0, 27;
  }
  return 0;
}

int d68_plain_text(const Bytes& b, int& v) {
  // Each line-break counter starts at -1; its first sight makes it 1.
  auto bump = [](int& n) { n = n < 0 ? 1 : n + 1; };
  int crlf = -1, lone_cr = -1, lone_lf = -1, blanks = 0, at40 = 0, high = 0, low = 0;
  for (int i = 0; i <= b.length - 2; ++i) {
    int c = b[i];
    if (c == CR) {
      if (b[i + 1] == LF) {
        bump(crlf);
        continue;  // the pair's LF counts as a low byte when it comes
      }
      bump(lone_cr);
    } else if (c == LF && (i == 0 || b[i - 1] != CR)) {
      bump(lone_lf);
    }
    if (c == ' ') ++blanks;
    if (c == 0x40) ++at40;
    if (c >= 0x80) ++high;
    else ++low;
  }
  // One line break is asked for every 302 bytes, ten at most: 1208 bytes need 4. Below 302 the
  // threshold is 0, and the counters' start at -1 keeps a kind never seen from reaching it.
  int t = b.length / 302;
  if (t > 10) t = 10;
  int reached = (crlf >= t) + (lone_cr >= t) + (lone_lf >= t);
  int code = 0;
  // Exactly one kind of line break may reach the threshold; a mixture gives no answer here.
  if (reached == 1) {
    // 40h is the blank of EBCDIC. Where it outnumbers the ASCII blank, code 2 needs twice as many
    // high bytes as low ones; otherwise code 1 allows one high byte to four low ones.
    if (at40 > blanks) code = high >= 2 * low ? 2 : 0;
    else code = 4 * high <= low ? 1 : 0;
  }
  // A second chance for EBCDIC without usable line breaks: more than ten bytes of 40h, making up
  // at least a tenth of the buffer.
  if (code == 0 && at40 > 10 && at40 >= b.length / 10) code = 2;
  // Clears the -1 left by d32_navy_dif.
  if (code) v = 0;
  return code;
}

// The order is part of the result, since the first detector to answer wins. Exact signatures
// mostly come early and the counting guesses at text come last; moving one can change the code a
// file gets.
constexpr Detector CHAIN[] = {
    d01_dca,          d02_wordperfect,     d03_multimate,      d04_word_or_write,  d05_officewriter,
    d06_qa,           d07_enable,          d08_pfs,            d09_pfs_database,   d10_wordstar2000,
    d11_dec_dx,       d12_ibm_assistant,   d13_rtf,            d14_word_windows,   d15_ami_pro,
    d16_lotus_worksheet, d17_excel,        d18_framework,      d19_rapidfile,      d20_wang,
    d21_samna,        d22_volkswriter,     d23_manuscript,     d24_dca_fft,        d25_word_mac,
    d26_macwrite,     d27_macwrite2,       d28_empty,          d29_interleaf,      d30_wordperfect_mac2,
    d31_com_format,   d32_navy_dif,        d33_mass11,         d34_table_header,   d35_checksum,
    d36_wordstar_file, d37_ventura,        d38_mif,            d39_mdi,            d40_escape_version,
    d41_symphony,     d42_metafile_headers, d43_msg_graphics,  d44_tiff,           d45_gif,
    d46_iges,         d47_dxf,             d48_writenow,       d49_records,        d50_jpeg,
    d51_riff,         d52_drawing,         d53_hb,             d54_sm,             d55_bmp,
    d56_pict,         d57_sun_raster,      d58_works,          d59_pcx,            d60_dollar_commands,
    d61_command_brackets, d62_dot_lines,   d63_cgm,            d64_wordperfect4,   d65_wordstar_text,
    d66_wordperfect_mac1, d67_backslash_commands, d68_plain_text,
};
// Stops the build when a detector is dropped or added without this count being changed too.
static_assert(sizeof(CHAIN) / sizeof(CHAIN[0]) == 68);

}  // namespace

int detect_document_format(const uint8_t* buffer, int length, int* version) {
  // A null buffer becomes an empty one, and Bytes then answers 0 without touching the pointer.
  if (length < 0 || !buffer) length = 0;
  if (length > DETECT_BUFFER_MAX) length = DETECT_BUFFER_MAX;
  Bytes b{buffer, length};
  int v = 0, code = 0;
  for (Detector d : CHAIN)
    if ((code = d(b, v)) != 0) break;
  // The caller may pass no version. Without an answer it gets 0, not what a detector left behind.
  if (version) *version = code ? v : 0;
  return code;
}

int compare_bytes(const void* a, const void* b, int count) {
  // Nothing to compare counts as equal, and neither pointer is read.
  if (count <= 0) return 0;
  // The result says equal or not, 0 or -1, and gives no order.
  return std::memcmp(a, b, size_t(count)) == 0 ? 0 : -1;
}

void collapse_blanks(char* text) {
  if (!text) return;
  // Works in place: out never gets ahead of in, so no character is overwritten before it is read.
  char* out = text;
  // A blank is dropped when the last character written is one too: "a   b" becomes "a b". A
  // leading run shrinks to a single blank, and tabs stay as they are.
  for (const char* in = text; *in; ++in)
    if (!(*in == ' ' && out > text && out[-1] == ' ')) *out++ = *in;
  *out = '\0';
}

}  // namespace vxr::viewer
