// The viewer's search over display lines: the pattern as it is prepared
// from the host's search text, the folding of text bytes, and the match
// with "*" runs and blank runs, in time linear in the line for each
// pattern character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/view_modes.h"

namespace vxr::viewer {

// Blank runs collapsed to one blank, letters upper-cased.
std::string prepare_pattern(std::string_view search_text);

// 00h, 0Ah, 0Dh, 1Ah end the text (0); other control bytes are blanks;
// letters are upper case.
uint8_t fold_search_byte(uint8_t c);

struct Match {
  int start = -1, end = -1;  // offsets in the text; start -1: none
};

// The first match of a prepared pattern in a NUL-ended text. A run of
// blanks in the text matches one blank of the pattern; "*" matches any run
// (to the text's end when it ends the pattern); no match crosses the end.
Match match_pattern(const char* text, std::string_view pattern);

// The search of tagged files: in its prepared pattern "**" becomes
// LITERAL_STAR, which matches one "*" of the text.
inline constexpr char LITERAL_STAR = '\x01';
// The offset of the first match in text[0, length) (text[length] is 0),
// which may hold stops: each candidate position is tried with the text cut
// to `window` characters from it. -1 when none.
long find_in_block(const char* text, size_t length, std::string_view pattern, int window);

// Every match from text index `from` on, each after the one before.
std::vector<Match> all_matches(const char* text, int from, std::string_view pattern);

// Every line's first match becomes its mark; in VIEW_DUMP and VIEW_HEX the
// offset column (10 characters) is not searched.
void mark_search_hits(ViewMode mode, std::string_view pattern, LineTable& table);

}  // namespace vxr::viewer
