/*
 * Reduces a font name to its family words by a fixed series of erasures and substitutions on a
 * copy, and looks up language numbers in a small table. The steps build on each other: words and
 * makes go before digits and bracketed groups, and the ends are trimmed last, when the earlier
 * cuts have left their blanks.
 */
#include "convert/wordperfect/font_names.h"

#include <cstdint>

namespace vxr::wp {
namespace {

// Changes A to Z only, whatever the locale; bytes from 0x80 up pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t findNoCase(const std::string& text, std::string_view pattern, size_t from = 0) {
  if (pattern.empty() || text.size() < pattern.size()) return std::string::npos;
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && lowerAscii(text[i + k]) == lowerAscii(pattern[k])) ++k;
    if (k == pattern.size()) return i;
  }
  return std::string::npos;
}

void eraseAll(std::string& text, std::string_view pattern, bool anyCase) {
  for (size_t at = 0;;) {
    at = anyCase ? findNoCase(text, pattern, at) : text.find(pattern, at);
    if (at == std::string::npos) return;
    // The search resumes at the cut, so a match that starts before it is not seen: "boboldld"
    // without "bold" leaves "bold".
    text.erase(at, pattern.size());
  }
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // Steps past the inserted text, so a replacement is not searched again.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// Words that name a weight, slant or make rather than a family.
constexpr std::string_view DROPPED_WORDS[] = {"bold", " new", "italic", "oblique", "demi",
                                              "pitch", "(MS)", "(IBM PC)", "(FW)"};

struct Language {
  char code[3];
  uint16_t number;
};
constexpr Language LANGUAGES[] = {
    {"CA", 1027}, {"HR", 1050}, {"CZ", 1029}, {"DK", 1030}, {"NL", 1043}, {"OZ", 3081},
    {"UK", 2057}, {"US", 1033}, {"SU", 1035}, {"CF", 3084}, {"FR", 1036}, {"DE", 1031},
    {"SD", 2055}, {"GR", 1032}, {"HU", 1038}, {"IS", 1039}, {"IT", 1040}, {"NO", 1044},
    {"BR", 1046}, {"PO", 2070}, {"RU", 1049}, {"SL", 1051}, {"ES", 1034}, {"SV", 1053},
};

}  // namespace

std::string normaliseFontName(std::string_view name) {
  std::string s(name);
  eraseAll(s, "ITC ", false);
  replaceAll(s, "Avant Garde", "AvantGarde");
  // Takes the first "Gothic" with one blank beside it, the following one if there is one:
  // "AvantGarde Gothic Book" becomes "AvantGarde Book", "Letter Gothic" becomes "Letter".
  if (size_t at = s.find("Gothic"); at != std::string::npos) {
    size_t length = 6;
    if (at + length < s.size() && s[at + length] == ' ') {
      ++length;
    } else if (at > 0 && s[at - 1] == ' ') {
      --at;
      ++length;
    }
    s.erase(at, length);
  }
  replaceAll(s, "Zapf ", "Zapf");
  replaceAll(s, "Schoolbook", "Schlbk");
  // Matches inside longer words too. The blank in " new" turns "Times New Roman" into "Times
  // Roman" but spares a name that begins with "New".
  for (std::string_view word : DROPPED_WORDS) eraseAll(s, word, true);
  // A size or a version: from the first digit to the next blank.
  if (size_t at = s.find_first_of("0123456789"); at != std::string::npos) {
    const size_t end = s.find(' ', at);
    // The blank after the digits stays. "Courier 10 Pitch" has already lost "Pitch", loses "10"
    // here, and the trim below leaves "Courier".
    s.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  // At most two bracketed groups go; one that is never closed takes the rest of the name with it.
  for (int group = 0; group < 2; ++group) {
    const size_t open = s.find('(');
    if (open == std::string::npos) break;
    const size_t close = s.find(')', open);
    s.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t lead = 0;
  while (lead < s.size()) {
    // Unsigned, because with a signed char the test for 0x80 and above could not succeed.
    const auto c = static_cast<uint8_t>(s[lead]);
    // (blanks between such letters and the name go with them)
    if (!((c >= 'a' && c <= 'z') || c >= 0x80 || c == ' ')) break;
    ++lead;
  }
  // A name made up only of lower-case letters, high bytes and blanks comes out empty.
  s.erase(0, lead);
  return s;
}

// Case counts: 'D','E' gives 1031, while 'd','e' falls through to 1033.
uint16_t languageNumber(char first, char second) {
  for (const Language& l : LANGUAGES)
    if (l.code[0] == first && l.code[1] == second) return l.number;
  return 1033;
}

}  // namespace vxr::wp
