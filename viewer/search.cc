#include "viewer/search.h"

#include <cstring>

namespace vxr::viewer {

namespace {

constexpr int OFFSET_COLUMN = 10;

struct FoldTable {
  uint8_t v[256];
  constexpr FoldTable() : v{} {
    for (int c = 0; c < 256; ++c) {
      if (c == 0x00 || c == 0x0A || c == 0x0D || c == 0x1A) v[c] = 0;
      else if (c < 0x20) v[c] = ' ';
      else if (c >= 'a' && c <= 'z') v[c] = uint8_t(c - 0x20);
      else v[c] = uint8_t(c);
    }
  }
};
constexpr FoldTable FOLD;

inline uint8_t fold(char c) { return FOLD.v[uint8_t(c)]; }

enum class Outcome { MATCH, NO_MATCH, NEVER };

int text_end(const char* t, int from) {
  while (fold(t[from]) != 0) ++from;
  return from;
}

Outcome find_from(const char* t, int from, std::string_view p, Match* m);

// The pattern from p[j] against the text from t[i]: a blank after a blank
// is passed over, "*" hands the rest of the pattern to a search of its own.
// A failed search after a "*" fails for every later start as well (the
// rest only gets less room), so it ends the whole search: NEVER.
Outcome match_rest(const char* t, int i, std::string_view p, size_t j, int* end) {
  for (;;) {
    while (i > 0 && fold(t[i]) == ' ' && fold(t[i - 1]) == ' ') ++i;
    if (j == p.size()) {
      *end = i;
      return Outcome::MATCH;
    }
    if (p[j] == '*') {
      if (j + 1 == p.size()) {
        *end = text_end(t, i);
        return Outcome::MATCH;
      }
      Match rest;
      if (find_from(t, i, p.substr(j + 1), &rest) != Outcome::MATCH) return Outcome::NEVER;
      *end = rest.end;
      return Outcome::MATCH;
    }
    const uint8_t v = fold(t[i]);
    if (v == 0 || v != uint8_t(p[j])) return Outcome::NO_MATCH;
    ++i;
    ++j;
  }
}

Outcome find_from(const char* t, int from, std::string_view p, Match* m) {
  if (p.empty()) return Outcome::NO_MATCH;
  const uint8_t first = uint8_t(p[0]);
  for (int r = from;; ++r) {
    const uint8_t v = fold(t[r]);
    if (v == 0) return Outcome::NO_MATCH;
    if (v != first) continue;
    int end = 0;
    Outcome o = match_rest(t, r + 1, p, 1, &end);
    if (o == Outcome::MATCH) {
      m->start = r;
      m->end = end;
      return o;
    }
    if (o == Outcome::NEVER) return o;
  }
}

}  // namespace

uint8_t fold_search_byte(uint8_t c) { return FOLD.v[c]; }

std::string prepare_pattern(std::string_view search_text) {
  std::string out;
  for (char c : search_text) {
    if (c == 0) break;
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
  }
  return out;
}

Match match_pattern(const char* text, std::string_view pattern) {
  Match m;
  if (!text) return m;
  find_from(text, 0, pattern, &m);
  return m;
}

namespace {

// How often a letter turns up in text, least often first: the rarest
// letter of a pattern is the cheapest to look for.
constexpr const char* LETTERS_BY_RARITY = "ZQXJKVBPYGFWMUCLDRHSNIOATE";

// False when no line of the table can hold a match: a letter or digit of
// the pattern (outside its stars) that none of the lines' texts holds in
// either case. Checked over all the texts at once with memchr.
bool could_match(std::string_view pattern, const LineTable& table) {
  if (table.count == 0) return false;
  const int last = table.lines[table.count - 1].text;
  if (last < 0) return true;
  const size_t used = size_t(last) + std::strlen(table.text + last);
  char pick = 0;
  for (const char* r = LETTERS_BY_RARITY; *r && !pick; ++r)
    if (pattern.find(*r) != std::string_view::npos) pick = *r;
  if (!pick)
    for (char c : pattern)
      if (c >= '0' && c <= '9') pick = c;
  if (!pick) return true;
  const bool letter = pick >= 'A' && pick <= 'Z';
  return std::memchr(table.text, pick, used) || (letter && std::memchr(table.text, pick + 0x20, used));
}

}  // namespace

void mark_search_hits(ViewMode mode, std::string_view pattern, LineTable& table) {
  const int skip = mode == VIEW_DUMP || mode == VIEW_HEX ? OFFSET_COLUMN : 0;
  if (!could_match(pattern, table)) {
    for (int i = 0; i < table.count; ++i) table.lines[i].mark_start = table.lines[i].mark_end = -1;
    return;
  }
  for (int i = 0; i < table.count; ++i) {
    LineEntry& e = table.lines[i];
    e.mark_start = e.mark_end = -1;
    const char* text = table.line_text(i);
    if (!text || (skip && int(std::strlen(text)) < skip)) continue;
    Match m = match_pattern(text + skip, pattern);
    if (m.start < 0) continue;
    e.mark_start = m.start + skip;
    e.mark_end = m.end + skip;
  }
}

}  // namespace vxr::viewer
