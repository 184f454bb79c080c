/*
 * Builds Manuscript documents as raw record lines, and from them a fixed list of samples and one
 * document of a wanted size. Builder calls append to one string and return the builder, so a
 * document is written as a single chain. The chain closes with end(), which adds the end record to
 * a copy and leaves the builder as it was. Nothing is checked or escaped on the way, so a caller
 * can put in whatever bytes it wants.
 */
#include "convert/other/tests/manuscript_samples.h"

namespace vxr::conv::other::test {

// The bytes go in as they are, NULs included, as long as the view covers them: a view made from a
// plain literal ends at its first NUL.
ManuscriptBuilder& ManuscriptBuilder::record(std::string_view line) {
  document_ += line;
  document_ += "\r\n";
  return *this;
}

// Counts from 1, and each line is a paragraph of its own, so a page may break after any of them. A
// count of 0 adds nothing.
ManuscriptBuilder& ManuscriptBuilder::numberedLines(int count, std::string_view prefix) {
  for (int i = 1; i <= count; ++i) paragraph(std::string(prefix) + std::to_string(i));
  return *this;
}

// Tests take samples by index, 2 to 5 for note, columns, keep and header, so a new one belongs at
// the end.
std::vector<ManuscriptSample> manuscriptSamples() {
  using namespace std::string_literals;
  std::vector<ManuscriptSample> s;
  s.push_back({"letter.man",
               ManuscriptBuilder()
                   .record("MAAnn Smith\0"s)
                   .record("FNsig\0"s)
                   .paragraph("Yours, \x13\x05\x13)")
                   .record("FN\0"s)
                   .line("Dear reader, this \x12\x01\x00letter\x12\x00\x00 is"s)
                   .paragraph("about caf\x01\x82 prices.")
                   .record("BGsig\0"s)
                   .end(),
               "Dear reader, this letter is about café prices. Yours, Ann Smith"});
  s.push_back({"pages.man", ManuscriptBuilder().numberedLines(120).end(), ""});
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // would swallow the 1.
  s.push_back({"note.man",
               ManuscriptBuilder()
                   .paragraph("Text with a note\x13\x01" "1\0The note's own words.\x13) and more."s)
                   .end(),
               "Text with a note(1) and more. (1)The note's own words."});
  s.push_back({"columns.man",
               ManuscriptBuilder()
                   .paragraph("Above the columns.")
                   .record("BW1,2,0,3000,3500,6500")
                   .numberedLines(6, "Column line ")
                   .record("BW0,0")
                   .paragraph("Below the columns.")
                   .end(),
               ""});
  s.push_back({"keep.man",
               ManuscriptBuilder()
                   .numberedLines(50)
                   .record("BN1")
                   .line("Kept one")
                   .line("kept two")
                   .line("kept three")
                   .line("kept four")
                   .line("kept five")
                   .paragraph("kept six")
                   .record("BN0")
                   .paragraph("After the kept block.")
                   .end(),
               ""});
  s.push_back({"header.man",
               ManuscriptBuilder()
                   .record("PHB")
                   .paragraph("Running head")
                   .record("*B")
                   .numberedLines(60)
                   .end(),
               ""});
  return s;
}

std::string largeManuscript(size_t size, LargeShape shape) {
  using namespace std::string_literals;
  ManuscriptBuilder b;
  b.record("MAThe Author\0"s).record("FNfoot\0"s).paragraph("A block of \x12\x01\x00" "bold\x12\x00\x00 text.").record("FN\0"s);
  if (shape == LargeShape::ONE_KEPT_BLOCK) b.record("BN1");
  if (shape == LargeShape::ONE_BALANCED_SECTION) b.record("BW1,2,0,3000,3500,6500");
  // Small kept blocks are left out of the two other shapes, where a BN0 would end the one big
  // block early.
  const bool smallBlocks = shape == LargeShape::PARAGRAPHS;
  // The size is tested before each round, so the last round may pass it, and end() adds a little
  // more. A size smaller than the opening records gives no rounds at all.
  for (int i = 0; b.size() < size; ++i) {
    b.line("Paragraph " + std::to_string(i) + " has \x12\x04\x00italic\x12\x00\x00 words, caf\x01\x82 and\x10\x00\x00tabs,");
    if (i % 7 == 0) b.line("a note here\x13\x01" "1\0Note " + std::to_string(i) + ".\x13) and");
    if (smallBlocks && i % 11 == 0) b.record("BN1");
    b.paragraph("the end of the paragraph " + std::to_string(i) + ".");
    if (smallBlocks && i % 11 == 0) b.record("BN0");
    if (i % 50 == 0) b.record("BGfoot\0"s);
  }
  return b.end();
}

}  // namespace vxr::conv::other::test
