#include "lib/wildcard_name.h"

#include <array>
#include <cstdint>

namespace vxr::lib {

namespace {

// ---- expand_wildcard_name: one action per pattern class and source class.
enum PatternClass : uint8_t { P_OTHER, P_QUESTION, P_STAR, P_DOT, P_END };
enum SourceClass : uint8_t { S_OTHER, S_DOT, S_END };
enum Action : uint8_t {
  LITERAL_BOTH,    // copy the pattern's character, both names move on
  LITERAL,         // copy the pattern's character, the source stays
  SOURCE,          // copy the source's character, both move on
  SKIP_PATTERN,    // "?" with no source character left in this part
  REST,            // "*": the rest of the source's part; the pattern to its "."
  DOT,             // the extension starts in both names
  END,
};

constexpr Action ACTIONS[5][3] = {
    /* other */ {LITERAL_BOTH, LITERAL, LITERAL},
    /* ?     */ {SOURCE, SKIP_PATTERN, SKIP_PATTERN},
    /* *     */ {REST, REST, REST},
    /* .     */ {DOT, DOT, DOT},
    /* end   */ {END, END, END},
};

PatternClass pattern_class(std::string_view p, size_t i) {
  if (i >= p.size() || p[i] == '\0') return P_END;
  return p[i] == '?' ? P_QUESTION : p[i] == '*' ? P_STAR : p[i] == '.' ? P_DOT : P_OTHER;
}

SourceClass source_class(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] == '\0') return S_END;
  return s[i] == '.' ? S_DOT : S_OTHER;
}

// ---- check_wildcard_spec: states over character classes.
enum SpecClass : uint8_t { C_OTHER, C_STAR, C_QUESTION, C_DOT };
enum SpecState : uint8_t { IN_NAME, IN_EXTENSION, INVALID };
constexpr SpecState SPEC_NEXT[2][4] = {
    /* name      */ {IN_NAME, IN_NAME, IN_NAME, IN_EXTENSION},
    /* extension */ {IN_EXTENSION, IN_EXTENSION, IN_EXTENSION, INVALID},
};
constexpr std::array<size_t, 2> PART_MAX = {8, 3};

}  // namespace

std::string expand_wildcard_name(std::string_view source, std::string_view pattern) {
  std::string name, ext;
  std::string* out = &name;
  size_t p = 0, s = 0;
  for (;;) {
    Action a = ACTIONS[pattern_class(pattern, p)][source_class(source, s)];
    if (a == END) break;
    switch (a) {
      case LITERAL_BOTH:
        ++s;
        [[fallthrough]];
      case LITERAL:
        *out += pattern[p++];
        break;
      case SOURCE:
        *out += source[s++];
        ++p;
        break;
      case SKIP_PATTERN:
        ++p;
        break;
      case REST:
        while (source_class(source, s) == S_OTHER) *out += source[s++];
        while (pattern_class(pattern, p) != P_DOT && pattern_class(pattern, p) != P_END) ++p;
        break;
      case DOT:
        while (source_class(source, s) == S_OTHER) ++s;
        if (source_class(source, s) == S_DOT) ++s;
        ++p;
        out = &ext;
        break;
      case END:
        break;
    }
  }
  if (name.size() > 8) name.resize(8);
  if (ext.size() > 3) ext.resize(3);
  return ext.empty() ? name : name + "." + ext;
}

bool check_wildcard_spec(std::string_view spec) {
  if (spec.empty() || spec[0] == '\0') return true;
  SpecState state = IN_NAME;
  std::array<size_t, 2> length = {0, 0};
  for (char c : spec) {
    if (c == '\0') break;
    SpecClass k = c == '*' ? C_STAR : c == '?' ? C_QUESTION : c == '.' ? C_DOT : C_OTHER;
    SpecState next = SPEC_NEXT[state][k];
    if (next == INVALID) return true;
    if (k != C_DOT && ++length[next] > PART_MAX[next]) return true;
    state = next;
  }
  return false;
}

}  // namespace vxr::lib
