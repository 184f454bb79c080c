// The Lotus Manuscript reader: a Manuscript 2.0/2.1 document (lines of
// records, the text in LMBCS) into the intermediate format in two passes.
// The first pass writes codes and text into a temporary file beside the
// output; the second copies that into the output after the header code.
// This first cut reads the first line, the document-information, data and
// option records, named blocks, text lines and some embedded commands; the
// layout records are read over, and the second pass does not paginate yet.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "convert/engine/engine.h"

namespace vxr::conv::other {

// The converter's entry (vxr_v_lm).
int lmConvert(Engine& eng, int argc, char** argv);

inline constexpr uint16_t MANUSCRIPT_SOURCE_FORMAT = 24;

class ManuscriptReader {
 public:
  explicit ManuscriptReader(Engine& eng) : eng(eng) {}

  // The first line "*R2" CR LF: 0 or 9.
  int readFirstLine();
  // Records until the end of input or the end record: 0 or an exit code.
  int pass1Loop();
  // The rest of the line, whose CR must have its LF: 0 or 9.
  int skipLine();
  int starRecord();
  int informationRecord();
  int dataRecord();
  int optionRecord();
  int formatRecord();
  int blockRecord();
  int embeddedCommand();
  int writeAttribute(const std::string& key, const std::vector<std::string>& values);
  // The next byte: from the block texts inserted, then from the document.
  int get();
  void unget(int byte);
  int textLine();
  void attributeWord(uint16_t word);
  void paragraphClose();
  // A number: an optional '-' and digits; the byte after it is given back
  // unless it is ','. False at the end of input.
  bool readNumber(int32_t& value);
  // Bytes up to NUL (or the end of the line, left to read).
  std::string readText();

  Engine& eng;
  struct Insert {
    std::string text;
    size_t at;
  };
  std::vector<Insert> inserts;  // the innermost last
  bool lastFromInsert = false;
  std::map<std::string, std::string> blocks;  // named blocks by name
  size_t storedBytes = 0;
  std::map<int, std::string> information;     // the M record's A, D and R
  uint16_t attributes = 0;  // the attribute word in force
  bool ended = false;       // the end record was read
};

}  // namespace vxr::conv::other
