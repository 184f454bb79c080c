// Headers, footers and notes: the main loop runs nested into a buffer of its
// own until the code that ends the text, and the text is kept (a header or
// footer, for every page) or queued (a note, under the page or at the end).
#include "convert/engine/idf_read.h"
#include "convert/output/output_pass.h"

namespace vxr::conv {

// A header, footer or note is collected in a mode of its own with a fresh
// line; the body's mode, line counter and line come back afterwards.
class OutputPass::NestedText {
 public:
  NestedText(OutputPass& pass, LayoutMode mode)
      : pass_(pass), mode_(pass.mode_), counter_(pass.lineCounter_), line_(pass.line_) {
    pass.mode_ = mode;
    pass.lineCounter_ = 1;
    pass.line_ = LineState{};
  }
  ~NestedText() {
    pass_.mode_ = mode_;
    pass_.lineCounter_ = counter_;
    pass_.line_ = line_;
    --pass_.nesting_;
  }
  NestedText(const NestedText&) = delete;
  NestedText& operator=(const NestedText&) = delete;

 private:
  OutputPass& pass_;
  const LayoutMode mode_;
  const int counter_;
  const LineState line_;
};

bool OutputPass::enterNested() {
  if (nesting_ >= MAX_NESTING) {
    // Texts inside texts this deep are no document's: the code is dropped
    // and its text stays where it stands.
    markBadData();
    return false;
  }
  ++nesting_;
  return true;
}

void OutputPass::onHeader(PassBuffer&) {
  skipToCodeEnd(in_);
  runningText(true);
}

void OutputPass::onFooter(PassBuffer&) {
  skipToCodeEnd(in_);
  runningText(false);
}

void OutputPass::onEndOfHeaderFooter(PassBuffer&) {
  readHexParam(in_);
  readHexParam(in_);
  skipToCodeEnd(in_);
  positionReset_ = true;
}

void OutputPass::runningText(bool isHeader) {
  if (!enterNested()) return;
  const NestedText nested(*this, LayoutMode::HEADER_FOOTER);
  PassBuffer text(engine_, 256);
  mainLoop(text, Stop::HEADER_FOOTER_END);
  flushLine(text, headerFooter_, false);
  // A last line without its end gets one (in PostScript a line move).
  if (!isLineEnd(headerFooter_.lastByte())) {
    if (postscript()) headerFooter_.put(" _nl");
    lineSpacing(headerFooter_);
  }
  std::string& kept = isHeader ? page_.header : page_.footer;
  kept.clear();
  for (int c; (c = headerFooter_.getByte()) >= 0;) kept.push_back(static_cast<char>(c));
  (isHeader ? page_.headerLines : page_.footerLines) = static_cast<int16_t>(lineCounter_);
}

void OutputPass::onNote(PassBuffer& b) {
  const int32_t kind = readHexParam(in_);
  skipToCodeEnd(in_);
  note(b, kind == 2);
}

void OutputPass::onFootnote(PassBuffer& b) {
  skipToCodeEnd(in_);
  note(b, false);
}

void OutputPass::note(PassBuffer& line, bool endnote) {
  if (!enterNested()) return;
  PassBuffer& notes = endnote ? endnotes_ : footnotes_;
  unsigned& number = endnote ? endnoteNumber_ : footnoteNumber_;
  // Notes queued one after the other are separated by a line end.
  if (!notes.empty() && !isLineEnd(notes.lastByte())) notes.put(flushedLineEnd());
  PassBuffer text(engine_, 256);
  for (PassBuffer* to : {&line, &text}) {
    putText(*to, '(');
    writeNumber(*to, number);
    putText(*to, ')');
  }
  ++number;

  const NestedText nested(*this, endnote ? LayoutMode::ENDNOTE : LayoutMode::FOOTNOTE);
  mainLoop(text, Stop::NOTE_END);
  flushLine(text, notes, false);
  (endnote ? endnoteLines_ : footnoteLines_) += lineCounter_;
}

}  // namespace vxr::conv
