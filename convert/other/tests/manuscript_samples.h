// Manuscript documents for the tests, the fuzz seeds, lmfixtures and the
// benchmark: a small builder of record lines and the kit's samples, each
// with the words the formatted view shows of it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv::other::test {

// Record lines after the first line "*R2"; end() adds the end record.
class ManuscriptBuilder {
 public:
  ManuscriptBuilder& record(std::string_view line);
  // A line of a paragraph (soft end), or its last line (1Dh).
  ManuscriptBuilder& line(std::string_view text) { return record("T" + std::string(text)); }
  ManuscriptBuilder& paragraph(std::string_view text) { return record("T" + std::string(text) + "\x1D"); }
  // count paragraphs "Line 1", "Line 2", ... of one line each.
  ManuscriptBuilder& numberedLines(int count, std::string_view prefix = "Line ");
  std::string end() const { return document_ + "*E\r\n"; }
  size_t size() const { return document_.size(); }

 private:
  std::string document_ = "*R2\r\n";
};

struct ManuscriptSample {
  std::string name;
  std::string document;
  std::string words;  // the text the formatted view shows, as words in order
};

std::vector<ManuscriptSample> manuscriptSamples();

// A document of at least size bytes: paragraphs with attributes, LMBCS
// characters, tabs and notes, for the benchmark; with small kept blocks
// among them, or all of it one kept block or one balanced column section.
enum class LargeShape { PARAGRAPHS, ONE_KEPT_BLOCK, ONE_BALANCED_SECTION };
std::string largeManuscript(size_t size, LargeShape shape = LargeShape::PARAGRAPHS);

}  // namespace vxr::conv::other::test
