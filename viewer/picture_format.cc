// The picture tests. Each reads through Bytes (0 past the buffer) and every
// walk moves forward by at least one byte, so no file makes one read out of
// the window or loop.
#include "viewer/picture_format.h"

#include "viewer/bounded_bytes.h"

namespace vxr::viewer {

namespace {

// The number ties a row to its entry in TESTS: a number that a test answers without a row here
// makes find_picture_format return nullptr.
constexpr PictureFormatRow PICTURE_FORMATS[] = {
    {1, "TIFF/EPS Graphics", "tif"},        {2, "Microsoft Windows Graphics", "bmp"},
    {3, "GEM/IMG Graphics", "img"},         {4, "MacPaint Graphics", "mac"},
    {5, "Microsoft Paint Graphics", "msp"}, {6, "PCX/PCC Graphics", "pcx"},
    {7, "PC Paint/Pictor Graphics", "pic"}, {8, "WordPerfect Graphics", "wpg"},
    {9, "IFF/Deluxe Paint Graphics", "lbm"}, {10, "CompuServe GIF Graphics", "gif"},
    {11, "Microsoft Windows Icon", "ico"},
};

// Entries must be in lower case, as in_list folds only the extension it is given.
constexpr const char* PICTURE_EXTENSIONS[] = {"bmp", "eps", "gif", "iff", "img", "lbm", "msp", "pcc", "pcx",
                                              "tif", "wpg", "ico", "mac", "pnt", "pic", "mpn", "mpt"};
constexpr const char* DRAWING_EXTENSIONS[] = {"dwg", "dxf"};

template <size_t N>
bool in_list(const char* const (&list)[N], std::string_view extension) {
  for (const char* e : list) {
    std::string_view want(e);
    if (want.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < want.size() && same; ++i) {
      char c = extension[i];
      if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
      same = c == want[i];
    }
    if (same) return true;
  }
  return false;
}

// 2 to the bits, or 1 when there are more than 8 of them.
int colors_of(int bits) { return bits >= 0 && bits <= 8 ? 1 << bits : 1; }

void set(PictureFacts& f, int width, int height, int colors) {
  f.width = width;
  f.height = height;
  f.colors = colors;
}

// Needs the 40-byte info header and zero reserved fields. Above 8 bits a pixel the answer is
// false, so a 24-bit bitmap is not recognised.
bool bmp(const Bytes& b, PictureFacts& f) {
  if (b.length < 55 || !b.is(0, "BM") || b.dword(6) != 0 || b.dword(14) != 40) return false;
  const int32_t w = int32_t(b.dword(18)), h = int32_t(b.dword(22));
  const int bits = b.word(28);
  if (w > 32767 || h > 32767 || bits > 8) return false;
  set(f, w, h, colors_of(bits));
  return true;
}

bool gem_img(const Bytes& b, PictureFacts& f) {
  if (b.length < 16 || !b.is(0, "\x00\x01\x00\x08\x00\x01", 6)) return false;
  set(f, b.be_word(12), b.be_word(14), 2);
  return true;
}

// The first directory of a TIFF file that starts at `base`.
void tiff_directory(const Bytes& b, int64_t base, PictureFacts& f) {
  set(f, 1, 1, 1);
  const bool intel = b[base] == 'I';
  // Offsets inside a TIFF count from its own start, so base is added to each read: 0 for a plain
  // file, the preview's place in an EPS.
  auto word = [&](int64_t at) { return intel ? b.word(base + at) : b.be_word(base + at); };
  auto dword = [&](int64_t at) { return intel ? b.dword(base + at) : b.be_dword(base + at); };
  const int64_t dir = dword(4);
  if (base + dir + 2 > b.length) return;
  const int count = word(dir);
  int bits = 1;
  bool sized = false;
  for (int i = 0; i < count; ++i) {
    const int64_t e = dir + 2 + 12 * int64_t(i);
    if (base + e + 12 > b.length) break;
    const int tag = word(e), type = word(e + 2);
    // A type 3 value fills the first two bytes of its four-byte field. In an MM file a width of
    // 640 is 02 80 00 00, which read as a dword would give 41943040.
    const int64_t value = type == 3 ? word(e + 8) : dword(e + 8);
    if (tag == 256) f.width = int(value), sized = true;
    else if (tag == 257) f.height = int(value);
    else if (tag == 258) bits = type == 3 ? word(e + 8) : int(value);
  }
  if (sized) f.colors = colors_of(bits);
}

bool tiff(const Bytes& b, PictureFacts& f) {
  auto tiff_at = [&](int64_t at) {
    return (b.is(at, "II") && b.word(at + 2) == 42) || (b.is(at, "MM") && b.be_word(at + 2) == 42);
  };
  if (tiff_at(0)) {
    tiff_directory(b, 0, f);
    return true;
  }
  if (!b.is(0, "\xC5\xD0\xD3\xC6", 4) || b.length <= 30) return false;
  // The binary EPS header holds the offset of its TIFF preview at byte 20; an offset of 0, or one
  // that is negative as int32_t, is refused.
  const int64_t preview = int32_t(b.dword(20));
  if (preview <= 0) return false;
  set(f, 1, 1, 1);
  if (preview >= b.length) return true;  // beyond the window: a picture all the same
  if (tiff_at(preview)) tiff_directory(b, preview, f);
  return true;
}

bool macpaint(const Bytes& b, PictureFacts& f) {
  if (b.length < 128) return false;
  // Either the MacBinary type at byte 65 or a version of 2 or 3 at the start will do; the size is
  // fixed by the format, not read.
  if (!b.is(65, "PNTG") && !b.is(0, "\0\0\0\x02", 4) && !b.is(0, "\0\0\0\x03", 4)) return false;
  set(f, 576, 720, 2);
  return true;
}

bool wpg(const Bytes& b, PictureFacts& f) {
  if (b.length < 16 || !b.is(0, "\xFFWPC", 4) || b.word(6) != 0) return false;
  int64_t at = b.word(4);
  if (at >= b.length) return false;
  while (at < b.length) {
    const int type = b[at];
    int64_t length = b[at + 1], data = at + 2;
    // A length byte of FFh means a word follows, and that word's top bit means a second one, with
    // the high part first: FF 01 80 34 12 gives 1 << 16 | 1234h = 11234h, and the data starts 6
    // bytes past the type.
    if (length == 0xFF) {
      length = b.word(at + 2);
      data = at + 4;
      if (length & 0x8000) {
        length = int64_t(length & 0x7FFF) << 16 | b.word(at + 4);
        data = at + 6;
      }
    }
    if (data > b.length) return false;
    if (type == 0x0B) {
      set(f, b.word(data), b.word(data + 2), colors_of(b.word(data + 4)));
      return true;
    }
    at = data + length;  // data > at: the walk always moves on
  }
  return false;
}

bool iff(const Bytes& b, PictureFacts& f) {
  if (!b.is(0, "FORM") && !b.is(0, "LIST") && !b.is(0, "CAT ")) return false;
  set(f, 1, 1, 1);
  for (int64_t at = 12; at + 8 <= b.length;) {
    const int64_t length = b.be_dword(at + 4);
    if (b.is(at, "BMHD") && length == 20) {
      set(f, b.be_word(at + 8), b.be_word(at + 10), colors_of(b[at + 16]));
      break;
    }
    // Chunks are padded to an even length: a length of 21 moves on by 8 + 21 + 1 = 30.
    at += 8 + length + (length & 1);
  }
  return true;
}

bool gif(const Bytes& b, PictureFacts& f) {
  if (b.length < 6 || (!b.is(0, "GIF87a") && !b.is(0, "GIF89a"))) return false;
  if (b[12] != 0) return false;
  const int flags = b[10];
  set(f, 0, 0, 2 << (flags & 7));
  int64_t at = 13;
  // The global colour table has three bytes a colour: flags F7h give 2 << 7 = 256 colours, so 768
  // bytes, and the next block is at 781.
  if (flags & 0x80) at += 3 * (int64_t(2) << (flags & 7));
  while (at < b.length && b[at] == '!') {
    at += 2;  // "!" and the label
    while (at < b.length && b[at] != 0) at += 1 + b[at];
    at += 1;  // the block terminator
  }
  if (at < b.length && b[at] == ',') {
    // The size of the first image, not of the logical screen at bytes 6 to 9; it stays 0 by 0 when
    // the window ends before the image.
    f.width = b.word(at + 5);
    f.height = b.word(at + 7);
  }
  return true;  // a GIF even when the window ends first
}

bool pictor(const Bytes& b, PictureFacts& f) {
  if (b.length <= 16 || b.word(0) != 0x1234 || b.word(15) > 768) return false;
  // The high four bits count the planes beyond the first, the low four the bits in each: 31h gives
  // (3 + 1) * 1 = 4 bits, 16 colours.
  const int bits = ((b[10] >> 4) + 1) * (b[10] & 15);
  if (bits < 1 || bits > 8) return false;
  set(f, b.word(2), b.word(4), colors_of(bits));
  return true;
}

bool msp(const Bytes& b, PictureFacts& f) {
  if (b.length < 32 || (!b.is(0, "DanM") && !b.is(0, "LinS"))) return false;
  set(f, b.word(4), b.word(6), 2);
  return true;
}

bool pcx(const Bytes& b, PictureFacts& f) {
  if (b.length < 128 || b[0] != 0x0A || b[2] != 1) return false;
  const int version = b[1];
  if (version == 1 || version == 4) return false;
  // At one bit a plane the plane count is the depth: 4 planes give 16 colours. The corners are
  // inclusive, so 0 to 639 is 640 wide.
  const int bits = b[3] == 1 ? b[65] : b[3];
  set(f, b.word(8) - b.word(4) + 1, b.word(10) - b.word(6) + 1, colors_of(bits));
  return true;
}

bool icon(const Bytes& b, PictureFacts& f) {
  if (b.length < 6 || b.word(0) != 0 || b.word(2) != 1 || b.word(4) < 1) return false;
  const int count = b.word(4);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const int64_t e = 6 + 16 * int64_t(i);
    if (e + 16 > b.length) break;
    const int w = b[e], h = b[e + 1], c = b[e + 2];
    auto size_ok = [](int s) { return s == 16 || s == 32 || s == 64; };
    // An entry out of range ends the walk, and the file passes only if an earlier entry did. Each
    // good entry replaces the facts of the one before, until one with 16 colours ends the search.
    if (!size_ok(w) || !size_ok(h) || (c != 2 && c != 8 && c != 16)) return any;
    set(f, w, h, c);
    any = true;
    if (c == 16) break;
  }
  return any;
}

struct PictureTest {
  int number;
  bool (*test)(const Bytes&, PictureFacts&);
};

// The first test that answers wins, so order matters where they overlap: macpaint can pass on
// bytes 65 to 68 alone, and a file that also has a PCX header is then number 4, not 6.
constexpr PictureTest TESTS[] = {{2, bmp},    {3, gem_img}, {1, tiff},   {4, macpaint}, {8, wpg}, {9, iff},
                                 {10, gif},   {7, pictor},  {5, msp},    {6, pcx},      {11, icon}};

}  // namespace

const PictureFormatRow* find_picture_format(int number) {
  for (const PictureFormatRow& row : PICTURE_FORMATS)
    if (row.number == number) return &row;
  return nullptr;
}

int detect_picture_format(const uint8_t* buffer, int length, PictureFacts* facts) {
  const Bytes b{buffer, length < 0 ? 0 : length};
  for (const PictureTest& t : TESTS) {
    // New facts for each test, so one that fails leaves nothing behind; the caller's facts stay
    // untouched when none answers.
    PictureFacts f;
    if (t.test(b, f)) {
      if (facts) *facts = f;
      return t.number;
    }
  }
  return 0;
}

bool is_picture_extension(std::string_view extension) { return in_list(PICTURE_EXTENSIONS, extension); }
bool is_drawing_extension(std::string_view extension) { return in_list(DRAWING_EXTENSIONS, extension); }

}  // namespace vxr::viewer
