// Volkswriter Deluxe 2.2: text with control bytes and ".." lines, its page,
// margins and ruler in a 384-byte format file beside the document.
#include "convert/doswp/vwdeluxe_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "convert/doswp/companion_file.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/doswp/volkswriter_common.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 8192;
// The ruler fills bytes 35 to 283, so RULER_MAX cannot grow without running into byte 284, which
// the layout dump reads as a field of its own.
constexpr size_t FORMAT_SIZE = 384, RULER_AT = 35, RULER_MAX = 249;
// 20 leader bytes are 160 bits, one for each column up to RULER_STOP_COLUMNS; change the two
// together.
constexpr size_t LEADER_BYTES = 20, RULER_STOP_COLUMNS = 160;

// The format file's fields the reader uses.
enum FormatField : size_t {
  PAGE_LENGTH = 1, LINES_PER_INCH = 2, EXTRA_SPACING = 3, PITCH = 4, BOLD_ON = 5, SHADOW_ON = 6, BINDING = 7,
  FIRST_LINE = 19, LAST_LINE = 20, JUSTIFIED = 27, MICROJUSTIFY = 28, RULER_LENGTH = 34,
};
// Bytes carried only in the layout-dump code, in its order.
constexpr size_t DUMPED[] = {0, 4, 5, 6, 7, 14, 15, 18, 19, 20, 23, 24, 26, 28, 30, 284, 285};

// The built-in format: what a document without a format file gets.
std::array<uint8_t, FORMAT_SIZE> builtInFormat() {
  // Bytes not listed below stay 0, so extra spacing, justification, microjustify, bold and shadow
  // are off in the built-in format.
  std::array<uint8_t, FORMAT_SIZE> f{};
  const std::pair<size_t, uint8_t> values[] = {{0, 3},  {1, 66}, {2, 6},  {4, 10}, {7, 10}, {14, 1}, {18, 1},
                                               {19, 6}, {20, 60}, {23, 3}, {26, 63}, {30, 80}, {34, 250}, {284, 2}};
  for (const auto& [at, v] : values) f[at] = v;
  for (size_t i = 0; i < RULER_MAX; ++i) {
    const int column = static_cast<int>(i) + 1;
    // The order of the tests matters: column 65 also ends in 5, but must become the right margin
    // and not a tab stop.
    f[RULER_AT + i] = column == 1 ? '\\' : column == 65 ? '/' : column % 10 == 5 ? '+' : '-';
  }
  return f;
}

// The .. commands, compared over each name's length, first match.
enum class Command { CMD, PLAIN, TEXT, HEAD, FOOT, PAGE, PGNO };
struct CommandRow {
  const char* name;
  Code code;
  Command kind;
};
// Names are upper case because commandLine() raises only the bytes it read. The first row whose
// whole name matches wins, so a name that begins with another one would have to stand before it.
constexpr CommandRow COMMANDS[] = {
    {"CMD", roleCode("print-insert"), Command::CMD},      {"END", roleCode("end-command"), Command::PLAIN},
    {"NORM", roleCode("NORM-command"), Command::PLAIN},   {"VERB", roleCode("VERB-command"), Command::PLAIN},
    {"FILE", roleCode("read-variable"), Command::TEXT},   {"FORMAT", roleCode("format-file"), Command::TEXT},
    {"PAUSE", roleCode("print-pause"), Command::TEXT},    {"PRINT", roleCode("include-file"), Command::TEXT},
    {"HEAD", roleCode("header-start"), Command::HEAD},    {"FOOT", roleCode("footer-start"), Command::FOOT},
    {"PAGE", roleCode("hard page-break"), Command::PAGE}, {"PGNO", roleCode("page-number-value"), Command::PGNO},
};
// The length of "FORMAT". commandLine() reads no more than this for a name, so a longer name in
// the table could not match until this is raised.
constexpr size_t LONGEST_NAME = 6;

constexpr Code NONE = Code::UNCONVERTED;
// The 0Ah row serves a bare LF, since convert() takes CR LF itself before it looks at control
// bytes.
constexpr vw::ControlRow CONTROLS[] = {
    {0x0A, vw::Control::LINE_END, NONE, NONE, 0},
    {0x14, vw::Control::PARAGRAPH_END, NONE, NONE, 0},
    {0x18, vw::Control::SUPERSCRIPT, NONE, NONE, 0},
    {0x19, vw::Control::SUBSCRIPT, NONE, NONE, 0},
    {0x03, vw::Control::FONT, NONE, NONE, 1},
    {0x04, vw::Control::FONT, NONE, NONE, 2},
    {0x05, vw::Control::FONT, NONE, NONE, 3},
    {0x06, vw::Control::FONT, NONE, NONE, 4},
    {0x12, vw::Control::TOGGLE, roleCode("bold-start"), roleCode("bold-end"), vw::BOLD},
    {0x1C, vw::Control::TOGGLE, roleCode("strike-out-start"), roleCode("strike-out-end"), vw::STRIKE},
    {0x1F, vw::Control::TOGGLE, roleCode("underline-start"), roleCode("underline-end"), vw::UNDERLINE},
    {0x1D, vw::Control::TOGGLE, roleCode("shadow-start"), roleCode("shadow-end"), vw::SHADOW},
    {0x15, vw::Control::PAGE_BREAK, NONE, NONE, 0},
    {0x0D, vw::Control::CODE, roleCode("carriage-return"), NONE, 0},
    {0x00, vw::Control::CODE, roleCode("hard-space"), NONE, 0},
};

// One conversion of one document. readFormatFile() has to run before convert(): it writes the
// opening layout codes and sets the margins, the lines on a page, the kind of line end and the
// attributes that the text starts with.
class DeluxeReader : private CodeWriter<Streams> {
 public:
  DeluxeReader(Engine& eng) : CodeWriter(eng.io), eng_(eng), io_(eng.io) {
    // Both functions hold this, so a copy of the reader would still read through the object it was
    // copied from.
    in_.get = [this] { return io_.getByte(); };
    in_.unget = [this](int b) { io_.ungetByte(b); };
  }

  void readFormatFile(const std::string& document);
  void convert();

 private:
  int next() { return io_.getByte(); }
  void unget(int b) { io_.ungetByte(b); }

  void control(uint8_t byte);
  void lineEnd();
  void commandLine();
  void runningHead(bool head);
  void lineAsText();

  Engine& eng_;
  Streams& io_;
  vw::ByteInput in_;
  vw::AttributeState attr_;
  int left_ = 1, right_ = 65;
  bool hardLineEnds_ = false;
  int textLines_ = 55, lineCount_ = 1, pageCount_ = 1;
  vw::LineEndState ends_;
  bool commandLineEnd_ = false;
  // Both start as LF, so the document's first byte counts as standing at a line start and a ".."
  // there is taken as a command.
  int previous_ = 0x0A, beforeLineEnd_ = 0x0A;
};

// The format file of the document's name, then VWFORMAT with its
// extension, then VW.FMT; the built-in values without one.
void DeluxeReader::readFormatFile(const std::string& document) {
  const size_t slash = document.find_last_of("\\/:");
  const std::string name = document.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // For C:\DOCS\LETTER.TXT these are LETTER.FMT, VWFORMAT.TXT and VW.FMT. A name without a dot has
  // an empty extension and makes the second one "VWFORMAT.".
  const std::string candidates[] = {base + ".FMT", "VWFORMAT." + extension, "VW.FMT"};
  std::array<uint8_t, FORMAT_SIZE> f = builtInFormat();
  int found = 0;
  for (int i = 0; i < 3 && found == 0; ++i) {
    const int handle = openCompanionFile(eng_.files, document, candidates[i]);
    if (handle < 0) continue;
    // Read into a separate array, so that a short read leaves the built-in values in f untouched.
    std::array<uint8_t, FORMAT_SIZE> read{};
    if (eng_.files.readFile(handle, read.data(), FORMAT_SIZE) == static_cast<int32_t>(FORMAT_SIZE)) {
      f = read;
      // 1 to 3 tells which candidate was used and 0 means the built-in format; the number ends the
      // loop and later goes into the layout dump.
      found = i + 1;
    }
    eng_.files.closeFile(handle);
    if (found == 0) break;  // a file that cannot be read whole: the built-in values
  }
  const int pageLength = f[PAGE_LENGTH], first = f[FIRST_LINE], last = f[LAST_LINE];
  textLines_ = std::max(last - first + 1, 1);
  decimals(roleCode("page-length"), {65, 55, pageLength, last - first + 1});
  vw::writeCodeWithParams(io_, roleCode("top-margin"), 5, first - 1);
  decimals(roleCode("bottom-margin"), {pageLength - last});
  decimals(roleCode("lines-per-inch"), {6, f[LINES_PER_INCH]});

  // The built-in length byte is 250, one more than the ruler holds, so it is cut to 249 here.
  const size_t rulerLength = std::min<size_t>(f[RULER_LENGTH], RULER_MAX);
  const vw::RulerScan ruler =
      vw::scanRuler(std::span(f).subspan(RULER_AT, RULER_MAX), rulerLength, {false, -1});
  left_ = ruler.left, right_ = ruler.right, hardLineEnds_ = ruler.hardLineEnds;
  decimals(roleCode("margins"), {1, 65, left_, right_});
  std::vector<int> stops;
  // Stops beyond column 160 are dropped, since the leader bitmap has no bits for them.
  for (int s : ruler.stops)
    if (s <= static_cast<int>(RULER_STOP_COLUMNS)) stops.push_back(s);
  const TabBitmap leader = buildTabBitmap(stops, 1, LEADER_BYTES);
  for (int twice = 0; twice < 2; ++twice) writeTabLeaderCode(io_, leader);
  writeTabBitmapCode(io_, VOLKSWRITER_DELUXE_TABS, stops, {});
  if (f[EXTRA_SPACING] != 0) {
    // An extra spacing of 1 is written as 2 and 4, one of 2 as 2 and 6; 0 writes no code at all.
    decimals(roleCode("line-spacing"), {2, (f[EXTRA_SPACING] + 1) * 2});
  }
  // Set before changeFont(), which writes this pitch. Above 20 the opening font change is left
  // out, but the pitch is kept and later font changes in the text still use it.
  attr_.pitch = f[PITCH] == 0 ? 10 : f[PITCH];
  if (attr_.pitch <= 20) vw::changeFont(io_, attr_, 1);
  code(f[JUSTIFIED] == 1 ? roleCode("justify-start") : roleCode("justify-end"));
  if (f[BINDING] != 0) {
    decimals(roleCode("binding-gutter"), {f[BINDING]});
  }
  if (f[MICROJUSTIFY] == 1) code(roleCode("microjustify"));
  if (f[BOLD_ON] == 1) {
    code(roleCode("bold-start"));
    // With the bit set, a bold byte in the text ends the bold that the format began, and a
    // paragraph end closes it too. Shadow below works the same way.
    attr_.attributes |= vw::BOLD;
  }
  if (f[SHADOW_ON] == 1) {
    code(roleCode("shadow-start"));
    attr_.attributes |= vw::SHADOW;
  }
  // The order here is fixed: version text, number of the format file used, hard line end flag, the
  // bytes of DUMPED, then a 1.
  beginCode(io_, roleCode("layout-dump"));
  writeTextParam(io_, "v2.2");
  dec(found);
  dec(hardLineEnds_ ? 1 : 0);
  for (size_t at : DUMPED) dec(f[at]);
  dec(1);
  endCode(io_);
}

void DeluxeReader::convert() {
  bool started = false;
  for (;;) {
    const int b = next();
    if (b < 0) break;
    // Skipped before previous_ changes, so a ".." after leading blanks still counts as being at a
    // line start.
    if (!started && b == ' ') continue;  // blanks before the document's first byte
    started = true;
    const int before = previous_;
    previous_ = b;
    if (b == 0x0D) {
      const int d = next();
      if (d == 0x0A) {
        // This is the byte before the CR, not the CR itself. For CR LF CR LF the second line end
        // sees 0Ah here, which is how lineEnd() knows an empty line.
        beforeLineEnd_ = before;
        lineEnd();
        // The LF was read without passing through previous_, so it is set by hand; otherwise a
        // ".." on the next line would not be recognised.
        previous_ = 0x0A;
        continue;
      }
      unget(d);
      code(roleCode("carriage-return"));
    } else if (b >= 0x80) {
      vw::writeExtendedChars(io_, in_, static_cast<uint8_t>(b));
    } else if (b < 0x20) {
      // sharedControl() needs the byte before a page break to tell a line start from mid-line, and
      // lineEnd() needs it for a bare LF.
      beforeLineEnd_ = before;
      control(static_cast<uint8_t>(b));
    } else if (b == '.' && (before == 0x0A)) {
      const int d = next();
      if (d == '.') {
        commandLine();
        // commandLine() has read through the line end, so the next byte starts a line. lineEnd()
        // is not called: a command line writes no new-line and does not count on the page.
        previous_ = 0x0A;
        continue;
      }
      // A single dot at a line start is plain text, and the byte after it is handled in the next
      // round.
      unget(d);
      io_.putByte('.');
    } else {
      io_.putByte(static_cast<uint8_t>(b));
    }
  }
}

void DeluxeReader::control(uint8_t byte) {
  const vw::ControlRow* row = vw::findControl(io_, CONTROLS, byte);
  // A null row has already been written as a control-character code, and a shared kind has been
  // dealt with, so neither needs more here.
  if (row == nullptr || vw::sharedControl(io_, attr_, ends_, *row, beforeLineEnd_)) return;
  if (row->kind == vw::Control::LINE_END) {
    lineEnd();
    previous_ = 0x0A;
  }
}

// A line end: a page break that waited for it, or a paragraph end, a
// hard or a soft line end; a full page then breaks softly.
void DeluxeReader::lineEnd() {
  if (commandLineEnd_) {  // a command line's own line end is not counted
    commandLineEnd_ = false;
    return;
  }
  const bool emptyLine = beforeLineEnd_ == 0x0A;
  if (ends_.pendingPage != 0) {
    // A break alone on its line (15h, or 15h 14h) has no text to end and gets no new-line in
    // front. After "abc" and 15h pendingPage is 1, so the text line is ended first; the same
    // happens when text follows a break at a line start.
    const bool lineBefore = ends_.pendingPage == 1 || (ends_.pendingPage == 2 && beforeLineEnd_ != 0x15) ||
                            (ends_.pendingPage == 3 && beforeLineEnd_ != 0x14);
    if (lineBefore) code(roleCode("hard new-line"));
    code(roleCode("hard page-break"));
    code(roleCode("hard new-line"));
    ++pageCount_;
    lineCount_ = 1;
    ends_.pendingPage = 0;
    ends_.paragraphEnd = false;
    return;
  }
  if (ends_.paragraphEnd || emptyLine || hardLineEnds_) code(roleCode("hard new-line"));
  else code(roleCode("soft new-line"));
  // Cleared so that the paragraph end counts for this line alone.
  ends_.paragraphEnd = false;
  // A paragraph end on a page's last line stays; the page then breaks.
  if (++lineCount_ > textLines_) {
    // With 55 text lines the count goes from 55 to 56 at the end of the 55th line, and the page
    // breaks there.
    code(roleCode("soft page-break"));
    ++pageCount_;
    lineCount_ = 1;
  }
}

// The rest of the line, up to its CR, as a text parameter.
void DeluxeReader::lineAsText() { writeTextParam(io_, vw::readRestOfLine(in_)); }

// Called with both dots already read. It takes up to six bytes as a name, gives back what lies
// beyond the matched name, lets the command read its own parameters from there, and finally drops
// whatever is left of the line.
void DeluxeReader::commandLine() {
  std::string read;
  for (size_t i = 0; i < LONGEST_NAME; ++i) {
    const int b = next();
    if (b < 0 || b == 0x0D || b == 0x0A) {
      unget(b);
      break;
    }
    read.push_back(static_cast<char>(b));
  }
  const CommandRow* row = nullptr;
  for (const CommandRow& c : COMMANDS) {
    const size_t n = std::char_traits<char>::length(c.name);
    if (read.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = std::toupper(static_cast<uint8_t>(read[i])) == c.name[i];
    if (same) {
      row = &c;
      // Given back last byte first, so they are read again in their order. "CMD 27" is read whole,
      // then 7, 2 and the blank go back; the input has to take back three bytes in such a case.
      for (size_t i = read.size(); i > n; --i) unget(static_cast<uint8_t>(read[i - 1]));
      break;
    }
  }
  if (row == nullptr) {
    beginCode(io_, roleCode("hidden-text"));
    // The bytes tried as a name are put in front again, so the unknown line keeps its beginning.
    writeTextParam(io_, read + vw::readRestOfLine(in_));
    endCode(io_);
  } else {
    switch (row->kind) {
      case Command::CMD:
        beginCode(io_, row->code);
        vw::copyCommandParams(io_, in_);
        endCode(io_);
        break;
      case Command::PLAIN:
        code(row->code);
        break;
      case Command::TEXT:
        beginCode(io_, row->code);
        lineAsText();
        endCode(io_);
        break;
      case Command::HEAD:
      case Command::FOOT:
        runningHead(row->kind == Command::HEAD);
        break;
      case Command::PAGE:
        code(row->code);
        // The break is written at once rather than through pendingPage, so lineEnd() will not
        // reset the count and it has to be done here.
        lineCount_ = 1;
        ++pageCount_;
        break;
      case Command::PGNO: {
        const int n = vw::readPageNumber(in_);
        // pageCount_ is the page reached so far by counting breaks; a command without a number
        // asks for page 1.
        decimals(row->code, {0, pageCount_, 0, n < 0 ? 1 : n});
        break;
      }
    }
  }
  // The readers above stop in front of the line end, so this is what consumes it, along with text
  // after a command that takes none.
  vw::skipToLineEnd(in_);
}

// HEAD and FOOT: a line number, an alignment letter, then the text, in
// which "##" is the page number.
void DeluxeReader::runningHead(bool head) {
  // Defaults for a line that stops early: with only "05" after HEAD, the alignment stays C.
  char spec[3] = {'0', '2', 'C'};
  for (char& c : spec) {
    const int b = next();
    if (b < 0 || b == 0x0D || b == 0x0A) {
      unget(b);
      break;
    }
    c = static_cast<char>(b);
  }
  const int a = std::toupper(static_cast<uint8_t>(spec[2]));
  // A gives 3, C gives 0, R gives 2, and any other letter, L included, gives 1.
  const int alignment = a == 'A' ? 3 : a == 'C' ? 0 : a == 'R' ? 2 : 1;
  beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
  for (int v : {head ? 0 : 2, 1, left_, right_, alignment}) dec(v);
  writeTextParam(io_, std::string_view(spec, 2));
  endCode(io_);
  for (;;) {
    const int b = next();
    if (b < 0 || b == 0x0D || b == 0x0A) {
      unget(b);
      break;
    }
    if (b == '#') {
      const int d = next();
      if (d == '#') {
        code(roleCode("page-number"));
        continue;
      }
      // A single '#' falls through and is written as text, so "###" becomes the page number
      // followed by one '#'.
      unget(d);
    }
    if (b >= 0x80) vw::writeExtendedChars(io_, in_, static_cast<uint8_t>(b));
    else if (b < 0x20) control(static_cast<uint8_t>(b));
    else io_.putByte(static_cast<uint8_t>(b));
  }
  // Attributes still open are ended before the closing code, so that they do not run on past the
  // running head.
  vw::closeVolkswriterAttributes(io_, attr_);
  beginCode(io_, roleCode("running-head-end"));
  dec(1);
  hex(head ? 4 : 5);
  endCode(io_);
}

}  // namespace

int vwConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  DeluxeReader reader(eng);
  // The format has to be read before the text. The callback borrows the local reader, so it must
  // be finished by the time runReaderFrame() returns.
  auto convert = [&] {
    reader.readFormatFile(eng.options.document);
    reader.convert();
  };
  runReaderFrame(eng, {.title = "Volkswriter 2.2",
                       .ioBuffer = BUFFER_SIZE,
                       .convert = convert,
                       .sourceFormat = VOLKSWRITER_DELUXE_SOURCE_FORMAT});
}

}  // namespace vxr::conv::doswp
