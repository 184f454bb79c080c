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

// ---- lines and values

int ManuscriptReader::readFirstLine() {
  Streams& io = eng.io;
  io.getByte();  // any byte
  if (io.getByte() != 'R') return ERR_INVALID_DOCUMENT;
  int32_t revision = 0;
  if (!readNumber(revision) || revision != 2) return ERR_INVALID_DOCUMENT;
  return skipLine();
}

int ManuscriptReader::skipLine() {
  Streams& io = eng.io;
  for (int b; (b = io.getByte()) >= 0;) {
    if (b != '\r') continue;
    return io.getByte() == '\n' ? 0 : ERR_INVALID_DOCUMENT;
  }
  return 0;
}

bool ManuscriptReader::readNumber(int32_t& value) {
  Streams& io = eng.io;
  int b = io.getByte();
  const bool negative = b == '-';
  if (negative) b = io.getByte();
  value = 0;
  for (; b >= '0' && b <= '9'; b = io.getByte()) value = std::min<int32_t>(value * 10 + (b - '0'), 0x7FFFFFF);
  if (b < 0) return false;
  if (b != ',') io.ungetByte(b);
  if (negative) value = -value;
  return true;
}

std::string ManuscriptReader::readText() {
  Streams& io = eng.io;
  std::string text;
  for (int b; (b = io.getByte()) >= 0;) {
    if (b == 0) break;
    if (b == '\r') {
      io.ungetByte(b);
      break;
    }
    if (text.size() < 4096) text.push_back(static_cast<char>(b));
  }
  return text;
}

// ---- records

int ManuscriptReader::pass1Loop() {
  Streams& io = eng.io;
  while (!ended) {
    const int b = io.getByte();
    if (b < 0) break;
    int code = 0;
    switch (b) {
      case '*': code = starRecord(); break;
      case 'M': code = informationRecord(); break;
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
    if (code != 0) return code;
    if (!ended && (code = skipLine()) != 0) return code;
  }
  paragraphClose();
  return 0;
}

int ManuscriptReader::starRecord() {
  const int key = eng.io.getByte();
  int32_t number = 0;
  switch (key) {
    case 'E': ended = true; return 0;
    case 'B':
    case 'P':
    case 'R':
      if (!readNumber(number)) return key == 'B' ? 0 : ERR_READ;
      return 0;
    case '\r': eng.io.ungetByte(key); return 0;
    default: return key < 0 ? 0 : ERR_INVALID_DOCUMENT;
  }
}

// M A text, M D text, M R number: the document-attribute code at once.
int ManuscriptReader::informationRecord() {
  Streams& io = eng.io;
  const int key = io.getByte();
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
  beginCode(io, roleCode("document-attribute"));
  writeTextParam(io, std::string("M") + static_cast<char>(key));
  for (const char c : value) io.putByte(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x80 ? static_cast<uint8_t>(c) : '_');
  io.putByte(IDF_US);
  endCode(io);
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
    const int b = io.getByte();
    if (b < 0) return 0;
    if (b == '\r') {
      io.ungetByte(b);
      return 0;
    }
    switch (b) {
      case 0x00:
      case 0x1C: break;
      case 0x01:
      case 0x02: {
        const int c = io.getByte();
        if (c < 0) return 0;
        writeLmbcsChar(io, static_cast<uint8_t>(b), static_cast<uint8_t>(c));
        break;
      }
      case 0x10: {
        const int kind = io.getByte();
        if (kind < 0 || io.getByte() < 0) return 0;
        beginCode(io, roleCode("tab"));
        writeHexByteParam(io, static_cast<uint8_t>(kind));
        endCode(io);
        break;
      }
      case 0x12: {
        const int lo = io.getByte(), hi = io.getByte();
        if (lo < 0 || hi < 0) return 0;
        attributeWord(static_cast<uint16_t>(lo | hi << 8));
        break;
      }
      case 0x13:
        // Embedded commands are read over for now, up to 13h ')'.
        for (int c = io.getByte(), last = 0; c >= 0; last = c, c = io.getByte()) {
          if (c == '\r') {
            io.ungetByte(c);
            break;
          }
          if (last == 0x13 && c == ')') break;
        }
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
