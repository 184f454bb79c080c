/*
 * Folds the typed text into a search pattern and runs it over a source block by block. Reading,
 * key checks and byte counting go through the caller's functions, so the walk itself needs no
 * host.
 */
#include "tools/tag_search.h"

#include <cstring>
#include <vector>

#include "viewer/search.h"

namespace vxr::tools {

std::string prepare_tag_pattern(std::string_view text) {
  std::string folded = viewer::prepare_pattern(text);
  std::string out;
  for (size_t i = 0; i < folded.size(); ++i) {
    // Pairs are taken from the left, so "***" becomes a literal star followed by a plain one.
    if (folded[i] == '*' && i + 1 < folded.size() && folded[i + 1] == '*') {
      out += viewer::LITERAL_STAR;
      ++i;
    } else {
      out += folded[i];
    }
  }
  return out;
}

FileSearch search_source(std::string_view pattern, const SearchSource& source) {
  // The block, then the zero word that ends the text.
  std::vector<char> block(SEARCH_BLOCK + 2, '\0');
  size_t kept = 0;
  for (;;) {
    if (source.key_waiting && source.key_waiting()) return FileSearch::STOPPED;
    const size_t room = SEARCH_BLOCK - kept;
    uint16_t error = 0;
    std::optional<size_t> got = source.read({reinterpret_cast<uint8_t*>(block.data()) + kept, room}, &error);
    if (!got) return error == CRITICAL_CANCELLED ? FileSearch::CANCELLED : FileSearch::UNREADABLE;
    if (source.bytes_read) source.bytes_read(*got);
    const size_t length = kept + std::min(*got, room);
    block[length] = block[length + 1] = '\0';
    if (viewer::find_in_block(block.data(), length, pattern, SEARCH_WINDOW) >= 0) return FileSearch::FOUND;
    // A read shorter than the room means the end of the source, so read must fill the room until
    // then. A file of exactly 0x6000 bytes without a match needs a second read, which returns 0.
    if (*got < room) return FileSearch::NOT_FOUND;
    kept = std::min(SEARCH_CARRY, length);
    std::memmove(block.data(), block.data() + length - kept, kept);
  }
}

}  // namespace vxr::tools
