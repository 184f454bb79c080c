// Start-up, the main code loop, the dispatch of codes and the end of a run.
#include "convert/output/output_pass.h"

#include "convert/engine/idf_read.h"
#include "convert/output/column_section.h"

namespace vxr::conv {

namespace {
constexpr uint32_t IO_BUFFER_SIZE = 4000;
// A page of text, or a paragraph collected for its line ends, is a few
// kilobytes: held in memory whole, it never goes through a spill file. (The
// first builds asked for 4000 bytes and spilled nearly every page.)
constexpr uint32_t PAGE_TEXT_SIZE = 32000;
constexpr uint32_t LINE_SIZE = 32000;
}  // namespace

OutputKind outputKindOf(std::string_view variant) {
  const char c = variant.empty() ? '\0' : variant.front();
  if (c == '1') return OutputKind::SMART_ASCII;
  if (c == '2') return OutputKind::POSTSCRIPT;
  return OutputKind::PCL;
}

const char* outputKindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::SMART_ASCII:
      return "ASCII (Very Smart)";
    case OutputKind::POSTSCRIPT:
      return "PostScript";
    case OutputKind::PCL:
      break;
  }
  return "HPPCL";
}

OutputPass::OutputPass(Engine& engine, OutputKind kind)
    : engine_(engine), in_(engine.io), out_(engine.io), kind_(kind),
      table_({OWN_HANDLERS, OWN_HANDLER_COUNT}, &OutputPass::listCode), exceptions_(engine.files),
      pageText_(engine, PAGE_TEXT_SIZE), lineBuffer_(engine, LINE_SIZE), headerFooter_(engine, 256), footnotes_(engine, 256),
      endnotes_(engine, 256) {
  table_.sortByNumber();
}

OutputPass::~OutputPass() = default;

void OutputPass::mainLoop(PassBuffer& into, Stop stop) {
  for (;;) {
    const int c = getByte();
    if (c < 0) return;
    currentCode_ = -1;
    if (c >= 0x20 && c <= 0x7F) {
      putText(into, c);
      ++line_.column;
      line_.hasText = true;
      continue;
    }
    if (c != IDF_ESC) {
      // A NUL is bad data like any other stray byte: what follows it is
      // still laid out, and the run ends with 12.
      markBadData();
      continue;
    }
    currentCode_ = dispatch(into);
    if (stop == Stop::HEADER_FOOTER_END && currentCode_ == codeNumber(Code::END_OF_HEADER_FOOTER)) return;
    if (stop == Stop::NOTE_END &&
        (currentCode_ == codeNumber(Code::END_OF_NOTE) || currentCode_ == codeNumber(Code::END_OF_NOTE_ALT)))
      return;
  }
}

int32_t OutputPass::dispatch(PassBuffer& into) {
  const int gs = getByte();
  if (gs != IDF_GS) {
    // The byte after the ESC is dropped with it, unless it is an ESC that
    // may begin the next code.
    if (gs == IDF_ESC) in_.ungetByte(gs);
    markBadData();
    return -1;
  }
  const int32_t number = readCodeName();
  if (number == -2) return -1;
  const OutputCodeRow* row = number >= 0 ? table_.find(static_cast<uint16_t>(number)) : nullptr;
  if (row == nullptr) {
    listCode(into);
    return number;
  }
  if (pcl() && row->pcl != nullptr) into.put(row->pcl);
  if (postscript() && row->psMarker != 0) {
    into.putByte(IDF_ESC);
    into.putByte(row->psMarker);
  }
  (this->*row->handler)(into);
  return number;
}

int32_t OutputPass::readCodeName() {
  for (int i = 0; i < 3; ++i) {
    const int c = getByte();
    if (c < 0x20) {
      // A name is three printable characters. A control byte among them is
      // the code breaking off (its RS, or the next ESC): give it back so
      // that the text after it is not swallowed as parameters.
      in_.ungetByte(c);
      markBadData();
      return -2;
    }
    currentName_[i] = static_cast<uint8_t>(c);
  }
  const char letters[3] = {static_cast<char>(currentName_[0]), static_cast<char>(currentName_[1]),
                           static_cast<char>(currentName_[2])};
  return currentNumber_ = packCodeName(letters);
}

int16_t OutputPass::bounded(int value, int low, int high) {
  if (value >= low && value <= high) return static_cast<int16_t>(value);
  markBadData();
  return static_cast<int16_t>(value < low ? low : high);
}

// Whether the dispatch skips this code with its nested codes (listed and
// unknown codes, hidden text) rather than up to its first RS.
bool OutputPass::skipsNested(int32_t number) const {
  const OutputCodeRow* row = number >= 0 ? table_.find(static_cast<uint16_t>(number)) : nullptr;
  return row == nullptr || row->handler == &OutputPass::listCode || row->handler == &OutputPass::onHiddenText;
}

void OutputPass::listCode(PassBuffer&) {
  const CodeInfo* info = findCode(currentNumber_);
  if (info != nullptr && info->quiet) {
    skipCode(in_);
    return;
  }
  // In the text the name stands before the line being collected: it goes
  // into the page text, not the line.
  if (codesInText_) {
    // PostScript shows the name as a string of its own.
    if (postscript()) pageText_.put(" (");
    for (const int c : {int{'<'}, int{currentName_[0]}, int{currentName_[1]}, int{currentName_[2]}, int{'>'}})
      putText(pageText_, c);
    pageText_.put(postscript() ? " ) _s " : " ");
  } else if (listCodes_) {
    exceptions_.add(currentName_.data());
  }
  skipCode(in_);
}

void OutputPass::layOutDocument() {
  writeStart();
  mainLoop(lineBuffer_, Stop::NEVER);
  // A document that does not end with a line end still has its last line
  // before the endnotes.
  flushLine(lineBuffer_, pageText_, false);
  const int last = pageText_.lastByte();
  if (!endnotes_.empty() && last >= 0 && !isLineEnd(last)) pageText_.put(flushedLineEnd());
  pageText_.append(endnotes_);
  pageEnd(lineBuffer_);
}

int runOutputPass(Engine& eng, int argc, char** argv) {
  // The document of this program is the file it writes; its target the
  // intermediate file it reads. A fatal error deletes both.
  eng.progressMode = 2;
  eng.parseCommandLine(argc, argv);
  const OutputKind kind = outputKindOf(eng.options.variant);
  if (const int q = eng.queryModuleName(eng.options.document, outputKindName(kind)); q != 0)
    eng.exitConversion(q);

  eng.progress.startProgress(eng.files.getFileSize(eng.options.targetName.c_str()), eng.options.word & 1, 2);
  const int input = eng.files.openFile(eng.options.targetName.c_str(), OPEN_READ);
  if (input < 0) eng.exitConversion(ERR_OPEN_TARGET);
  const int output = eng.files.openFile(eng.options.document.c_str(), OPEN_CREATE);
  if (output < 0) {
    // Nothing is written; the intermediate file stays for another try.
    eng.files.closeFile(input);
    eng.exitConversion(ERR_OPEN_SOURCE);
  }
  if (eng.io.openBuffers(input, output, IO_BUFFER_SIZE) != 0) eng.raiseError(ERR_NO_MEMORY);

  OutputPass pass(eng, kind);
  const uint16_t word = eng.options.word;
  const bool inText = (word & OPTW_CODES_IN_TEXT) != 0;
  pass.setExceptionMode((word & OPTW_EXCEPTIONS) != 0, inText);
  if ((word & OPTW_EXCEPTIONS) != 0 && !inText)
    pass.exceptionList().open(eng.options.exceptionList, eng.options.document);

  pass.layOutDocument();
  eng.progress.finishProgress();

  if (eng.io.closeBuffers() < 0) eng.raiseError(ERR_WRITE);
  eng.io.dropHandles();
  eng.files.closeFile(input);
  eng.files.closeFile(output);
  pass.exceptionList().close();
  eng.files.deleteFile(eng.options.targetName.c_str());

  int result = CONVERSION_OK;
  if (pass.badData() || isWarning(eng.result.code)) result = WARN_POSSIBLE_ERROR;
  // A list that was asked for and could not be written is a failure of its
  // own, reported once the text is complete.
  if (pass.exceptionList().failure() != 0) result = pass.exceptionList().failure();
  eng.exitConversion(result);
}

}  // namespace vxr::conv
