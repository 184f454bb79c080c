// Volkswriter 3/4 and Total Word 1.2: text with control bytes, ".." lines
// and numbered layouts kept apart from the text (vwriter_layouts.h).
#include "convert/doswp/vwriter_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/doswp/take_back.h"
#include "convert/doswp/volkswriter_common.h"
#include "convert/doswp/vwriter_layouts.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/shared_reader.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t BUFFER_SIZE = 4096;
// Limits handed to takeBackUntil: the first bounds how much written output centre() may take back,
// the second what runningHead() may take back to reach the end code of the head before.
constexpr uint32_t CENTRE_LOOK_BACK = 1024, HEAD_LOOK_BACK = 70;
// The ruler fills bytes 36 to 284 of a record, since 36 + 249 = 285. That stays inside the 304
// bytes kept, so the subspan in settingsOf always fits.
constexpr size_t RULER_AT = 36, RULER_MAX = 249;

// Record fields.
enum RecordField : size_t {
  // The values are byte offsets into a LayoutRecord. RULER_LENGTH is the low byte of a two-byte
  // number whose high byte stands at offset 35; the other fields are read as single bytes.
  PAGE_LENGTH = 1, LINES_PER_INCH = 2, SPACING = 3, PITCH = 4, BOLD_ON = 5, SHADOW_ON = 6, BINDING = 7,
  LINE_BREAK_MODE = 16, FIRST_LINE = 19, LAST_LINE = 20, JUSTIFIED = 27, MICROJUSTIFY = 28, RULER_LENGTH = 34,
  COLUMN_GAP = 286, EVEN_OFFSET = 287,
};
// Offsets of the record bytes that writeDump copies unchanged into the layout-dump code. Their
// order is the order of the parameters, so an entry added or moved changes the output format.
constexpr size_t DUMPED[] = {0, 4, 5, 6, 7, 14, 15, 18, 19, 20, 23, 24, 26, 28, 30, 285};

enum class Command { CMD, PLAIN, FILE, COLUMN, FOOT, HEAD, LAYOUT, NOTE, PAGE, PAUSE, PGNO, PRINT, TWFMT };
// A row ties a name to what commandLine() does with it. With a code, the handler's output becomes
// the parameters of that code; with NONE, the handler writes whole codes of its own or nothing at
// all.
struct CommandRow {
  const char* name;
  Code code;  // begun before the handler and ended after it, when not UNCONVERTED
  Command kind;
};
constexpr Code NONE = Code::UNCONVERTED;
// In table order; the search walks on from the row last matched.
constexpr CommandRow COMMANDS[] = {
    {"CMD", roleCode("print-insert"), Command::CMD},       {"END", roleCode("end-command"), Command::PLAIN},
    {"FILE", NONE, Command::FILE},                         {"COLUMN", roleCode("hard column-break"), Command::PLAIN},
    {"FOOT", NONE, Command::FOOT},                         {"HEAD", NONE, Command::HEAD},
    {"HIDEMATH", roleCode("hide-math"), Command::PLAIN},   {"LAYOUT", NONE, Command::LAYOUT},
    {"NORM", roleCode("NORM-command"), Command::PLAIN},    {"FNOTE", NONE, Command::NOTE},
    {"NOTE", NONE, Command::NOTE},                         {"PAGE", NONE, Command::PAGE},
    {"PAUSE", roleCode("print-pause"), Command::PAUSE},    {"PGNO", roleCode("page-number-value"), Command::PGNO},
    {"PRINT", roleCode("include-file"), Command::PRINT},   {"SHOWMATH", roleCode("show-math"), Command::PLAIN},
    {"TWFMT", NONE, Command::TWFMT},                       {"VERB", roleCode("VERB-command"), Command::PLAIN},
};
constexpr size_t LONGEST_NAME = 9;

// Control bytes: what each does, first match.
constexpr vw::ControlRow CONTROLS[] = {
    {0x0A, vw::Control::LINE_END, NONE, NONE, 0},
    {0x0B, vw::Control::VERTICAL_TAB, NONE, NONE, 0},
    {0x10, vw::Control::NOTE_FLAG, NONE, NONE, 0},
    {0x14, vw::Control::PARAGRAPH_END, NONE, NONE, 0},
    {0x18, vw::Control::SUPERSCRIPT, NONE, NONE, 0},
    {0x19, vw::Control::SUBSCRIPT, NONE, NONE, 0},
    {0x03, vw::Control::FONT, NONE, NONE, 1},
    {0x04, vw::Control::FONT, NONE, NONE, 2},
    {0x05, vw::Control::FONT, NONE, NONE, 3},
    {0x06, vw::Control::FONT, NONE, NONE, 4},
    {0x08, vw::Control::SEQUENCE, NONE, NONE, 0},
    {0x09, vw::Control::TAB, NONE, NONE, 0},
    {0x12, vw::Control::TOGGLE, roleCode("bold-start"), roleCode("bold-end"), vw::BOLD},
    {0x1C, vw::Control::TOGGLE, roleCode("strike-out-start"), roleCode("strike-out-end"), vw::STRIKE},
    {0x1F, vw::Control::TOGGLE, roleCode("underline-start"), roleCode("underline-end"), vw::UNDERLINE},
    {0x1D, vw::Control::TOGGLE, roleCode("shadow-start"), roleCode("shadow-end"), vw::SHADOW},
    {0x16, vw::Control::CODE, roleCode("optional-hyphen"), NONE, 0},
    {0x15, vw::Control::PAGE_BREAK, NONE, NONE, 0},
    {0x17, vw::Control::NOTE_MARK, NONE, NONE, 0},
    {0x0D, vw::Control::CODE, roleCode("carriage-return"), NONE, 0},
    {0x07, vw::Control::CENTRE, NONE, NONE, 0},
    {0x00, vw::Control::CODE, roleCode("hard-space"), NONE, 0},
    {0x1A, vw::Control::END_OF_FILE, NONE, NONE, 0},
};

// The settings of a Volkswriter layout as its ruler and record give them.
struct Settings {
  // Columns count from 1, and -1 means that the ruler has no indent or no column marker. Under a
  // hanging indent, left holds the indent column and left + hangWidth is the margin of the lines
  // after the first.
  int left = 1, right = 65;
  bool hardLineEnds = false;
  int indent = -1, hangWidth = 0, columnMarker = -1, gutter = 0;
  bool hanging = false;
  // stops and kinds run in parallel: entry i of one belongs to entry i of the other. The stops
  // ascend without duplicates, which tab() and sequence() rely on when they search them.
  std::vector<int> stops;
  std::vector<uint8_t> kinds;
  int decimalChar = '.';
};

// Reads one document of either format and writes it as codes and text. The calls must come in the
// order readLayouts, writePrologue, convert: the prologue needs the parsed layouts, and convert
// needs the margins, stops and page length that the prologue leaves in the members.
class VolkswriterReader : private CodeWriter<Streams> {
 public:
  VolkswriterReader(Engine& eng, bool totalWord) : CodeWriter(eng.io), eng_(eng), io_(eng.io), counted_(eng.io), totalWord_(totalWord) {
    // The two callbacks let the shared vw helpers read and put back bytes through the same counted
    // stream as this class. They hold this pointer, so a reader must stay where it was built and
    // not be copied or moved.
    in_.get = [this] { return next(); };
    in_.unget = [this](int b) { unget(b); };
  }

  // A null marker selects the Volkswriter records, any other the Total Word section. Returns 0 or
  // an error code.
  int readLayouts(int document, const vw::TotalWordMarker* marker);
  void writePrologue();
  void convert(uint32_t textEnd);

 private:
  int next() { return counted_.getCountedByte(); }
  void unget(int b) { counted_.ungetCountedByte(b); }
  // Writes a character of the body text and moves the column with it. A character sent straight to
  // io_.putByte leaves column_ alone, and later tabs would then be measured from the wrong place.
  void put(uint8_t b) {
    io_.putByte(b);
    ++column_;
  }

  Settings settingsOf(const vw::LayoutRecord& r) const;
  void writeStops(const Settings& s);
  void writeDump(const vw::LayoutRecord& r, int last);
  void totalWordStops(const vw::TotalWordLayout& l);
  void totalWordIndent();

  void text(uint8_t b);
  void control(uint8_t byte);
  void lineEnd();
  void paragraphIndent();
  void tab();
  void centre();
  void sequence();
  void noteMark();
  void commandLine();
  void note();
  void runningHead(bool head);
  void copyText();
  std::string restOfLine();
  void skipLine();
  void selectVolkswriterLayout();
  void selectTotalWordLayout();
  void closeFlushRight();

  Engine& eng_;
  Streams& io_;
  ms::SharedReader counted_;
  vw::ByteInput in_;
  vw::AttributeState attr_;
  const bool totalWord_;
  // An empty list stands for the built-in layout; both places that pick a record make that
  // substitution themselves.
  std::vector<vw::LayoutRecord> records_;
  // The record of the layout now in force. selectVolkswriterLayout compares the next one with it,
  // to write only the differences.
  vw::LayoutRecord inForce_{};
  // Entry n - 1 is layout n. The prologue takes entry 0 and a layout change takes entries up to 99
  // without looking at the size, so the parser has to return all 100, whichever ones the section
  // defines.
  std::vector<vw::TotalWordLayout> twLayouts_;
  int layout_ = 1;
  int sequenceColumn_ = 0;  // where an 08h sequence came in this paragraph
  int spacing_ = 2;  // Total Word: half lines in force
  Settings current_;
  int ll_ = 0;  // Total Word: the left offset added to every column
  // justifying_ tells whether a justify-start is open in the output, justifyAlways_ whether the
  // Total Word layout wants one. The two may differ between a layout change and the next paragraph
  // end.
  bool justifying_ = false, justifyAlways_ = false, lineBreakMode_ = true;
  // startColumn_ is the column below which blanks count as margin. linePlace_ is 0 on a
  // paragraph's first line, 1 on its second and 2 on all later ones.
  int column_ = 1, startColumn_ = 1, linePlace_ = 0;
  int pageLength_ = 55, lineCount_ = 1, pageCount_ = 1;
  vw::LineEndState ends_;
  bool pendingFlushRight_ = false;
  bool hangCodeDue_ = false;  // a hanging layout whose paragraphs no line end has indented yet
  // commandLine_ makes the next lineEnd() treat the line as a command's own. quietAfterHead_ holds
  // back paragraph ends after a head until text comes. skipLeading_ drops the blanks that open a
  // wrapped line.
  bool commandLine_ = false, quietAfterHead_ = false, skipLeading_ = false;
  bool noteFlag_ = false, textSincePage_ = false, ended_ = false;
  bool lineHasText_ = false;
  // The last byte convert() handled, with 0Ah standing for a finished line, and the byte that came
  // before the current line end or control byte. Two line ends in a row are recognised through
  // them.
  int previous_ = 0x0A, beforeLineEnd_ = 0x0A;
  int lastHead_ = -1, lastHeadNumber_ = -1;  // 0 head, 1 foot; the line number
  std::vector<uint8_t> noteHold_;
  // noteOpen_ holds between NOTE and FNOTE. haveNoteHold_ says that a mark is waiting for its
  // note, even if no bytes were held. lineDone_ tells commandLine() that the handler has already
  // placed the input where reading goes on.
  bool noteOpen_ = false, haveNoteHold_ = false, lineDone_ = false;
  int noteColumn_ = 1, marks_ = 0;
  bool columnsOn_ = false;
};

// Turns a record's ruler into margins, indent and stops. With the ruler's left margin at 10 and
// its indent at 5, hanging is set, hangWidth is 5, column 10 becomes a plain stop, stops from 6 to
// 9 are dropped, and left ends as 5.
Settings VolkswriterReader::settingsOf(const vw::LayoutRecord& r) const {
  Settings s;
  // The length is stored low byte first and capped at the ruler's 249 bytes, so a damaged length
  // cannot carry the scan beyond it.
  const size_t length = std::min<size_t>(r[RULER_LENGTH] | r[RULER_LENGTH + 1] << 8, RULER_MAX);
  const vw::RulerScan scan = vw::scanRuler(std::span(r).subspan(RULER_AT, RULER_MAX), length, {true, '.'});
  s.left = scan.left, s.right = scan.right, s.hardLineEnds = scan.hardLineEnds;
  s.columnMarker = scan.columnMarker;
  if (scan.decimalChar >= 0) s.decimalChar = scan.decimalChar;
  if (scan.indent >= 0 && scan.indent < scan.left) {
    s.hanging = true;
    s.hangWidth = scan.left - scan.indent;
    s.indent = scan.indent;
  } else {
    s.indent = scan.indent;
  }
  // The gutter is what lies between the column marker and the right margin: right 65 and marker 60
  // give 4. A marker at or beyond the margin gives 0 instead of a negative width.
  if (s.columnMarker >= 0) s.gutter = std::max(s.right - s.columnMarker - 1, 0);
  // Stops: '+' and the decimal character; with a hanging indent the old
  // left margin is one, and none lies between the indent and it.
  std::vector<std::pair<int, uint8_t>> stops;
  for (int c : scan.stops)
    if (!s.hanging || c <= s.indent || c >= scan.left) stops.push_back({c, 'N'});
  for (int c : scan.decimalStops) stops.push_back({c, 'D'});
  if (s.hanging) stops.push_back({scan.left, 'N'});
  else if (scan.indent >= 0) stops.push_back({scan.indent, 'N'});
  // The pairs sort by column and then by kind, and unique keeps the first of each column. Since
  // 'D' sorts before 'N', a decimal stop wins over a plain one at the same column.
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.first == b.first; }), stops.end());
  for (auto& [c, k] : stops) s.stops.push_back(c), s.kinds.push_back(k);
  // The text's left margin becomes the indent column. paragraphIndent() adds hangWidth again for
  // the lines after the first.
  if (s.hanging) s.left = s.indent;
  return s;
}

// Replaces the engine's whole stop table and writes it. Stops above TAB_STOP_COLUMNS are left out,
// and only the first TAB_KINDS_WRITTEN keep their kind.
void VolkswriterReader::writeStops(const Settings& s) {
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.count = static_cast<uint16_t>(std::min<size_t>(s.stops.size(), TAB_STOP_COLUMNS));
  for (size_t i = 0; i < t.count; ++i) {
    t.positions[i] = static_cast<uint16_t>(s.stops[i]);
    if (i < TAB_KINDS_WRITTEN) t.kinds[i] = s.kinds[i];
  }
  writeTabStops(eng_, 0);
}

// The last argument is the number of the layout. The hard-line-end flag comes from current_ and
// not from r, so current_ must already hold the settings of that same record.
void VolkswriterReader::writeDump(const vw::LayoutRecord& r, int last) {
  beginCode(io_, roleCode("layout-dump"));
  writeTextParam(io_, "v3.0");
  dec(0);
  dec(current_.hardLineEnds ? 1 : 0);
  for (size_t at : DUMPED) dec(r[at]);
  dec(0);
  dec(last);
  endCode(io_);
}

int VolkswriterReader::readLayouts(int document, const vw::TotalWordMarker* marker) {
  if (marker == nullptr) return vw::readVolkswriterLayouts(eng_.files, document, records_);
  const uint32_t from = marker->at + 1, to = marker->sectionEnd;
  // When the section's end does not lie beyond its start, the string stays empty; nothing is read,
  // and the parser gets an empty section.
  std::string section(to > from ? to - from : 0, '\0');
  eng_.files.seekFile(document, from, 0);
  if (!section.empty() && eng_.files.readFile(document, section.data(), static_cast<uint32_t>(section.size())) < 0)
    return ERR_READ;
  // Back to the start of the file, because the text is read from there through the same handle.
  eng_.files.seekFile(document, 0, 0);
  twLayouts_ = vw::parseTotalWordSection(section);
  return 0;
}

// A Total Word layout's stops by column, each with its kind; with a
// hanging indent the left margin and the indent column are stops too.
void VolkswriterReader::totalWordStops(const vw::TotalWordLayout& l) {
  // The stops are appended to current_, so whoever calls this for a new layout must clear the old
  // stops and kinds first.
  std::vector<std::pair<int, uint8_t>> stops;
  for (int i = 0; i < vw::TOTAL_WORD_STOPS; ++i)
    if (l.stops[static_cast<size_t>(i)] != 0) stops.push_back({l.stops[static_cast<size_t>(i)], l.kinds[static_cast<size_t>(i)]});
  if (l.indent != 0 && l.indent < l.left) stops.push_back({l.left, 'N'}), stops.push_back({l.indent, 'N'});
  // The sort is stable and the layout's own stops were pushed first. Where one falls on the left
  // margin or the indent, unique therefore keeps it with its kind and drops the added 'N'.
  std::stable_sort(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.first < b.first; });
  stops.erase(std::unique(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.first == b.first; }), stops.end());
  for (auto& [c, k] : stops) current_.stops.push_back(c), current_.kinds.push_back(k);
}

// A Total Word paragraph under a hanging indent: the first line back at
// the indent, the others at the left margin.
void VolkswriterReader::totalWordIndent() {
  // Needs layout_ and current_.stops to belong to the same layout. With left 10, indent 5, ll 0
  // and stops 5, 7 and 10, it writes a first-line-indent of 5, indents from 5 to 7 and from 7 to
  // 10, then back-tabs of 3 and 2 that bring the first line to column 5 again.
  if (!totalWord_ || layout_ < 1 || layout_ > static_cast<int>(twLayouts_.size())) return;
  const vw::TotalWordLayout& l = twLayouts_[static_cast<size_t>(layout_ - 1)];
  if (l.indent == 0 || l.indent >= l.left) return;
  const int ll = l.ll;
  if (l.left + ll - l.indent > 0) {
    decimals(roleCode("first-line-indent"), {l.left + ll - l.indent, 0});
  }
  std::vector<int> used;
  int previous = l.indent;
  for (int stop : current_.stops) {
    // Stops left of the indent, and the indent itself, are no steps on the way to the left margin.
    if (stop + ll < l.indent + ll || stop == l.indent) continue;
    if (stop > l.left) break;
    vw::writeCodeWithParams(io_, roleCode("indent-to-tab"), previous + ll, stop + ll);
    used.push_back(previous);
    previous = stop;
  }
  // Undoes the indents in reverse order, one back-tab for each, so that the steps back match the
  // steps out.
  for (auto it = used.rbegin(); it != used.rend() && previous > l.indent; ++it) {
    decimals(roleCode("back-tab"), {previous - *it});
    previous = *it;
  }
}

void VolkswriterReader::writePrologue() {
  if (totalWord_) {
    const vw::TotalWordLayout& l = twLayouts_[0];
    beginCode(io_, roleCode("page-length"));
    // A layout without a page length gets 54 text lines; the same 54 goes into pageLength_ below,
    // so that the soft page breaks agree with the code written here.
    for (int v : l.pageLength == 0 ? std::array<int, 4>{66, 0, 66, 54} : std::array<int, 4>{66, l.pageLength, 66, l.pageLength})
      dec(v);
    endCode(io_);
    pageLength_ = l.pageLength == 0 ? 54 : l.pageLength;
    if (l.le != 0) {
      decimals(roleCode("even-page-offset"), {l.le});
    }
    // ll_ shifts every column of the layout. The stops in current_ stay without it and get it
    // through the second argument of writeTabStops, while current_.left and current_.right include
    // it.
    ll_ = l.ll;
    current_.left = l.left, current_.right = std::max(l.right, l.rightLimit) + l.ll;
    decimals(roleCode("margins"), {l.left + ll_, l.right + ll_, l.left + ll_, l.right + ll_});
    totalWordStops(l);
    TabStopTable& t = eng_.tabs;
    t = TabStopTable{};
    t.count = static_cast<uint16_t>(current_.stops.size());
    for (size_t i = 0; i < t.count; ++i) {
      t.positions[i] = static_cast<uint16_t>(current_.stops[i]);
      if (i < TAB_KINDS_WRITTEN) t.kinds[i] = current_.kinds[i];
    }
    writeTabStops(eng_, l.left + ll_);
    current_.left = l.left + ll_;
    justifyAlways_ = l.justified;
    if (justifyAlways_) {
      code(roleCode("justify-start"));
      justifying_ = true;
    }
    // With the start column at 1, convert() takes no blanks off the first line as margin. From the
    // first line end on, the layout's left margin applies.
    startColumn_ = 1;
    return;
  }
  const vw::LayoutRecord r = records_.empty() ? vw::builtInRecord() : records_[0];
  inForce_ = r;
  const int page = r[PAGE_LENGTH], first = r[FIRST_LINE], last = r[LAST_LINE];
  pageLength_ = std::max(last - first + 1, 1);
  decimals(roleCode("page-length"), {65, 55, page, last - first + 1});
  vw::writeCodeWithParams(io_, roleCode("top-margin"), 5, first - 1);
  decimals(roleCode("bottom-margin"), {page - last});
  decimals(roleCode("lines-per-inch"), {6, r[LINES_PER_INCH]});
  current_ = settingsOf(r);
  hangCodeDue_ = current_.hanging;
  if (current_.hanging) {
    decimals(roleCode("hanging-indent"), {current_.left + current_.hangWidth, current_.indent});
  }
  const int binding = r[BINDING];
  // A layout change writes the old margins and then the new ones. No layout comes before this one,
  // so the fixed pair 10 and 65 stands in the place of the old.
  decimals(roleCode("margins"), {10, 65, current_.left + binding, current_.right});
  if (current_.hanging && current_.left + binding != 0) {
    decimals(roleCode("indent-width"), {current_.hangWidth});
  }
  if (current_.columnMarker >= 0) {
    decimals(roleCode("column-gutter"), {5, 5, current_.gutter, current_.gutter});
  }
  hexes(roleCode("decimal-character"), {'.', static_cast<uint8_t>(current_.decimalChar)});
  writeStops(current_);
  // Record value 0 corresponds to 2, the value taken as the starting point, so no code is needed;
  // value 1 gives (1 + 1) * 2 = 4.
  if (r[SPACING] != 0) {
    decimals(roleCode("line-spacing"), {2, (r[SPACING] + 1) * 2});
  }
  // Pitch 0 means 10. A pitch above 20 is remembered but writes no font change.
  attr_.pitch = r[PITCH] == 0 ? 10 : r[PITCH];
  if (attr_.pitch <= 20) vw::changeFont(io_, attr_, 1);
  justifying_ = r[JUSTIFIED] == 1;
  code(justifying_ ? roleCode("justify-start") : roleCode("justify-end"));
  if (binding != 0) {
    decimals(roleCode("binding-gutter"), {binding});
  }
  if (r[MICROJUSTIFY] == 1) code(roleCode("microjustify"));
  // The attribute bits are set together with the codes. attr_ is what the shared control handling
  // works from, so a code written without its bit would leave the two out of step.
  if (r[BOLD_ON] == 1) code(roleCode("bold-start")), attr_.attributes |= vw::BOLD;
  if (r[SHADOW_ON] == 1) code(roleCode("shadow-start")), attr_.attributes |= vw::SHADOW;
  for (auto [field, role] : {std::pair{EVEN_OFFSET, roleCode("even-page-offset")}, std::pair{COLUMN_GAP, roleCode("column-gap")}})
    if (r[field] != 0) {
      decimals(role, {r[field]});
    }
  lineBreakMode_ = r[LINE_BREAK_MODE] == 1;
  code(lineBreakMode_ ? roleCode("line-break-mode start") : roleCode("line-break-mode end"));
  writeDump(r, 1);
  // Blanks up to the left margin are taken as margin from the first line on.
  startColumn_ = current_.left;
}

void VolkswriterReader::convert(uint32_t textEnd) {
  // Must be set before the first read. In a Total Word document this end lies before the marker,
  // which keeps the layout section out of the text.
  counted_.state.textEnd = textEnd;
  while (!ended_) {
    const int b = next();
    if (b < 0) break;
    const int before = previous_;
    // The blanks before a line's start column are its margin.
    if (column_ < startColumn_ && !skipLeading_) {
      // With the left margin at 10, nine blanks are dropped while the column goes from 1 to 10,
      // and a tenth is text. Skipped blanks do not touch previous_, so a line holding only margin
      // blanks still counts as empty.
      if (b == ' ') {
        ++column_;
        continue;
      }
      // A byte other than a blank that comes too early is placed at the start column.
      column_ = startColumn_;
    }
    if (skipLeading_) {
      if (b == ' ') continue;
      // The wrapped line's first byte stands at its start column: the
      // blanks after it are the line's own.
      skipLeading_ = false;
      column_ = std::max(column_, startColumn_);
    }
    // A hanging paragraph that no paragraph end has indented (the first
    // under its layout): its second line moves to the old left margin.
    if (hangCodeDue_ && linePlace_ == 1 && !lineHasText_ && !totalWord_ && current_.hanging) {
      vw::writeCodeWithParams(io_, roleCode("left-indent"), current_.indent, current_.indent + current_.hangWidth);
      // Due once for each layout; paragraphIndent() clears the flag too when it gets there first.
      hangCodeDue_ = false;
    }
    previous_ = b;
    if (b == 0x0D) {
      // CR LF is a line end. A CR followed by anything else becomes a code of its own, and the
      // byte after it is put back to be read as usual.
      const int d = next();
      if (d == 0x0A) {
        beforeLineEnd_ = before;
        lineEnd();
        // If the next line is empty, its line end finds 0Ah before it, and lineEnd() takes it for
        // a paragraph end.
        previous_ = 0x0A;
        continue;
      }
      unget(d);
      code(roleCode("carriage-return"));
    } else if (b >= 0x80) {
      vw::writeExtendedChars(io_, in_, static_cast<uint8_t>(b));
      ++column_;
    } else if (b < 0x20) {
      beforeLineEnd_ = before;
      control(static_cast<uint8_t>(b));
    } else if (b == '.' && (totalWord_ ? linePlace_ == 0 : !lineHasText_)) {
      // Two points open a command line; a single one is text, and the byte after it goes back. The
      // condition rests on the paragraph's line for Total Word and on the text seen so far in the
      // line for Volkswriter.
      const int d = next();
      if (d == '.') {
        commandLine();
        // The command line is used up to its end, so the next byte is seen as following a line
        // end.
        previous_ = 0x0A;
        continue;
      }
      unget(d);
      text('.');
    } else {
      text(static_cast<uint8_t>(b));
    }
  }
  // Columns still open when the text ends are closed here, since no later layout will do it.
  if (columnsOn_) code(roleCode("columns-end"));
}


void VolkswriterReader::text(uint8_t b) {
  // The flags set here let page breaks, notes and command lines know that text has been written;
  // clearing quietAfterHead_ makes paragraph ends count again after a head.
  put(b);
  lineHasText_ = true;
  textSincePage_ = true;
  quietAfterHead_ = false;
}

void VolkswriterReader::control(uint8_t byte) {
  const vw::ControlRow* row = vw::findControl(io_, CONTROLS, byte);
  // The shared handler gets the first chance at every known control byte and returns true when it
  // has dealt with it. The switch sees only what it leaves.
  if (row == nullptr || vw::sharedControl(io_, attr_, ends_, *row, beforeLineEnd_)) return;
  switch (row->kind) {
    case vw::Control::LINE_END:
      lineEnd();
      previous_ = 0x0A;
      break;
    case vw::Control::VERTICAL_TAB:
      noteFlag_ = false;
      if (totalWord_) {
        put(' ');
        // Each byte of the stretch becomes one blank and so does the opening 0Bh, but not the byte
        // that closes it: 0Bh, five bytes and 0Bh give six blanks.
        for (int b = next(); b >= 0 && b != 0x0B && b != 0x14; b = next()) put(' ');
      } else {
        hexes(roleCode("control-character"), {0x0B});
      }
      break;
    case vw::Control::NOTE_FLAG:
      noteFlag_ = false;
      break;
    case vw::Control::SEQUENCE:
      sequence();
      break;
    case vw::Control::TAB:
      tab();
      break;
    case vw::Control::NOTE_MARK:
      noteMark();
      break;
    case vw::Control::CENTRE:
      centre();
      break;
    case vw::Control::END_OF_FILE: {
      // 1Ah 1Ah "LAYOUT 00" ends the text; a lone 1Ah is dropped.
      std::array<int, 10> ahead{};
      // The first 1Ah has been read already, so the ten bytes looked at are the second one and the
      // nine characters of "LAYOUT 00". They go back last byte first, which leaves the input as it
      // was, whether they match or not.
      for (int& a : ahead) a = next();
      for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) unget(*it);
      static constexpr char END[] = "\x1a" "LAYOUT 00";
      bool same = true;
      for (size_t i = 0; i < 10 && same; ++i) same = ahead[i] == static_cast<uint8_t>(END[i]);
      if (same) ended_ = true;
      break;
    }
    default:
      break;
  }
}

// The aligned text is adjusted before its end code is written. The pending flag makes a call
// without an open flush-right start harmless, so callers need not test for it.
void VolkswriterReader::closeFlushRight() {
  if (!pendingFlushRight_) return;
  fixAlignedLine(eng_, current_.left, current_.right);
  code(roleCode("flush-right-end"));
  pendingFlushRight_ = false;
}

// A tab to the first stop beyond the column (a stop at column 1 is none).
void VolkswriterReader::tab() {
  closeFlushRight();
  // The stops ascend, so the first one beyond the column is the nearest: at column 7 with stops 5,
  // 10 and 15 the tab goes to 10. When no stop lies beyond, nothing is written and the column
  // stays.
  for (size_t i = 0; i < current_.stops.size(); ++i) {
    const int stop = current_.stops[i];
    if (stop <= column_ || stop == 1) continue;
    column_ = stop;
    const uint8_t kind = current_.kinds[i];
    if (kind == 'D') {
      code(roleCode("decimal-tab"));
    } else if (kind == 'R') {
      // The text after this tab has to end at the stop. It can be placed only when it is complete,
      // so the end code waits for closeFlushRight().
      decimals(roleCode("flush-right-start"), {46, stop, stop});
      pendingFlushRight_ = true;
    } else {
      code(roleCode("tab"));
    }
    return;
  }
}

// The paragraph's indent codes at its start, as the layout gives them.
void VolkswriterReader::paragraphIndent() {
  // With a hanging indent from 5 to 10, the whole paragraph is indented to 10 and a back-tab of 5
  // returns its first line to column 5. An ordinary indent only moves from the left margin to the
  // indent column.
  if (totalWord_ || current_.indent < 0) return;
  if (current_.hanging) {
    hangCodeDue_ = false;
    vw::writeCodeWithParams(io_, roleCode("left-indent"), current_.indent, current_.indent + current_.hangWidth);
    decimals(roleCode("back-tab"), {current_.hangWidth});
  } else {
    vw::writeCodeWithParams(io_, roleCode("left-indent"), current_.left, current_.indent);
  }
}

void VolkswriterReader::lineEnd() {
  if (commandLine_) {  // a command line's own line end: a paragraph end, not counted
    commandLine_ = false;
    // The command itself leaves no line behind; a new-line is needed only when text already stood
    // on it.
    if (lineHasText_) code(roleCode("hard new-line"));
    ends_.paragraphEnd = false;
    lineHasText_ = false;
    linePlace_ = 0;
    column_ = 1;
    startColumn_ = current_.left;
    return;
  }
  if (ends_.pendingPage != 0) {
    // State 1 always ends the line before the page break. States 2 and 3 do so only if something
    // other than the mark itself, 15h or 14h, stands right before the line end.
    const bool lineBefore = ends_.pendingPage == 1 || (ends_.pendingPage == 2 && beforeLineEnd_ != 0x15) ||
                            (ends_.pendingPage == 3 && beforeLineEnd_ != 0x14);
    if (lineBefore) code(roleCode("hard new-line"));
    // Justification is closed before the break and, if the layout asks for it, opened again on the
    // new page.
    if (totalWord_ && justifying_) code(roleCode("justify-end")), justifying_ = false;
    code(roleCode("hard page-break"));
    code(roleCode("hard new-line"));
    if (totalWord_ && justifyAlways_) code(roleCode("justify-start")), justifying_ = true;
    ++pageCount_;
    lineCount_ = 1;
    ends_.pendingPage = 0;
    linePlace_ = 0;
    textSincePage_ = false;
  } else {
    // A line end is a paragraph end when a control byte has announced it or when it directly
    // follows another line end.
    const bool paragraph = ends_.paragraphEnd || beforeLineEnd_ == 0x0A;
    if (paragraph) {
      // Here a layout change reaches the justification: an old one is closed before the
      // paragraph's new-line, a new one is opened after it. Doing it at the change itself would
      // cut into the paragraph being written.
      if (totalWord_ && justifying_ && !justifyAlways_) code(roleCode("justify-end")), justifying_ = false;
      if (!quietAfterHead_) {
        closeFlushRight();
        code(roleCode("hard new-line"));
        if (totalWord_ && justifyAlways_ && !justifying_) code(roleCode("justify-start")), justifying_ = true;
        paragraphIndent();
        totalWordIndent();
      }
      linePlace_ = 0;
      // The sequence column applies to the paragraph it was found in and must not indent the next.
      sequenceColumn_ = 0;
    } else if (current_.hardLineEnds) {
      code(roleCode("hard new-line"));
      linePlace_ = 0;
    } else {
      closeFlushRight();
      // A wrapped line ends softly only in line-break mode; otherwise the line ends of the
      // document are kept as they are.
      code(lineBreakMode_ ? roleCode("soft new-line") : roleCode("hard new-line"));
      skipLeading_ = true;
      // The first wrapped line of a paragraph with a sequence in it starts
      // at the sequence's column.
      if (linePlace_ == 0 && sequenceColumn_ > 0) {
        // Indents from stop to stop until the sequence's column is reached. With stops 5, 10 and
        // 15, a sequence at 10 gives one indent from 5 to 10; a sequence at 12 adds the one from
        // 10 to 15.
        for (size_t i = 0; i + 1 < current_.stops.size() && current_.stops[i] < sequenceColumn_; ++i)
          vw::writeCodeWithParams(io_, roleCode("left-indent"), current_.stops[i] + ll_, current_.stops[i + 1] + ll_);
      }
      // The value stops at 2, so 1 marks the second line of a paragraph and no other; the late
      // hanging indent in convert() depends on that.
      linePlace_ = std::min(linePlace_ + 1, 2);
    }
    // A paragraph end on a page's last line stays; the page then breaks.
    if (++lineCount_ > pageLength_) {
      code(roleCode("soft page-break"));
      ++pageCount_;
      lineCount_ = 1;
    }
  }
  ends_.paragraphEnd = false;
  lineHasText_ = false;
  // The next line is measured from column 1 again. The start column is taken anew because a
  // centred line or a layout change may have replaced it.
  column_ = 1;
  startColumn_ = current_.left;
}

// 07h: the line so far is centred. Its text is taken back to the last
// code that is not an attribute or a character, its leading blanks left out.
void VolkswriterReader::centre() {
  // Codes that may stand inside the centred text. Any code not listed ends the search, so the
  // codes at the start of the line stay where they are.
  static constexpr Code PASSED[] = {
      roleCode("optional-hyphen"), roleCode("font-change"), roleCode("underline-start"), roleCode("underline-end"),
      roleCode("strike-out-start"), roleCode("strike-out-end"), roleCode("shadow-start"), roleCode("shadow-end"),
      roleCode("bold-start"), roleCode("bold-end"), roleCode("subscript-start"), roleCode("subscript-end"),
      roleCode("superscript-start"), roleCode("superscript-end"), roleCode("hard-space"),
      roleCode("extended-character"), roleCode("control-character")};
  TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        if (!u.isCode) return false;
        for (Code c : PASSED)
          if (u.is(c)) return false;
        return true;
      },
      CENTRE_LOOK_BACK);
  // The text before the mark follows a centred part of the same line. It goes back unchanged, and
  // no second centring is opened.
  if (t.end == TakeBackEnd::STOP && t.stop.is(roleCode("centre-end"))) {
    writeAgain(io_, t.bytes);
    return;
  }
  size_t leading = 0;
  while (leading < t.bytes.size() && t.bytes[leading] == ' ') ++leading;
  // Margins 10 and 65 give 10 + 55 / 2 = 37, rounded down. When the right margin does not lie
  // beyond the left, the left margin serves as the middle.
  const int middle = current_.right > current_.left ? current_.left + (current_.right - current_.left) / 2 : current_.left;
  decimals(roleCode("centre-start"), {0, middle, current_.left + static_cast<int>(leading)});
  // For the rest of this line, blanks before the middle column are dropped as margin; the next
  // line end sets the start column back.
  startColumn_ = middle;
  writeAgain(io_, std::vector<uint8_t>(t.bytes.begin() + static_cast<long>(leading), t.bytes.end()));
  code(roleCode("centre-end"));
}

// 08h: a length, a kind and the rest; kind 2 changes the font, kind 3
// (Total Word) puts a tab stop at the column.
void VolkswriterReader::sequence() {
  sequenceColumn_ = column_;
  const int n = next(), kind = next();
  if (n < 0 || kind < 0) eng_.raiseError(ERR_READ);
  std::vector<int> rest;
  // The length counts itself and the kind, so the loop starts at 2: a length of 5 leaves three
  // bytes. They are read for unknown kinds as well, or they would turn up as text.
  for (int i = 2; i < n; ++i) {
    const int b = next();
    if (b < 0) eng_.raiseError(ERR_READ);
    rest.push_back(b);
  }
  if (kind == 2 && !rest.empty() && rest[0] >= '1' && rest[0] <= '4') {
    vw::changeFont(io_, attr_, rest[0] - '0');
  } else if (kind == 3 && totalWord_) {
    if (std::find(current_.stops.begin(), current_.stops.end(), column_) == current_.stops.end()) {
      const auto at = std::lower_bound(current_.stops.begin(), current_.stops.end(), column_);
      // The kind goes in first, while the iterator into stops is still valid; the insertion into
      // stops may invalidate it. Both land at the same index, which keeps the lists parallel.
      current_.kinds.insert(current_.kinds.begin() + (at - current_.stops.begin()), 'N');
      current_.stops.insert(at, column_);
    }
    // The line so far goes after the new stops: back to its line start.
    TakenBack t = takeBackUntil(
        io_, [](const OutputUnit& u) { return u.is(roleCode("hard new-line")) || u.is(roleCode("tab-stops")); },
        2048 + 512);
    // A stop table at the start of the line is replaced by the new one. The search leaves the unit
    // it stopped at in the output, so a second call takes back exactly that one.
    if (t.end == TakeBackEnd::STOP && t.stop.is(roleCode("tab-stops"))) {
      bool first = true;
      takeBackUntil(io_, [&](const OutputUnit&) { return !std::exchange(first, false); }, 4096);
    }
    writeStops(current_);
    writeAgain(io_, t.bytes);
  }
}

// 17h: a note mark. Its number, then the rest of its line waits in a
// buffer until the note's text (NOTE ... FNOTE) has been written.
void VolkswriterReader::noteMark() {
  // In a Volkswriter document the marks come in pairs, one before the number and one after it. In
  // a Total Word document each mark counts as an opening one.
  if (!totalWord_ && (marks_++ % 2) == 1) return;  // every second one closes the mark
  noteFlag_ = true;
  noteHold_.clear();
  haveNoteHold_ = true;
  int b = next();
  // The mark's own number is read and dropped, with one control byte allowed on either side. A CR
  // after it is kept, since it ends the line; the first byte that does not belong goes back.
  if (b >= 0 && b < 0x20) b = next();
  for (; b >= '0' && b <= '9'; b = next()) {
  }
  if (b >= 0 && b < 0x20 && b != 0x0D) b = next();
  unget(b);
  noteColumn_ = column_;
  // With no text yet on this page nothing is held, and the line is read on as it stands.
  // haveNoteHold_ is set all the same, so the NOTE command still opens a note.
  if (!textSincePage_) return;
  for (;;) {
    const int c = next();
    if (c < 0) break;
    // The CR and the byte after it are held too, so the line gets its own end back when note()
    // returns the bytes.
    noteHold_.push_back(static_cast<uint8_t>(c));
    if (c == 0x0D) {
      const int d = next();
      if (d >= 0) noteHold_.push_back(static_cast<uint8_t>(d));
      break;
    }
  }
  // What follows (NOTE ... FNOTE) starts a line of its own.
  lineHasText_ = false;
  previous_ = 0x0A;
}

std::string VolkswriterReader::restOfLine() { return vw::readRestOfLine(in_); }

void VolkswriterReader::skipLine() { vw::skipToLineEnd(in_); }

// A ".." line: its name found by walking the table (each character goes
// on from the row last matched to the first whose name has it there).
void VolkswriterReader::commandLine() {
  std::string read;
  size_t row = 0;
  const CommandRow* taken = nullptr;
  for (size_t i = 0; i < LONGEST_NAME && taken == nullptr; ++i) {
    // A line end inside the name is put back, because the rest of the method still has to find it.
    const int b = next();
    if (b < 0 || b == 0x0D || b == 0x0A) {
      unget(b);
      break;
    }
    read.push_back(static_cast<char>(b));
    // On from the row last matched to the first that agrees so far.
    const auto agrees = [&](const CommandRow& r) {
      if (std::strlen(r.name) <= i) return false;
      for (size_t k = 0; k <= i; ++k)
        if (r.name[k] != std::toupper(static_cast<uint8_t>(read[k]) & 0x7F)) return false;
      return true;
    };
    while (row < std::size(COMMANDS) && !agrees(COMMANDS[row])) ++row;
    if (row == std::size(COMMANDS)) break;
    // The name counts as soon as its last letter is read; whatever follows is left for the
    // handler.
    if (std::strlen(COMMANDS[row].name) == i + 1) taken = &COMMANDS[row];
  }
  // Set before any handler runs, so that the lineEnd() called below takes the branch for command
  // lines.
  commandLine_ = true;
  if (taken == nullptr) {
    // An unknown command is not lost: the characters already read and the rest of its line are
    // kept as hidden text.
    beginCode(io_, roleCode("hidden-text"));
    writeTextParam(io_, read + restOfLine());
    endCode(io_);
    skipLine();
    lineEnd();
    return;
  }
  if (taken->code != NONE) beginCode(io_, taken->code);
  switch (taken->kind) {
    case Command::CMD:
      vw::copyCommandParams(io_, in_);
      break;
    case Command::PLAIN:
    case Command::FILE:
      noteFlag_ = false;
      break;
    case Command::COLUMN:
      break;
    case Command::FOOT:
    case Command::HEAD:
      runningHead(taken->kind == Command::HEAD);
      break;
    case Command::LAYOUT:
      if (totalWord_) selectTotalWordLayout();
      else selectVolkswriterLayout();
      break;
    case Command::NOTE:
      note();
      break;
    case Command::PAGE:
      lineCount_ = 1;
      // While a note mark is waiting, PAGE only restarts the line count and writes no break.
      if (!noteFlag_) code(roleCode("hard page-break"));
      break;
    case Command::PAUSE:
    case Command::PRINT:
      writeTextParam(io_, restOfLine());
      break;
    case Command::PGNO: {
      const int n = vw::readPageNumber(in_);
      // The third and fourth values are the new number, the first two the page count so far.
      // Without a number, 1 is written and the count goes on unchanged.
      for (int v : {0, pageCount_, 0, n < 0 ? 1 : n}) dec(v);
      if (n >= 0) pageCount_ = n;
      break;
    }
    case Command::TWFMT:
      if (totalWord_) selectTotalWordLayout();
      break;
  }
  if (taken->code != NONE) endCode(io_);
  // After a note or an unknown layout number the input already stands where reading must go on.
  // Skipping to a line end here would lose text, and the flag must be cleared for the next
  // command.
  if (std::exchange(lineDone_, false)) {
    commandLine_ = false;
    return;
  }
  if (!ended_) skipLine();
  lineEnd();
}

// NOTE and FNOTE come in pairs: the first opens the note's text, the second
// ends it and puts the rest of the marked line back into the input.
void VolkswriterReader::note() {
  // Without a waiting mark there is nothing to attach the note to, so the command only clears the
  // flag.
  if (!haveNoteHold_) {
    noteFlag_ = false;
    return;
  }
  if (!noteOpen_) {
    beginCode(io_, roleCode("footnote"));
    for (int v : {0, 0, 0, 0, 0, 0, 1, 0xFF}) hex(static_cast<uint8_t>(v));
    dec(current_.left);
    dec(current_.right);
    hex(0x8D);
    endCode(io_);
    noteOpen_ = true;
    skipLine();
    // The note's own number at the start of its text is passed over.
    const int first = next();
    // For "12 See", the 1, the 2 and the blank are read and dropped, and the note starts at "See".
    // A point goes back, since it may open a command line; so does a CR directly after the number.
    if (first != '.') {
      int b = next();
      while (b >= '0' && b <= '9') b = next();
      if (b == 0x0D || b < 0) unget(b);
    } else {
      unget(first);
    }
    lineDone_ = true;
    return;
  }
  code(roleCode("footnote-end"));
  noteOpen_ = false;
  haveNoteHold_ = false;
  noteFlag_ = false;
  skipLine();
  // The marked line goes on after the note.
  for (auto it = noteHold_.rbegin(); it != noteHold_.rend(); ++it) unget(*it);
  noteHold_.clear();
  column_ = noteColumn_;
  lineHasText_ = true;
  lineDone_ = true;
}

// HEAD and FOOT: a two-digit line number and an alignment letter, then the
// text; the next line number of the same kind joins the head before it.
void VolkswriterReader::runningHead(bool head) {
  int b = next();
  while (b == ' ') b = next();
  char digits[2] = {'0', '2'};
  char letter = 'c';
  if (b >= '0' && b <= '9') {
    digits[0] = static_cast<char>(b);
    const int d = next();
    if (d >= '0' && d <= '9') {
      digits[1] = static_cast<char>(d);
      const int l = next();
      if (l > ' ') letter = static_cast<char>(l);
      else unget(l);
    } else {  // one digit and the letter: 0 and that digit
      digits[1] = digits[0], digits[0] = '0';
      if (d > ' ') letter = static_cast<char>(d);
      else unget(d);
    }
  } else {
    unget(b);
  }
  // An o or e before the alignment letter limits the head to 8 or 16 instead of 4, and a foot adds
  // 2: "03ol" gives 8 and alignment 1, and as a foot 10. A letter other than r, a or c counts as
  // alignment 1.
  int pages = 4;  // all
  const int lower = std::tolower(static_cast<uint8_t>(letter));
  if (lower == 'o' || lower == 'e') {
    pages = lower == 'o' ? 8 : 16;
    const int a = next();
    letter = a < 0 ? 'c' : static_cast<char>(a);
  }
  const int al = std::tolower(static_cast<uint8_t>(letter));
  const int alignment = al == 'r' ? 2 : al == 'a' ? 3 : al == 'c' ? 0 : 1;
  const int kind = pages + (head ? 0 : 2);
  const int number = (digits[0] - '0') * 10 + (digits[1] - '0');
  const int middle = current_.left + (current_.right - current_.left) / 2;
  bool joined = false;
  if (lastHead_ == (head ? 0 : 1) && number == lastHeadNumber_ + 1) {
    bool first = true;
    // The predicate passes the first unit and stops at the second, so exactly one unit is taken
    // back. If it is the end code of the head before, it stays out and this line continues that
    // head; if not, it is written again.
    TakenBack t = takeBackUntil(io_, [&](const OutputUnit&) { return !std::exchange(first, false); }, HEAD_LOOK_BACK);
    if (t.end == TakeBackEnd::STOP || t.end == TakeBackEnd::START) {
      const std::vector<uint8_t>& u = t.bytes;
      joined = u.size() > 5 && u[0] == IDF_ESC && packCodeName(std::string(u.begin() + 2, u.begin() + 5).c_str()) ==
                                                       codeNumber(roleCode("running-head-end"));
    }
    if (!joined) writeAgain(io_, t.bytes);
  }
  if (joined) {
    code(roleCode("hard new-line"));
  } else {
    beginCode(io_, head ? roleCode("header-start") : roleCode("footer-start"));
    hex(head ? 0 : 2);
    for (int v : {1, current_.left, current_.right, alignment}) dec(v);
    writeTextParam(io_, std::string_view(digits, 2));
    endCode(io_);
  }
  if (alignment == 0) {
    decimals(roleCode("centre-start"), {0, middle, current_.left});
  }
  copyText();
  if (alignment == 0) code(roleCode("centre-end"));
  beginCode(io_, roleCode("running-head-end"));
  // A head alone gets 2. A joined line has the number after the last one, which gives (1 + 1) * 2
  // = 4.
  dec(joined ? (number - lastHeadNumber_ + 1) * 2 : 2);
  hex(static_cast<uint8_t>(kind));
  endCode(io_);
  lastHead_ = head ? 0 : 1;
  lastHeadNumber_ = number;
  // The line end after a head is not a paragraph of the text, so nothing is written for it until
  // text comes.
  quietAfterHead_ = true;
}

// A head's text up to its CR: "##" the page number, controls as in the text.
void VolkswriterReader::copyText() {
  for (;;) {
    const int b = next();
    if (b < 0 || b == 0x0D || b == 0x0A) {
      // The line end goes back because commandLine() still skips to it after the head.
      unget(b);
      break;
    }
    if (b == '#') {
      // Only a double "#" is the page number. After a single one the next byte goes back and the
      // "#" is written as text.
      const int d = next();
      if (d == '#') {
        code(roleCode("page-number"));
        continue;
      }
      unget(d);
    }
    if (b >= 0x80) vw::writeExtendedChars(io_, in_, static_cast<uint8_t>(b));
    else if (b < 0x20) control(static_cast<uint8_t>(b));
    else io_.putByte(static_cast<uint8_t>(b));
  }
  // Attributes opened in the head must not run on into the text that follows it.
  vw::closeVolkswriterAttributes(io_, attr_);
}

// ..LAYOUT nnnn: another layout; only what differs is written. "000" ends
// the text; a number the file lacks keeps the line as text.
void VolkswriterReader::selectVolkswriterLayout() {
  std::array<int, 4> chars{};
  int number = 0;
  int blank = next();
  while (blank == ' ') blank = next();
  unget(blank);
  // Always four characters, of which only the digits count: "0002" gives 2. Reading a fixed number
  // lets the unknown-layout case below put back exactly what was taken.
  for (int& c : chars) {
    c = next();
    if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
  }
  if (chars[1] == '0' && chars[2] == '0' && chars[3] == '0') {
    ended_ = true;
    return;
  }
  const int count = records_.empty() ? 1 : static_cast<int>(records_.size());
  if (number < 1 || number > count) {
    // The characters of the number go back into the input and are read as text after the name.
    // lineHasText_ keeps the line from being taken for a command again, and lineDone_ keeps its
    // remainder from being skipped.
    for (const char* p = "..LAYOUT"; *p != 0; ++p) put(static_cast<uint8_t>(*p));
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) unget(*it);
    lineHasText_ = true;
    lineDone_ = true;
    return;
  }
  const vw::LayoutRecord r = records_.empty() ? vw::builtInRecord() : records_[static_cast<size_t>(number - 1)];
  // A reference, not a copy: inForce_ may be overwritten only after the last comparison below, or
  // every later difference would vanish.
  const vw::LayoutRecord& old = inForce_;
  const Settings s = settingsOf(r);
  const int binding = r[BINDING];
  if (r[LINES_PER_INCH] != old[LINES_PER_INCH]) {
    decimals(roleCode("lines-per-inch"), {old[LINES_PER_INCH], r[LINES_PER_INCH]});
  }
  if (s.left != current_.left || s.right != current_.right) {
    decimals(roleCode("margins"), {current_.left + binding, current_.right, s.left + binding, s.right});
  }
  if (s.gutter != current_.gutter) {
    decimals(roleCode("column-gutter"), {current_.gutter, current_.gutter, s.gutter, s.gutter});
  }
  if (s.decimalChar != current_.decimalChar) {
    beginCode(io_, roleCode("decimal-character"));
    hex(static_cast<uint8_t>(current_.decimalChar));
    hex(static_cast<uint8_t>(s.decimalChar));
    endCode(io_);
  }
  if (s.stops != current_.stops || s.kinds != current_.kinds) writeStops(s);
  if (r[SPACING] != old[SPACING]) {
    decimals(roleCode("line-spacing"), {(old[SPACING] + 1) * 2, (r[SPACING] + 1) * 2});
  }
  const int pitch = r[PITCH] == 0 ? 10 : r[PITCH];
  // The new pitch is stored before the call, since the font change works from attr_.
  if (pitch != attr_.pitch && pitch <= 20) {
    attr_.pitch = pitch;
    vw::changeFont(io_, attr_, 1);
  }
  const bool justified = r[JUSTIFIED] == 1, lineBreak = r[LINE_BREAK_MODE] == 1;
  if (justified != justifying_) code(justified ? roleCode("justify-start") : roleCode("justify-end"));
  // Bold and shadow defaults, on or off with the layout.
  for (auto [field, bit, on, off] : {std::tuple{BOLD_ON, vw::BOLD, roleCode("bold-start"), roleCode("bold-end")},
                                     std::tuple{SHADOW_ON, vw::SHADOW, roleCode("shadow-start"), roleCode("shadow-end")}})
    if ((r[field] == 1) != (old[field] == 1)) {
      code(r[field] == 1 ? on : off);
      if (r[field] == 1) attr_.attributes |= bit;
      else attr_.attributes &= static_cast<uint8_t>(~bit);
    }
  if (r[MICROJUSTIFY] == 1 && old[MICROJUSTIFY] != 1) code(roleCode("microjustify"));
  if (lineBreak != lineBreakMode_) code(lineBreak ? roleCode("line-break-mode start") : roleCode("line-break-mode end"));
  justifying_ = justified, lineBreakMode_ = lineBreak;
  // The settings are replaced after all comparisons but before writeDump(), which reads current_.
  current_ = s;
  hangCodeDue_ = current_.hanging;
  inForce_ = r;
  layout_ = number;
  writeDump(r, number);
}

// TWFMT n (and LAYOUT in a Total Word document): the margins and stops of
// layout n, with its spacing and columns.
void VolkswriterReader::selectTotalWordLayout() {
  int b = next();
  while (b == ' ') b = next();
  int number = 0;
  // The value stops at 1000, so a long row of digits cannot overflow and still lies above the
  // highest layout number.
  for (; b >= '0' && b <= '9'; b = next()) number = std::min(number * 10 + (b - '0'), 1000);
  if (b < 0) eng_.raiseError(ERR_READ);
  unget(b);
  if (number < 1 || number > vw::TOTAL_WORD_LAYOUTS) return;  // no such layout: the current one stays
  const vw::TotalWordLayout& l = twLayouts_[static_cast<size_t>(number - 1)];
  const int oldLeft = current_.left, oldRight = current_.right;
  // Its spacing when it has one; else back to single spacing.
  const int spacing = l.spacing != 0 ? l.spacing : 2;
  if (spacing != spacing_ && (l.spacing != 0 || spacing_ != 2)) {
    decimals(roleCode("line-spacing"), {spacing_, spacing, spacing * 120});
  }
  spacing_ = spacing;
  // Under a hanging indent the margin itself is the indent column: left 10 with indent 5 gives 5,
  // and totalWordIndent() then takes the later lines out to 10.
  const int left = l.indent != 0 && l.indent < l.left ? l.indent : l.left;
  const int right = std::max(l.right, l.rightLimit);
  // totalWordStops() appends, so the old layout's stops, with any that a sequence added, have to
  // go first.
  current_.stops.clear();
  current_.kinds.clear();
  totalWordStops(l);
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  // At most 42 stops: the 40 a layout can hold, its left margin and its indent.
  t.count = static_cast<uint16_t>(current_.stops.size());
  for (size_t i = 0; i < t.count; ++i) {
    t.positions[i] = static_cast<uint16_t>(current_.stops[i]);
    if (i < TAB_KINDS_WRITTEN) t.kinds[i] = current_.kinds[i];
  }
  writeTabStops(eng_, left + l.ll);
  // The old margins already include the old offset, so the new ones are compared with theirs
  // added.
  if (left + l.ll != oldLeft || right + l.ll != oldRight) {
    decimals(roleCode("margins"), {oldLeft, oldRight, left + l.ll, right + l.ll});
  }
  current_.left = left + l.ll, current_.right = right + l.ll;
  ll_ = l.ll;
  const int c = l.columns;
  if (c > 1 && !columnsOn_) {
    const int w = l.right - left;
    // The space left over is shared among the gaps, with 2 as the least. Left 10, right 35, limit
    // 70 and two columns give a width of 25 and a gap of (70 - 50 - 10) / 1 = 10, so the columns
    // are 10 to 35 and 45 to 70.
    const int gap = std::max((l.rightLimit - w * c - left) / std::max(c - 1, 1), 2);
    beginCode(io_, roleCode("columns"));
    hex(1);
    dec(c);
    for (int k = 0, start = left; k < c; ++k, start += w + gap) {
      dec(start);
      dec(start + w);
      dec(0);
    }
    endCode(io_);
    code(roleCode("columns-start"));
    columnsOn_ = true;
  } else if (c < 2 && columnsOn_) {
    code(roleCode("columns-end"));
    columnsOn_ = false;
  }
  // No code is written here; lineEnd() opens or closes the justification at the next paragraph
  // end.
  justifyAlways_ = l.justified;
  layout_ = number;
  // Comes last because it works from layout_ and from the stops set above.
  totalWordIndent();
}

}  // namespace

// Handles both formats: a marker in the file makes it Total Word, and without one it is read as
// Volkswriter.
int convertTotalWord(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const uint32_t size = eng.files.getFileSize(eng.options.document.c_str());
  // The format decides the banner: look for the marker first.
  int probe = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  std::optional<vw::TotalWordMarker> marker;
  if (probe >= 0) {
    marker = vw::findTotalWordMarker(eng.files, probe);
    eng.files.closeFile(probe);
  }
  // Without its closing line the layout section has no known extent, so the conversion stops
  // before any reader is built.
  if (marker && !marker->hasEnd) eng.exitConversion(ERR_OPEN_SOURCE);
  VolkswriterReader reader(eng, marker.has_value());
  // The layouts first: a document they refuse leaves no output behind.
  auto readLayouts = [&](int document) { return reader.readLayouts(document, marker ? &*marker : nullptr); };
  auto convert = [&] {
    reader.writePrologue();
    // The offset is unsigned, so a marker in the first two bytes gives an empty text instead of
    // wrapping round to a huge end. A Volkswriter document is given the whole file size as its
    // end.
    reader.convert(marker ? (marker->at >= 2 ? marker->at - 2 : 0) : size);
  };
  runReaderFrame(eng, {.title = marker ? "Total Word 1.2" : "Volkswriter 3 & 4",
                       .ioBuffer = BUFFER_SIZE,
                       .readHeader = readLayouts,
                       .convert = convert,
                       .sourceFormat = VOLKSWRITER_SOURCE_FORMAT});
}

}  // namespace vxr::conv::doswp
