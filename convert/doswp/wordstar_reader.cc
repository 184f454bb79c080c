// The entry of vxr_v_ws, the version decision, the opening codes and the
// byte loop with its line ends, soft spaces and merge fields.
#include "convert/doswp/wordstar_reader.h"

#include <array>
#include <string>
#include <utility>

#include "convert/doswp/date_time.h"
#include "convert/doswp/take_back.h"
#include "convert/doswp/wordstar_internal.h"
#include "convert/engine/exit_codes.h"

namespace vxr::conv::doswp {

namespace {

constexpr uint32_t WORK_BUFFER = 4096;
constexpr uint32_t BUFFER_SIZE = 8192;
constexpr uint32_t JUSTIFY_LOOK_BACK = 1990;

struct Banner {
  char letter;
  const char* text;
  int level;
};
constexpr Banner BANNERS[] = {
    {'0', "WordStar 3.3x  ", ws::LEVEL_BANNER}, {'1', "WordStar 3.45", ws::LEVEL_BANNER},
    {'2', "WordStar 4.0", ws::LEVEL_BANNER},    {'3', "WordStar 5.0", ws::LEVEL_BANNER},
    {'4', "WordStar 5.5", ws::LEVEL_BANNER},    {'5', "WordStar 6", ws::LEVEL_6},
    {'6', "WordStar 6", ws::LEVEL_6},
};
constexpr Banner OTHER_LETTER = {0, "WordStar 3.3x", ws::LEVEL_OTHER_LETTER};

const Banner& bannerOf(char letter) {
  for (const Banner& b : BANNERS)
    if (b.letter == letter) return b;
  return OTHER_LETTER;
}

// The level from the first five bytes; the /V letter may change with it.
int detectVersion(Engine& eng, int document, char& letter, int level) {
  std::array<uint8_t, 5> head{};
  const int32_t got = eng.files.readFile(document, head.data(), head.size());
  eng.files.seekFile(document, 0, 0);
  if (got < 5) {
    letter = '2';
    return ws::LEVEL_OLD;
  }
  if (head[0] == 0x1D) {
    switch (head[4]) {
      case 'P':
        letter = '3';
        return ws::LEVEL_5;
      case 'U':
        if (letter == '0' || letter == '4') {
          letter = '4';
          return ws::LEVEL_5;
        }
        letter = '5';
        return ws::LEVEL_6;
      case 0x60:
      case 0x70:
        letter = '5';
        return ws::LEVEL_6;
      default:
        return ws::LEVEL_5;
    }
  }
  if (letter == '0' || letter == '1') {
    letter = '2';
    return ws::LEVEL_OLD;
  }
  return level;
}

}  // namespace

int convertWordStar(Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const std::string& variant = eng.options.variant;
  char letter = variant.empty() ? '0' : variant[0];
  const bool justifyAlways = variant.size() > 1 && (variant[1] == 'L' || variant[1] == 'l');
  const Banner& banner = bannerOf(letter);
  if (eng.queryModuleName(eng.options.document, banner.text) == -1) eng.exitConversion(CONVERSION_OK);
  if (eng.memory.allocMemory(WORK_BUFFER) == nullptr) eng.exitConversion(ERR_NO_MEMORY);

  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), OPEN_READ);
  if (document < 0) eng.exitConversion(ERR_OPEN_SOURCE);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(ERR_OPEN_TARGET);
  }
  const int level = detectVersion(eng, document, letter, banner.level);
  if (eng.io.openBuffers(document, target, BUFFER_SIZE) != 0) eng.exitConversion(ERR_NO_MEMORY);

  ws::Reader reader(eng, level, justifyAlways);
  reader.setDefaults();
  reader.writePrologue();
  reader.convertText();
  reader.finish();
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(eng.finishedCode());
}

namespace ws {

void Reader::setDefaults() {
  strikeChar_ = '-';
  pitch_ = 10;
  fontNumber_ = 5;
  lineSpacing_ = 2;
  attributes_ = 0;
  TabStopTable& t = eng_.tabs;
  t = TabStopTable{};
  t.twips = 1;
  t.count = 11;
  for (uint16_t i = 0; i < t.count; ++i) t.positions[i] = static_cast<uint16_t>(720 * (i + 1));
  for (auto& k : t.kinds) k = 'N';
}

void Reader::writePrologue() {
  begin(roleCode("header"));
  dec(WORDSTAR_SOURCE_FORMAT);
  end();
  begin(roleCode("font-table"));
  dec(1);
  dec(3);
  hex(0);
  dec(0);
  text("Courier");
  hex(0);
  end();
  begin(roleCode("font-change"));
  dec(10);
  dec(0);
  dec(10);
  dec(0);
  dec(240);
  text("Courier");
  end();

  int rightColumn, leftTwips, rightTwips;
  if (oldVersion()) {
    leftColumn_ = 1, rightColumn = 64, leftTwips = 144, rightTwips = 9216, width_ = 64;
  } else {
    leftColumn_ = 0, rightColumn = 65, leftTwips = 0, rightTwips = 9360, width_ = 65;
  }
  begin(roleCode("header-margin"));
  dec(2);
  end();
  begin(roleCode("footer-margin"));
  dec(2);
  end();
  begin(roleCode("margins"));
  for (uint32_t v : {0u, 0u, uint32_t(leftColumn_), uint32_t(rightColumn), uint32_t(leftTwips), uint32_t(rightTwips)})
    dec(v);
  end();
  writeTabStops(eng_, 0);
  begin(roleCode("binding-gutter"));
  dec(8);
  dec(1152);
  end();
  begin(roleCode("page-length"));
  for (uint32_t v : {0u, 0u, 66u, 55u, 15840u, 13200u}) dec(v);
  end();
  begin(roleCode("top-margin"));
  for (uint32_t v : {0u, 3u, 720u, 1u}) dec(v);
  end();
  begin(roleCode("bottom-margin"));
  for (uint32_t v : {8u, 1920u, 1u}) dec(v);
  end();
  if (justifyAlways_) {
    code(roleCode("widow-control-start"));
    code(roleCode("justify-start"));
    justifying_ = true;
  }
  begin(roleCode("underline-mode"));
  dec(0);
  dec(0);
  end();
  currentChar_ = 0x0A;
}

void Reader::convertText() {
  while (!ended_) {
    const int b = next();
    if (b < 0) break;
    const int current = (b == 0x0D || b == 0x8D) ? 0x0A : b;
    int rc = 0;
    const bool sequenceBefore = afterSequence_;
    afterSequence_ = false;
    previousChar_ = std::exchange(currentChar_, current);
    if (b == 0x1A) {
      ended_ = true;
    } else if (b < 0x20 || b >= 0x80) {
      rc = dispatch(b);
    } else if (b == '.' && (previousChar_ == 0x0A || sequenceBefore)) {
      rc = dispatchDot(*this);
    } else {
      writeText(static_cast<uint8_t>(b));
    }
    if (rc != 0) eng_.raiseError(rc);
  }
}

void Reader::finish() {
  if (centring_) code(roleCode("centre-end"));
}

void Reader::writeText(uint8_t byte) {
  if (!textOnPage_) {
    if (!omitPageNumbers_ && !footDefined_) defaultFoot();
    textOnPage_ = true;
  }
  if (byte == '&' && mergeField()) return;
  io_.putByte(byte);
  ++column_;
}

// "&@&" is the date, "&!&" the time; any other pair is text again.
bool Reader::mergeField() {
  const int a = next();
  const int b = next();
  if (b == '&' && (a == '@' || a == '!')) {
    writeDateTimeCode(io_, a == '@' ? DATE_PICTURE : TIME_PICTURE);
    return true;
  }
  io_.ungetByte(b);
  io_.ungetByte(a);
  return false;
}

void Reader::defaultFoot() {
  footDefined_ = true;
  begin(roleCode("footer-start"));
  hex(3);
  dec(2);
  dec(static_cast<uint32_t>(leftColumn_));
  dec(static_cast<uint32_t>(width_));
  dec(0);
  dec(64);
  end();
  begin(roleCode("centre-start"));
  dec(0);
  dec(static_cast<uint32_t>((leftColumn_ + width_ + 1) / 2));
  dec(static_cast<uint32_t>((leftColumn_ + width_ + 1) / 2));
  end();
  code(roleCode("page-number"));
  code(roleCode("centre-end"));
  code(roleCode("hard new-line"));
  begin(roleCode("running-head-end"));
  dec(2);
  hex(6);
  end();
}

int Reader::dispatch(int byte) {
  if (byte == 0x0D || byte == 0x8D) {
    const int d = next();
    if (d == 0x0A || d == 0x8A) {
      lineEnd(byte, d);
      return 0;
    }
    if (d == 0x8C) return dispatch(0x8C);
    io_.ungetByte(d);
    lineEnd(byte, byte == 0x0D ? 0x0A : 0x8A);
    return 0;
  }
  if (byte == 0xA0) {
    softSpace();
    return 0;
  }
  uint8_t c = static_cast<uint8_t>(byte);
  if (c >= 0x80) {
    c &= 0x7F;
    if (c >= 0x20) {
      writeText(c);
      return 0;
    }
  }
  if (const ControlRow* row = findControl(c)) {
    control(*row, c);
    return 0;
  }
  if (c == 0x1A || c == 0x00) return 0;
  begin(roleCode("control-character"));
  writeHexPair(io_, c);
  end();
  return 0;
}

void Reader::lineEnd(int first, int second) {
  // A line converts once the counter reaches the spacing: with an odd
  // spacing (.LS 1.5) the counter, which grows by 2, passes it.
  lineCounter_ += 2;
  const bool converts = lineCounter_ >= lineSpacing_;
  if (converts) lineCounter_ = 0;
  if (first == 0x0D && second == 0x0A) {
    if (converts) {
      if (centring_) {
        code(roleCode("centre-end"));
        fixAlignedLine(eng_, leftColumn_, leftColumn_ + width_);
      } else if (flushRight_) {
        code(roleCode("flush-right-end"));
        fixAlignedLine(eng_, leftColumn_, leftColumn_ + width_);
        flushRight_ = false;
      }
      code(roleCode("hard new-line"));
    }
  } else if (first == 0x0D) {
    if (!pageBreakWritten_) {
      code(roleCode("hard page-break"));
      textOnPage_ = false;
    }
  } else if (second == 0x0A) {
    if (converts || column_ > width_) code(roleCode("soft new-line"));
  } else {
    code(roleCode("soft page-break"));
  }
  column_ = 0;
  tabsOnLine_ = 0;
  pageBreakWritten_ = false;
}

// A soft space is one the word processor put in to justify the line: it
// writes nothing, but says the paragraph was justified.
void Reader::softSpace() {
  if (column_ == 0 || justifyAlways_ || justifying_) return;
  justifyBack();
}

// The justify start goes in front of the paragraph already written.
void Reader::justifyBack() {
  static constexpr Code STOPS[] = {roleCode("hard new-line"), roleCode("hard page-break"), roleCode("margins"),
                                   roleCode("tab-stops"), roleCode("column-break-marker"),
                                   roleCode("justify-start"), roleCode("running-head-end"),
                                   roleCode("first-line-indent")};
  const TakenBack t = takeBackUntil(
      io_,
      [](const OutputUnit& u) {
        for (Code c : STOPS)
          if (u.is(c)) return true;
        return false;
      },
      JUSTIFY_LOOK_BACK);
  if (!(t.end == TakeBackEnd::STOP && t.stop.is(roleCode("justify-start")))) code(roleCode("justify-start"));
  writeAgain(io_, t.bytes);
  justifying_ = true;
}

// An extended sequence: its length word, then that many bytes. What they
// say is not read yet; the bytes are passed over, never taken as text.
void Reader::skipSequence() {
  const int low = next();
  const int high = next();
  if (low < 0 || high < 0) return;
  const uint16_t length = makeWord(static_cast<uint8_t>(low), static_cast<uint8_t>(high));
  for (uint32_t i = 0; i < length; ++i)
    if (next() < 0) return;
  afterSequence_ = true;
}

// A line end right after a hyphen code belongs to it.
void Reader::swallowLineEnd() {
  const int a = next();
  if (a == 0x0D || a == 0x8D) {
    const int b = next();
    if (b == 0x0A || b == 0x8A) {
      column_ = 0;
      currentChar_ = 0x0A;
      return;
    }
    io_.ungetByte(b);
  }
  io_.ungetByte(a);
}

}  // namespace ws
}  // namespace vxr::conv::doswp
