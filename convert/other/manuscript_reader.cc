// The Manuscript reader's frame, its record loop and its text lines. The
// temporary file of the first pass is made new (never one that exists) and
// goes on every way the run ends.
#include "convert/other/manuscript_reader.h"

#include <cstdio>
#include <ctime>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/other/lmbcs.h"

namespace vxr::conv::other {

namespace {

constexpr const char* MANUSCRIPT_TITLE = "Lotus Manuscript 2.0 ";
constexpr uint32_t IO_BUFFER = 4096;
constexpr int NAME_TRIES = 100;
constexpr size_t INSERT_DEPTH = 16;     // blocks inserted into blocks
constexpr size_t STORED_MOST = 4u << 20;  // bytes of all named blocks
constexpr size_t LINE_MOST = 4096;
constexpr int SKIP_NO_LINE = -1;        // the record read its lines itself

// Attribute bits with a start and end code of their own; underline kinds
// write the underline mode first.
struct AttributeBit {
  uint16_t bit;
  Code start, end;
};
constexpr AttributeBit ATTRIBUTES[] = {
    {1 << 0, roleCode("bold-start"), roleCode("bold-end")},
    {1 << 2, roleCode("italic-start"), roleCode("italic-end")},
    {1 << 3, roleCode("subscript-start"), roleCode("subscript-end")},
    {1 << 4, roleCode("superscript-start"), roleCode("superscript-end")},
    {1 << 5, roleCode("strike-out-start"), roleCode("strike-out-end")},
    {1 << 11, roleCode("small-capitals-start"), roleCode("small-capitals-end")},
};
constexpr struct {
  uint16_t bit, mode;
} UNDERLINES[] = {{1 << 1, 0}, {1 << 9, 2}, {1 << 10, 1}, {1 << 12, 3}};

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

int lmConvert(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  if (eng.queryModuleName(eng.options.document, MANUSCRIPT_TITLE) == -1) eng.exitConversion(CONVERSION_OK);
  eng.progress.startProgress(2 * eng.files.getFileSize(eng.options.document.c_str()), eng.options.word & 1, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  if (document < 0) eng.exitConversion(ERR_OPEN_SOURCE);
  TemporaryFile temp(eng);
  if (!temp.create(eng.options.targetName)) {
    eng.files.closeFile(document);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, temp.handle, IO_BUFFER) != 0) eng.exitConversion(ERR_NO_MEMORY);
  ManuscriptReader reader(eng);
  int code = reader.readFirstLine();
  if (code == 0) code = reader.pass1Loop();
  if (code == 0 && eng.io.closeBuffers() != 0) code = ERR_WRITE;
  eng.files.closeFile(document);
  eng.files.closeFile(temp.handle);
  temp.handle = -1;
  if (code != 0) eng.exitConversion(code);

  // The second pass: the header code, then the first pass's stream.
  const int in = eng.files.openFile(temp.name.c_str(), OPEN_READ);
  eng.noteOutputName(eng.options.targetName);
  const int target = in < 0 ? -1 : eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (in < 0 || target < 0) {
    if (in >= 0) eng.files.closeFile(in);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(in, target, IO_BUFFER) != 0) eng.exitConversion(ERR_NO_MEMORY);
  Streams& io = eng.io;
  beginCode(io, roleCode("header"));
  writeDecimalParam(io, MANUSCRIPT_SOURCE_FORMAT);
  endCode(io);
  for (int b; (b = io.getByte()) >= 0;) io.putByte(static_cast<uint8_t>(b));
  if (io.closeBuffers() != 0) eng.exitConversion(ERR_WRITE);
  eng.files.closeFile(target);
  eng.files.closeFile(in);
  eng.progress.finishProgress();
  eng.exitConversion(eng.finishedCode());
}

// ---- input: inserted block texts first, then the document

int ManuscriptReader::get() {
  while (!inserts.empty()) {
    Insert& top = inserts.back();
    if (top.at < top.text.size()) {
      lastFromInsert = true;
      return static_cast<uint8_t>(top.text[top.at++]);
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
    if (text.size() < 4096) text.push_back(static_cast<char>(b));
  }
  return text;
}

// ---- records

int ManuscriptReader::pass1Loop() {
  while (!ended) {
    const int b = get();
    if (b < 0) break;
    int code = 0;
    switch (b) {
      case '*': code = starRecord(); break;
      case 'M': code = informationRecord(); break;
      case 'D': code = dataRecord(); break;
      case 'O': code = optionRecord(); break;
      case 'F': code = formatRecord(); break;
      case 'B': code = blockRecord(); break;
      case 'T': code = textLine(); break;
      case '}': return ERR_INVALID_DOCUMENT;
      case '=': {
        int32_t one = 0;
        if (!readNumber(one)) return ERR_READ;
        if (one != 1) return ERR_INVALID_DOCUMENT;
        break;
      }
      // The layout records feed the second pass's pages: read over for now.
      default: break;
    }
    if (code == SKIP_NO_LINE) continue;
    if (code != 0) return code;
    if (!ended && (code = skipLine()) != 0) return code;
  }
  paragraphClose();
  return 0;
}

int ManuscriptReader::starRecord() {
  const int key = get();
  int32_t number = 0;
  switch (key) {
    case 'E': ended = true; return 0;
    case 'B':
    case 'P':
    case 'R':
      if (!readNumber(number)) return key == 'B' ? 0 : ERR_READ;
      return 0;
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

int ManuscriptReader::writeAttribute(const std::string& key, const std::vector<std::string>& values) {
  Streams& io = eng.io;
  beginCode(io, roleCode("document-attribute"));
  writeTextParam(io, key);
  for (const std::string& v : values) {
    for (const char c : v) io.putByte(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x80 ? static_cast<uint8_t>(c) : '_');
    io.putByte(IDF_US);
  }
  endCode(io);
  return 0;
}

// D: texts C, D, E, N; F or G with a number and N (a text) or S (five
// numbers); P the page size (kept for the pages).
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
    case 'P':
      if (!readNumber(n)) return ERR_READ;
      return 0;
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

// F N name: the lines up to the next "FN" are a named block, kept; "FN"
// with a name starts the next one, with none it ends the definitions. The
// other keys set outline formats, read over for now.
int ManuscriptReader::formatRecord() {
  int key = get();
  if (key >= '1' && key <= '9') key = get();
  if (key != 'N') return 0;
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
        inserts.push_back({"FN", 0});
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

// B G name: the block's lines are read next, as if they stood here.
int ManuscriptReader::blockRecord() {
  if (get() != 'G') return 0;
  const std::string name = readText();
  const auto found = blocks.find(name);
  if (found == blocks.end()) return 0;
  // A block that inserts itself, directly or not, stops here.
  if (inserts.size() >= INSERT_DEPTH) return ERR_INVALID_DOCUMENT;
  if (const int code = skipLine(); code != 0) return code;
  inserts.push_back({"\r\n" + found->second, 0});
  return 0;
}

// 13h, the number, the body up to 13h ')'.
int ManuscriptReader::embeddedCommand() {
  Streams& io = eng.io;
  const int number = get();
  if (number < 0) return 0;
  std::string body;
  for (int c = get(), last = 0; c >= 0; last = c, c = get()) {
    if (c == '\r') {
      unget(c);
      break;
    }
    if (last == 0x13 && c == ')') {
      body.pop_back();
      break;
    }
    if (body.size() < LINE_MOST) body.push_back(static_cast<char>(c));
  }
  auto text = [&](const std::string& s) {
    for (const char c : s) io.putByte(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x80 ? static_cast<uint8_t>(c) : '_');
  };
  switch (number) {
    case 5: text(information['A']); break;
    case 8: text(information['D']); break;
    case 22: writeCode(io, roleCode("page-number")); break;
    case 27: {
      // 2010 gives 2.010, 201 gives .201.
      const std::string& r = information['R'];
      const size_t cut = r.size() >= 3 ? r.size() - 3 : 0;
      text(r.substr(0, cut));
      if (r.size() >= 3) io.putByte('.');
      text(r.substr(cut));
      break;
    }
    case 10:
    case 25:
    case 38:
      beginCode(io, roleCode("include-file"));
      text(body.size() > 2 ? body.substr(2) : "");
      io.putByte(IDF_US);
      endCode(io);
      break;
    case 21:
      beginCode(io, roleCode("print-insert"));
      for (size_t i = 0; i + 1 < body.size(); i += 2)
        writeDecimalParam(io, static_cast<uint16_t>(16 * static_cast<uint8_t>(body[i]) + static_cast<uint8_t>(body[i + 1]) - 816));
      endCode(io);
      break;
    default:
      beginCode(io, roleCode("document-attribute"));
      writeHexByteParam(io, 0x13);
      writeHexByteParam(io, static_cast<uint8_t>(number));
      for (const char c : body) writeHexByteParam(io, static_cast<uint8_t>(c));
      endCode(io);
      break;
  }
  return 0;
}

// ---- text

void ManuscriptReader::attributeWord(uint16_t word) {
  Streams& io = eng.io;
  const uint16_t changed = word ^ attributes;
  for (const AttributeBit& a : ATTRIBUTES)
    if (changed & a.bit) writeCode(io, (word & a.bit) ? a.start : a.end);
  for (const auto& u : UNDERLINES) {
    if (!(changed & u.bit)) continue;
    if (word & u.bit) {
      beginCode(io, roleCode("underline-mode"));
      writeDecimalParam(io, u.mode);
      endCode(io);
      writeCode(io, roleCode("underline-start"));
    } else {
      writeCode(io, roleCode("underline-end"));
    }
  }
  attributes = word;
}

void ManuscriptReader::paragraphClose() { attributeWord(0); }

int ManuscriptReader::textLine() {
  Streams& io = eng.io;
  for (;;) {
    const int b = get();
    if (b < 0) return 0;
    if (b == '\r') {
      unget(b);
      return 0;
    }
    switch (b) {
      case 0x00:
      case 0x1C: break;
      case 0x01:
      case 0x02: {
        const int c = get();
        if (c < 0) return 0;
        writeLmbcsChar(io, static_cast<uint8_t>(b), static_cast<uint8_t>(c));
        break;
      }
      case 0x10: {
        const int kind = get();
        if (kind < 0 || get() < 0) return 0;
        beginCode(io, roleCode("tab"));
        writeHexByteParam(io, static_cast<uint8_t>(kind));
        endCode(io);
        break;
      }
      case 0x12: {
        const int lo = get(), hi = get();
        if (lo < 0 || hi < 0) return 0;
        attributeWord(static_cast<uint16_t>(lo | hi << 8));
        break;
      }
      case 0x13:
        if (const int code = embeddedCommand(); code != 0) return code;
        break;
      case 0x1D: writeCode(io, roleCode("hard new-line")); break;
      case 0x1E: writeCode(io, roleCode("fixed-space")); break;
      case 0x1F: writeCode(io, roleCode("optional-hyphen")); break;
      default:
        if (b >= 0x80) {
          writeLmbcsChar(io, 0, static_cast<uint8_t>(b));
        } else if (b < 0x20) {
          beginCode(io, Code::CONTROL_CHAR);
          writeHexByte(io, static_cast<uint8_t>(b), 0);
          endCode(io);
        } else {
          io.putByte(static_cast<uint8_t>(b));
        }
        break;
    }
  }
}

}  // namespace vxr::conv::other
