// The Manuscript reader's frame and its record loop. The
// temporary file of the first pass is made new (never one that exists) and
// goes on every way the run ends.
#include "convert/other/manuscript_reader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "convert/engine/idf_write.h"
#include "convert/engine/reader_frame.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/lmbcs.h"

namespace vxr::conv::other {

namespace {

constexpr const char* MANUSCRIPT_TITLE = "Lotus Manuscript 2.0 ";
constexpr uint32_t IO_BUFFER = 4096;
constexpr int NAME_TRIES = 100;

// The page-size rows of the D record: width and length, 1/1000 inch.
constexpr int32_t PAGE_SIZES[16][2] = {
    {8500, 11000}, {8500, 14000}, {8500, 12000}, {5500, 8500}, {11000, 14000}, {11000, 17000},
    {17000, 22000}, {8500, 11000}, {8500, 11000}, {8500, 11000}, {8500, 11000}, {8500, 11000},
    {3875, 7500}, {4125, 9500}, {8500, 11000}, {8500, 11000},
};

// The temporary file: removed when the record goes, however the run ends.
struct TemporaryFile {
  Engine& eng;
  std::string name;
  int handle = -1;
  explicit TemporaryFile(Engine& e) : eng(e) {}
  ~TemporaryFile() {
    if (handle >= 0) eng.files.closeFile(handle);
    if (!name.empty()) eng.files.deleteFile(name.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // "QJ" and six digits in the output file's directory, made new.
  bool create(const std::string& target) {
    const size_t cut = target.find_last_of("/\\:");
    const std::string dir = cut == std::string::npos ? "" : target.substr(0, cut + 1);
    unsigned seed = static_cast<unsigned>(std::time(nullptr));
    for (int i = 0; i < NAME_TRIES; ++i) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%06u", (seed + 7919u * static_cast<unsigned>(i)) % 1000000u);
      const std::string candidate = dir + "QJ" + digits + ".TMP";
      bool exists = false;
      handle = eng.files.createNewFile(candidate.c_str(), &exists);
      if (handle >= 0) {
        name = candidate;
        return true;
      }
      if (!exists) return false;
    }
    return false;
  }
};

}  // namespace

// The first pass runs as the document's check, into the temporary file; the
// frame then makes the target and the second pass reads that file.
int lmConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  TemporaryFile temp(eng);
  ManuscriptReader reader(eng);
  auto firstPass = [&](int document) {
    if (!temp.create(eng.options.targetName)) return ERR_OPEN_TARGET;
    if (eng.io.openBuffers(document, temp.handle, IO_BUFFER) != 0) return ERR_NO_MEMORY;
    int code = reader.readFirstLine();
    if (code == 0) code = reader.pass1Loop();
    if (code == 0) writeMark(reader.out, Mark::STREAM_END);
    if (eng.io.closeBuffers() != 0 && code == 0) code = ERR_WRITE;
    eng.files.closeFile(temp.handle);
    temp.handle = -1;
    return code;
  };
  auto temporaryInput = [&] {
    temp.handle = eng.files.openFile(temp.name.c_str(), OPEN_READ);
    if (temp.handle < 0) eng.exitConversion(ERR_OPEN_TARGET);
    return temp.handle;
  };
  runReaderFrame(eng, {.title = MANUSCRIPT_TITLE,
                       .ioBuffer = IO_BUFFER,
                       .readHeader = firstPass,
                       .convert =
                           [&] {
                             if (const int code = lmPass2(eng.io, reader.pageSetup()); code != 0) eng.exitConversion(code);
                           },
                       .sourceFormat = MANUSCRIPT_SOURCE_FORMAT,
                       .progressPasses = 2,
                       .input = temporaryInput});
}

// ---- input: inserted texts first, then the document

int ManuscriptReader::get() {
  while (!inserts.empty()) {
    Insert& top = inserts.back();
    if (top.at < top.text.size()) {
      lastFromInsert = true;
      return static_cast<uint8_t>(top.text[top.at++]);
    }
    // A fenced text is the whole input of whoever pushed it.
    if (top.fence) {
      lastFromInsert = true;
      return -1;
    }
    inserts.pop_back();
  }
  lastFromInsert = false;
  return eng.io.getByte();
}

void ManuscriptReader::unget(int byte) {
  if (byte < 0) return;
  if (lastFromInsert && !inserts.empty() && inserts.back().at > 0) --inserts.back().at;
  else eng.io.ungetByte(byte);
}

void ManuscriptReader::pushText(std::string text, bool fence) { inserts.push_back({std::move(text), 0, fence}); }

// ---- lines and values

int ManuscriptReader::readFirstLine() {
  get();  // any byte
  if (get() != 'R') return ERR_INVALID_DOCUMENT;
  int32_t revision = 0;
  if (!readNumber(revision) || revision != 2) return ERR_INVALID_DOCUMENT;
  return skipLine();
}

int ManuscriptReader::skipLine() {
  for (int b; (b = get()) >= 0;) {
    if (b != '\r') continue;
    return get() == '\n' ? 0 : ERR_INVALID_DOCUMENT;
  }
  return 0;
}

bool ManuscriptReader::readNumber(int32_t& value) {
  int b = get();
  const bool negative = b == '-';
  if (negative) b = get();
  value = 0;
  for (; b >= '0' && b <= '9'; b = get()) value = std::min<int32_t>(value * 10 + (b - '0'), 0x7FFFFFF);
  if (b < 0) return false;
  if (b != ',') unget(b);
  if (negative) value = -value;
  return true;
}

std::string ManuscriptReader::readText() {
  std::string text;
  for (int b; (b = get()) >= 0;) {
    if (b == 0) break;
    if (b == '\r') {
      unget(b);
      break;
    }
    if (text.size() < LINE_MOST) text.push_back(static_cast<char>(b));
  }
  return text;
}

// ---- records

namespace {
// The records that end a nested block (a header's or footer's lines).
constexpr bool endsNested(int first) {
  switch (first) {
    case '*': case 'M': case 'P': case 'F': case 'D': case 'N': case 'Y': case 'O': return true;
    default: return false;
  }
}
constexpr bool inTable(int first) {
  switch (first) {
    case 'S': case '+': case '-': case '}': case '=': case 'B': case 'C': case 'T': return true;
    default: return endsNested(first);
  }
}
}  // namespace

int ManuscriptReader::pass1Loop(bool nested) {
  while (!ended) {
    const int b = get();
    if (b < 0) break;
    if (nested && endsNested(b)) {
      unget(b);
      break;
    }
    if (!inTable(b)) {
      if (const int code = skipLine(); code != 0) return code;
      continue;
    }
    int code = record(b);
    if (code == SKIP_NO_LINE) continue;
    if (code != 0) return code;
    if (!ended && (code = skipLine()) != 0) return code;
  }
  paragraphClose();
  return 0;
}

int ManuscriptReader::record(int first) {
  switch (first) {
    case '*': return starRecord();
    case 'M': return informationRecord();
    case 'D': return dataRecord();
    case 'O': return optionRecord();
    case 'F': return formatRecord();
    case 'P': return pageRecord();
    case 'B': return paragraphRecord(false);
    case 'S': return paragraphRecord(true);
    case 'T': return textLine();
    case '}': return ERR_INVALID_DOCUMENT;
    case '=': {
      int32_t one = 0;
      if (!readNumber(one)) return ERR_READ;
      return one == 1 ? 0 : ERR_INVALID_DOCUMENT;
    }
    case '+':
      if (level < OUTLINE_LEVELS) ++level;
      return 0;
    case '-':
      if (level > 0) --level;
      for (int l = level + 1; l <= OUTLINE_LEVELS; ++l) numbers[static_cast<size_t>(l)] = 0;
      return 0;
    default: return settingsRecord(first);  // C, N, Y
  }
}

int ManuscriptReader::starRecord() {
  const int key = get();
  int32_t number = 0;
  switch (key) {
    case 'E':
      ended = true;
      return 0;
    case 'B':
      if (!readNumber(number)) number = 0;
      styleFromLevels = number != 0;
      prepareSlots();
      return 0;
    case 'P':
    case 'R':
      return readNumber(number) ? 0 : ERR_READ;
    case '\r': unget(key); return 0;
    default: return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
}

// M A text, M D text, M R number: the document-attribute code at once.
int ManuscriptReader::informationRecord() {
  const int key = get();
  std::string value;
  if (key == 'A' || key == 'D') {
    value = readText();
  } else if (key == 'R') {
    int32_t number = 0;
    if (!readNumber(number)) return ERR_READ;
    value = std::to_string(number);
  } else {
    return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
  information[key] = value;
  return writeAttribute(std::string("M") + static_cast<char>(key), {value});
}

// Values as they stand; bytes that would end the code become '_', bytes
// that look like layout marks are escaped.
int ManuscriptReader::writeAttribute(const std::string& key, const std::vector<std::string>& values) {
  beginCode(out, roleCode("document-attribute"));
  writeTextParam(out, key);
  for (const std::string& v : values) {
    for (const char c : v) {
      const auto b = static_cast<uint8_t>(c);
      const uint8_t shown = b >= 0x20 ? b : static_cast<uint8_t>('_');
      if (verbatim) out.putByte(shown);
      else writeMarkData(out, shown);
    }
    out.putByte(IDF_US);
  }
  endCode(out);
  return 0;
}

// D: texts C, D, E, N; F or G with a number and N (a text) or S (five
// numbers); P the page size.
int ManuscriptReader::dataRecord() {
  const int key = get();
  int32_t n = 0;
  switch (key) {
    case 'C': case 'D': case 'E': case 'N':
      return writeAttribute(std::string("D") + static_cast<char>(key), {readText()});
    case 'F':
    case 'G': {
      if (!readNumber(n)) return ERR_READ;
      const int kind = get();
      const std::string name = std::string("D") + static_cast<char>(key);
      if (kind == 'N') return writeAttribute(name, {std::to_string(n), "N", readText()});
      if (kind != 'S') return kind < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
      std::vector<std::string> values = {std::to_string(n), "S"};
      for (int i = 0; i < 5; ++i) {
        int32_t v = 0;
        if (!readNumber(v)) return ERR_READ;
        values.push_back(std::to_string(v));
      }
      return writeAttribute(name, values);
    }
    case 'P': {
      if (!readNumber(n)) return ERR_READ;
      if (n == 31) {
        int32_t width = 0, length = 0;
        if (!readNumber(width) || !readNumber(length)) return ERR_READ;
        pageWidth = std::clamp(width, 1000, 99000);
        pageLength = std::clamp(length, 1000, 99000);
      } else if (n >= 0 && n < 16) {
        pageWidth = PAGE_SIZES[n][0];
        pageLength = PAGE_SIZES[n][1];
      }
      return 0;
    }
    default: return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
}

// O: one or two letters and a number (M: two; T: a digit, a character
// and a text), written as they stand.
int ManuscriptReader::optionRecord() {
  const int first = get();
  std::string key = "O";
  key += static_cast<char>(first);
  if (first == 'K' || first == 'L') key += static_cast<char>(get());
  static constexpr const char* KEYS[] = {"OC", "OH", "OKB", "OKF", "OKS", "OKT", "OLB", "OLC", "OLF", "OLK", "OLR", "OY", "OZ"};
  int32_t a = 0, b = 0;
  if (key == "OM") {
    if (!readNumber(a) || !readNumber(b)) return ERR_READ;
    return writeAttribute(key, {std::to_string(a), std::to_string(b)});
  }
  if (key == "OT") {
    const int digit = get(), character = get();
    if (digit < 0 || character < 0) return ERR_READ;
    return writeAttribute(key, {std::string(1, static_cast<char>(digit)), std::string(1, static_cast<char>(character)), readText()});
  }
  for (const char* k : KEYS) {
    if (key != k) continue;
    if (!readNumber(a)) return ERR_READ;
    return writeAttribute(key, {std::to_string(a)});
  }
  return first < 0 ? 0 : ERR_INVALID_DOCUMENT;
}

// A ruler line: A, F, I, J with a number, or T with a tab list.
int ManuscriptReader::rulerLine(TabRuler& r, bool& set) {
  const int key = get();
  int32_t n = 0;
  switch (key) {
    case 'A': case 'F': case 'I': case 'J': return readNumber(n) ? 0 : ERR_READ;
    case 'T': break;
    default: return key < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
  }
  r = TabRuler{};
  r.add(0, TabRuler::LEFT);
  set = true;
  for (;;) {
    int b = get();
    if (b < 0) return 0;
    // The number, and the byte that ended it.
    const bool negative = b == '-';
    if (negative) b = get();
    int32_t position = 0;
    bool digits = false;
    for (; b >= '0' && b <= '9'; b = get(), digits = true) position = std::min(position * 10 + (b - '0'), 100000);
    if (!digits || position == 0) {
      unget(b);
      return 0;
    }
    TabRuler::Kind kind = TabRuler::LEFT;
    bool more = b == ',';
    switch (b) {
      case 'C': kind = TabRuler::CENTRE; break;
      case 'D': case 'I': kind = TabRuler::DECIMAL; break;
      case 'N': case 'R': kind = TabRuler::RIGHT; break;
      default: break;
    }
    if (kind != TabRuler::LEFT) {
      const int c = get();
      more = c == ',';
      if (!more) unget(c);
    } else if (!more) {
      unget(b);
    }
    // Stops beyond the 40th are ignored.
    if (!negative) r.add(position + 1, kind);
    if (!more) return 0;
  }
}

// W: the column kind, the count, then left and right of each column.
int ManuscriptReader::widthValues(ParagraphStyle& style) {
  int32_t kind = 0, count = 0;
  if (!readNumber(kind) || !readNumber(count)) return ERR_READ;
  style.columnKind = static_cast<uint8_t>(kind & 0xFF);
  style.columns.clear();
  count = std::clamp(count, 0, MOST_COLUMNS);
  for (int32_t i = 0; i < 2 * count; ++i) {
    int32_t v = 0;
    if (!readNumber(v)) return ERR_READ;
    style.columns.push_back(std::clamp(v / 100, 0, 255));
  }
  if (count < 2) style.columns.clear();
  return 0;
}

// F: an outline level's format (a digit 1-9, none = level 0), or the named
// block definitions.
int ManuscriptReader::formatRecord() {
  int key = get();
  int l = 0;
  if (key >= '1' && key <= '9') {
    l = key - '0';
    key = get();
  }
  OutlineLevel& lv = levels[static_cast<size_t>(l)];
  int32_t n = 0;
  switch (key) {
    case 'N': return namedBlock();
    case 'B': case 'P': case 'U': return readNumber(n) ? 0 : ERR_READ;
    case 'G': lv.numbering = readText().substr(0, 64); return 0;
    case 'H': case 'T': return rulerLine(lv.style.ruler, lv.style.rulerSet);
    case 'I':
      if (!readNumber(n)) return ERR_READ;
      if (l == 0)
        for (OutlineLevel& each : levels) each.style.indent = std::clamp(n / 100, 0, 255);
      else
        lv.style.indent = std::clamp(n / 100, 0, 255);
      return 0;
    case 'L': {
      const int sub = get();
      if (sub != 'A' && sub != 'G' && sub != 'N' && sub != 'P') return sub < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
      if (!readNumber(n)) return ERR_READ;
      if (sub == 'A') lv.numbered = n != 0;
      return 0;
    }
    case 'S': {
      const int sub = get();
      if (sub != 'C' && sub != 'H' && sub != 'L' && sub != 'S' && sub != 'T') return sub < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
      if (!readNumber(n)) return ERR_READ;
      if (sub == 'S') lv.style.spacing = std::clamp(n, 50, 1000);
      return 0;
    }
    case 'W': return widthValues(lv.style);
    default: return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
}

// F N name: the lines up to the next "FN" are a named block, kept; "FN"
// with a name starts the next one, with none it ends the definitions.
int ManuscriptReader::namedBlock() {
  std::string name = readText();
  if (name.empty()) return 0;
  if (const int code = skipLine(); code != 0) return code;
  std::string body;
  bool lineStart = true;
  for (int b; (b = get()) >= 0;) {
    if (lineStart && b == 'F') {
      const int next = get();
      if (next == 'N') {
        // Read again by the loop: the next definition or the end of them.
        pushText("FN", false);
        break;
      }
      unget(next);
    }
    if (body.size() + storedBytes >= STORED_MOST) return ERR_NO_MEMORY;
    body.push_back(static_cast<char>(b));
    lineStart = b == '\n';
  }
  storedBytes += body.size();
  blocks[name] = std::move(body);
  return SKIP_NO_LINE;
}

// The record lines after this one, up to a record that ends a nested block,
// as they stand (a header's or footer's text, made into codes at *B).
int ManuscriptReader::captureLines(std::string& into) {
  if (const int code = skipLine(); code != 0) return code;
  into.clear();
  for (;;) {
    const int first = get();
    if (first < 0) break;
    if (endsNested(first)) {
      unget(first);
      break;
    }
    into.push_back(static_cast<char>(first));
    for (int b = first; b != '\n';) {
      if ((b = get()) < 0) break;
      if (into.size() + storedBytes >= STORED_MOST) return ERR_NO_MEMORY;
      into.push_back(static_cast<char>(b));
    }
  }
  storedBytes += into.size();
  return SKIP_NO_LINE;
}

// P: a page style, for slot 0 or the slot of its digit.
int ManuscriptReader::pageRecord() {
  int key = get();
  int slot = 0;
  if (key >= '1' && key <= '6') {
    slot = key - '0';
    key = get();
  }
  PageStyle& ps = styles[static_cast<size_t>(slot)];
  ps.defined = true;
  styleChanged = styleChanged || slotsReady;
  int32_t n = 0;
  switch (key) {
    case 'B': case 'C': case 'Q': return readNumber(n) ? 0 : ERR_READ;
    case 'D': case 'P': case 'T': readText(); return 0;
    case 'M': {
      const int side = get();
      int32_t* field = side == 'B' ? &ps.bottom : side == 'L' ? &ps.left : side == 'R' ? &ps.right : side == 'T' ? &ps.top : nullptr;
      if (field == nullptr) return side < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
      if (!readNumber(n)) return ERR_READ;
      *field = std::clamp(n, 0, 99000);
      return 0;
    }
    case 'H':
    case 'F': {
      const bool footer = key == 'F';
      const int how = get();
      if (how == 'B') return captureLines(footer ? ps.footer : ps.header);
      if (how != 'I' && how != 'W') return how < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
      if (!readNumber(n)) return ERR_READ;
      if (how == 'I') (footer ? ps.footerDistance : ps.headerDistance) = std::clamp(n, 0, 99000);
      return 0;
    }
    default: return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
}

// S (paragraph settings) and B (the block section): CR alone starts a new
// paragraph; the keys set the next paragraph's style.
int ManuscriptReader::paragraphRecord(bool section) {
  int key = get();
  int32_t n = 0;
  ParagraphStyle& st = next;
  if (key == '\r' || key < 0) {
    unget(key);
    if (section && level > 0) {
      outlineParagraph = true;
      ++numbers[static_cast<size_t>(level)];
      for (int l = level + 1; l <= OUTLINE_LEVELS; ++l) numbers[static_cast<size_t>(l)] = 0;
    }
    if (lineOpen) lineEnd(false);
    paragraphPending = true;
    return 0;
  }
  if (!section && key == 'S') {
    const int sub = get();
    if (sub != 'B' && sub != 'L') return sub < 0 ? ERR_READ : ERR_INVALID_DOCUMENT;
    if (!readNumber(n)) return ERR_READ;
    if (sub == 'B') st.spaceBefore = std::clamp((n * 12 + 500) / 1000, 0, 1000);
    else st.spacing = std::clamp(n, 50, 1000);
    return 0;
  }
  switch (key) {
    case 'B':
      if (!readNumber(n)) return ERR_READ;
      st.spaceBefore = std::clamp((n * 12 + 500) / 1000, 0, 1000);
      return 0;
    case 'S':
      if (!section) break;
      if (!readNumber(n)) return ERR_READ;
      st.spacing = std::clamp(n, 50, 1000);
      return 0;
    case 'L':
    case 'R':
      if (section) break;
      if (!readNumber(n)) return ERR_READ;
      (key == 'L' ? st.indent : st.rightIndent) = std::clamp(n / 100, 0, 255);
      return 0;
    case 'N':
      if (!readNumber(n)) return ERR_READ;
      st.keep = n == 1;
      if (!section) st.breakBefore = n == 2 ? 0 : -1;
      return 0;
    case 'T':
      if (!readNumber(n)) return ERR_READ;
      if (section) st.breakBefore = n == 1 || n == 2 ? n : -1;
      return 0;
    case 'E':
    case 'H':
      if (!section) break;
      if (!readNumber(n)) return ERR_READ;
      return writeAttribute(std::string("S") + static_cast<char>(key), {std::to_string(n)});
    case 'G':
      if (section) {
        readText();
        return 0;
      }
      return blockRecord();
    case 'P':
      if (!section) break;
      readText();
      return 0;
    case 'F':
      if (section) break;
      return rulerLine(st.ruler, st.rulerSet);
    case 'W':
      if (section) break;
      return widthValues(st);
    case 'C': return readNumber(n) ? 0 : ERR_READ;
    case 'I':
    case 'Q':
      if (!section) break;
      return readNumber(n) ? 0 : ERR_READ;
    case 'M':
    case 'U':
    case 'V':
      if (section) break;
      return readNumber(n) ? 0 : ERR_READ;
    default: break;
  }
  return ERR_INVALID_DOCUMENT;
}

// B G name: the block's lines are read next, as if they stood here.
int ManuscriptReader::blockRecord() {
  const std::string name = readText();
  const auto found = blocks.find(name);
  if (found == blocks.end()) return 0;
  // A block that inserts itself, directly or not, stops here.
  if (inserts.size() >= INSERT_DEPTH) return ERR_INVALID_DOCUMENT;
  // A block inserted at its own end, or one that defines blocks again as it
  // is read, goes on at one depth: the bytes inserted in all are bounded.
  insertedBytes += found->second.size() + 2;
  if (insertedBytes > INSERTED_MOST) return ERR_TOO_LARGE;
  if (const int code = skipLine(); code != 0) return code;
  pushText("\r\n" + found->second, false);
  return 0;
}

// C, N, Y: settings that feed no layout here; their keys are checked and
// their values read over.
int ManuscriptReader::settingsRecord(int first) {
  const int key = get();
  if (key == '\r' || key < 0) {
    unget(key);
    return first == 'C' ? 0 : ERR_INVALID_DOCUMENT;
  }
  const char* keys = first == 'C' ? "BFLRTVW" : first == 'N' ? "ABFLTESZ123" : "CFIT";
  if (std::string_view(keys).find(static_cast<char>(key)) == std::string_view::npos) return ERR_INVALID_DOCUMENT;
  if (first == 'C' && key == 'F') {
    TabRuler r;
    bool set = false;
    return rulerLine(r, set);
  }
  return 0;  // the rest of the line is read over
}

// The page slots from the page styles, and the headers and footers made
// into code streams. Runs once, at *B or at the end.
void ManuscriptReader::prepareSlots() {
  if (slotsReady) return;
  slotsReady = true;
  setup.sets[0] = computeSlots();
}

PageSlots ManuscriptReader::computeSlots() {
  PageSlots slots;
  const int32_t length = ((pageLength * 6 + 500) / 1000) * 2;
  auto half = [](int32_t v) { return (v * 12 + 500) / 1000; };
  for (int i = 0; i < 7; ++i) {
    const PageStyle& ps = styles[static_cast<size_t>(styles[static_cast<size_t>(i)].defined ? i : 0)];
    PageSlot& slot = slots[static_cast<size_t>(i)];
    slot.defined = ps.defined;
    slot.pageLength = length;
    slot.top = half(ps.top);
    slot.bottom = half(ps.bottom);
    slot.headerDistance = half(ps.headerDistance);
    slot.footerDistance = half(ps.footerDistance);
    slot.left = ps.left / 100;
    slot.right = std::max(slot.left + 1, (pageWidth - ps.right) / 100);
    if (!ps.header.empty()) slot.header = runHeadOrFoot(ps.header, false, slot);
    if (!ps.footer.empty()) slot.footer = runHeadOrFoot(ps.footer, true, slot);
  }
  return slots;
}

const PageSetup& ManuscriptReader::pageSetup() {
  prepareSlots();
  return setup;
}

// A header's or footer's record lines through the record loop, into a code
// stream of its own: the start code, the text, the running-head-end code.
std::string ManuscriptReader::runHeadOrFoot(const std::string& lines, bool footer, const PageSlot& slot) {
  std::string text;
  if (nesting >= NESTING_MOST) return text;
  std::string* const sink = out.sink;
  out.sink = &text;
  const bool wasMarkless = markless, wasVerbatim = verbatim, wasLineOpen = lineOpen, wasPending = paragraphPending,
             wasEnded = ended;
  const uint16_t wasAttributes = attributes;
  const int32_t wasColumn = column;
  // The head's own settings records stay in the head.
  const ParagraphStyle wasNext = next;
  const int wasLevel = level;
  const bool wasOutline = outlineParagraph;
  ++nesting;
  markless = verbatim = true;
  lineOpen = false;
  paragraphPending = false;
  attributes = 0;
  beginCode(out, footer ? roleCode("footer-start") : roleCode("header-start"));
  writeHexByteParam(out, footer ? 2 : 0);
  for (const int32_t v : {0, slot.left, slot.right, 1, (footer ? slot.footerDistance : slot.headerDistance) / 2})
    writeDecimalParam(out, static_cast<uint16_t>(v));
  endCode(out);
  pushText(lines, true);
  const size_t depth = inserts.size();
  const int code = pass1Loop(false);
  while (inserts.size() >= depth) inserts.pop_back();
  if (lineOpen) lineEnd(false);
  beginCode(out, roleCode("running-head-end"));
  writeDecimalParam(out, 1);
  writeHexByteParam(out, footer ? 6 : 4);
  endCode(out);
  --nesting;
  markless = wasMarkless;
  verbatim = wasVerbatim;
  lineOpen = wasLineOpen;
  paragraphPending = wasPending;
  ended = wasEnded;
  attributes = wasAttributes;
  column = wasColumn;
  next = wasNext;
  level = wasLevel;
  outlineParagraph = wasOutline;
  out.sink = sink;
  // A head whose lines are broken is left out rather than half written.
  return code == 0 ? text : std::string();
}

}  // namespace vxr::conv::other
