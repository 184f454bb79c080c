/*
 * Turns one line of the application list into a ListLine, and decides whether a file meets the
 * condition such a line carries. A line is cut into quoted fields, which become name, title,
 * group, extras and condition. A condition is split into tokens, its shape and arguments are
 * checked in full, and then the tests run from left to right through the caller's callbacks. The
 * byte scramble and the stream search keep no state between calls, so the caller supplies file
 * positions and a read function.
 */
#include "menu/app_list.h"

#include <algorithm>
#include <array>

namespace vxr::menu {

namespace {

// The table's values are ours: a fixed walk through the byte values.
constexpr std::array<uint8_t, SCRAMBLE_SIZE> make_table() {
  std::array<uint8_t, SCRAMBLE_SIZE> t{};
  uint32_t v = 0x5A;
  // Multiplier 181 is 1 mod 4 and 103 is odd, so the walk modulo 256 does not repeat before 256
  // steps; the 97 entries are thus all different.
  for (size_t i = 0; i < SCRAMBLE_SIZE; ++i) {
    v = (v * 181 + 103) & 0xFF;
    t[i] = uint8_t(v);
  }
  return t;
}
constexpr std::array<uint8_t, SCRAMBLE_SIZE> TABLE = make_table();

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; }

std::string upper_text(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// The quoted fields of a line: "a","b","c".
std::vector<std::string> quoted_fields(std::string_view line) {
  // A field cannot hold a quote, and an unclosed field is dropped. Anything but an exact quote,
  // comma, quote after a field ends the list: "A","B" ,"C" gives A and B.
  std::vector<std::string> out;
  size_t pos = line.find('"');
  if (pos == std::string_view::npos) return out;
  for (;;) {
    size_t end = line.find('"', pos + 1);
    if (end == std::string_view::npos) break;
    out.emplace_back(line.substr(pos + 1, end - pos - 1));
    if (line.substr(end, 3) != "\",\"") break;
    pos = end + 2;
  }
  return out;
}

}  // namespace

// XOR with the same table entry undoes itself, so this call both scrambles and restores. Position
// 0 uses entry 5, and position 92 wraps to entry 0.
uint8_t scramble_byte(uint8_t b, uint64_t position) { return uint8_t(b ^ TABLE[(position + 5) % SCRAMBLE_SIZE]); }

void scramble(std::span<uint8_t> bytes, uint64_t first_position) {
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = scramble_byte(bytes[i], first_position + i);
}

ListLine parse_list_line(std::string_view line) {
  ListLine l;
  if (line.empty() || line[0] == '#' || line.size() == 1) return l;
  std::vector<std::string> f = quoted_fields(line);
  if (f.empty()) {
    l.kind = LineKind::NO_FIELD;
    return l;
  }
  if (f[0].size() <= 3) {
    l.kind = LineKind::SHORT_NAME;
    return l;
  }
  l.kind = LineKind::PROGRAM;
  // The scanner cuts its search key to the same 11 characters, so WORDPROC.EXE is kept and looked
  // up as WORDPROC.EX; the two cuts must stay alike.
  l.name = upper_text(std::string_view(f[0]).substr(0, LIST_NAME_KEPT));
  std::string title = f.size() > 1 ? f[1] : std::string();
  std::string sub = f.size() > 2 ? f[2] : std::string();
  // The 3 counts the blank and two parentheses. With a title of 30, a subtitle of 18 makes 51 and
  // is added; one of 19 is dropped whole.
  if (!sub.empty() && title.size() + sub.size() + 3 <= LIST_TITLE_MAX)
    title += " (" + sub + ")";
  l.title = title.substr(0, LIST_TITLE_MAX);
  l.group = upper_text(f.size() > 3 ? std::string_view(f[3]).substr(0, LIST_GROUP_MAX) : std::string_view());
  // The letter just before the first @ picks the slot, b or a. The first text that is not empty
  // keeps it, and later fields for that slot are passed over.
  for (size_t i = 4; i < f.size(); ++i) {
    const std::string& x = f[i];
    size_t at = x.find('@');
    if (at == std::string::npos || at == 0) continue;
    std::string* slot = x[at - 1] == 'b' ? &l.before : x[at - 1] == 'a' ? &l.after : nullptr;
    if (!slot || !slot->empty()) continue;
    size_t text = x.find_first_not_of(' ', at + 1);
    *slot = text == std::string::npos ? std::string() : x.substr(text, LIST_EXTRA_MAX);
  }
  // The condition is looked for in the last field alone, and from the fifth field on, so a title
  // holding "c?" is not taken for one.
  if (f.size() > 4) {
    const std::string& last = f.back();
    if (last.find("c?") != std::string::npos || last.find("f?") != std::string::npos ||
        last.find("s?") != std::string::npos)
      l.condition = last.substr(0, LIST_CONDITION_MAX);
  }
  return l;
}

namespace {

struct Token {
  enum Kind : uint8_t { TEST, AND, OR, OPEN, CLOSE } kind = TEST;
  char letter = 0;
  bool negated = false;
  std::string argument;
};

// An argument runs to the next parenthesis, & or |, so it may hold blanks inside but none of those
// signs. A ! must stand right before a test letter: "!(" fails. "!f?A.TXT & s?120.5" gives a
// negated f test, AND, and an s test with "120.5".
bool tokenize(std::string_view c, std::vector<Token>& out) {
  size_t i = 0;
  while (i < c.size()) {
    char ch = c[i];
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    if (out.size() >= CONDITION_TOKENS_MAX) return false;
    if (ch == '&' || ch == '|' || ch == '(' || ch == ')') {
      Token op;
      op.kind = ch == '&' ? Token::AND : ch == '|' ? Token::OR : ch == '(' ? Token::OPEN : Token::CLOSE;
      out.push_back(op);
      ++i;
      continue;
    }
    Token t;
    if (ch == '!') {
      t.negated = true;
      ++i;
    }
    if (i + 1 >= c.size() || (c[i] != 'c' && c[i] != 'f' && c[i] != 's') || c[i + 1] != '?') return false;
    t.letter = c[i];
    i += 2;
    while (i < c.size() && c[i] == ' ') ++i;
    size_t end = c.find_first_of("()&|", i);
    if (end == std::string_view::npos) end = c.size();
    std::string_view arg = c.substr(i, end - i);
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\r')) arg.remove_suffix(1);
    t.argument = std::string(arg);
    i = end;
    out.push_back(std::move(t));
  }
  return true;
}

bool valid_name(std::string_view s) {
  return !s.empty() && s.find_first_of("*+:;\",/?=[]|<>") == std::string_view::npos;
}

// "N" or "N.M": digits, at most one dot; values in thousands of bytes.
bool parse_size(std::string_view s, uint64_t& n, std::optional<uint64_t>& m) {
  size_t dot = s.find('.');
  std::string_view a = s.substr(0, dot), b = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  auto digits = [](std::string_view d, uint64_t& v) {
    if (d.empty() || d.size() > 9) return false;
    v = 0;
    for (char c : d) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + uint64_t(c - '0');
    }
    return true;
  };
  if (!digits(a, n)) return false;
  m.reset();
  if (dot == std::string_view::npos) return true;
  uint64_t v = 0;
  if (!digits(b, v)) return false;
  m = v;
  return true;
}

// Runs for each test before the first one is evaluated, which lets run_test use parse_size without
// looking at its result.
bool argument_valid(const Token& t) {
  uint64_t n = 0;
  std::optional<uint64_t> m;
  switch (t.letter) {
    case 'f':
      return valid_name(t.argument);
    case 's':
      return parse_size(t.argument, n, m);
    default:
      return !t.argument.empty();
  }
}

bool run_test(const Token& t, const ConditionTests& tests) {
  bool r = false;
  switch (t.letter) {
    case 'c':
      r = tests.contains && tests.contains(t.argument);
      break;
    case 'f':
      r = tests.exists && tests.exists(t.argument);
      break;
    case 's': {
      uint64_t n = 0;
      std::optional<uint64_t> m;
      parse_size(t.argument, n, m);
      // N alone asks for exactly N*1000 bytes; N.M allows M*1000 bytes either way. For 123456
      // bytes s?120.5 holds, being 3456 off with 5000 allowed, and s?123 does not.
      uint64_t size = tests.size, want = n * 1000;
      r = m ? (size > want ? size - want : want - size) <= *m * 1000 : size == want;
      break;
    }
  }
  return t.negated ? !r : r;
}

// One step of a left-to-right chain: a test that cannot change acc is not run.
bool chain_step(bool acc, bool first, Token::Kind op, const Token& t, const ConditionTests& tests) {
  if (first) return run_test(t, tests);
  if (op == Token::AND) return acc && run_test(t, tests);
  return acc || run_test(t, tests);
}

}  // namespace

bool evaluate_condition(std::string_view condition, const ConditionTests& tests) {
  std::vector<Token> tk;
  if (!tokenize(condition, tk) || tk.empty()) return false;
  // First the shape: terms joined by operators, a term a test or a
  // parenthesis of tests (one level deep), every argument well formed.
  int depth = 0;
  // True where a test or an opening parenthesis must come. Opening leaves it true, so "()" fails
  // at the closing one.
  bool want_term = true;
  for (const Token& t : tk) {
    switch (t.kind) {
      case Token::TEST:
        if (!want_term || !argument_valid(t)) return false;
        want_term = false;
        break;
      case Token::AND:
      case Token::OR:
        if (want_term) return false;
        want_term = true;
        break;
      case Token::OPEN:
        if (!want_term || depth) return false;
        ++depth;
        break;
      case Token::CLOSE:
        if (want_term || !depth) return false;
        --depth;
        break;
    }
  }
  if (want_term || depth) return false;
  // Then left to right with equal precedence.
  bool outer = false, inner = false, in_group = false, outer_first = true, inner_first = true, skip_group = false;
  // An & does not bind tighter than |: with A true and B and C false, "c?A | c?B & c?C" is true
  // after the first operator and false after the second.
  Token::Kind outer_op = Token::OR, inner_op = Token::OR;
  for (const Token& t : tk) {
    switch (t.kind) {
      case Token::AND:
      case Token::OR:
        (in_group ? inner_op : outer_op) = t.kind;
        break;
      case Token::OPEN:
        in_group = inner_first = true;
        // A parenthesis that cannot change the outcome is not evaluated.
        skip_group = !outer_first && (outer_op == Token::AND ? !outer : outer);
        break;
      case Token::CLOSE:
        in_group = false;
        if (!skip_group) outer = outer_first ? inner : outer_op == Token::AND ? (outer && inner) : (outer || inner);
        outer_first = false;
        break;
      case Token::TEST:
        if (in_group) {
          if (!skip_group) inner = chain_step(inner, inner_first, inner_op, t, tests);
          inner_first = false;
        } else {
          outer = chain_step(outer, outer_first, outer_op, t, tests);
          outer_first = false;
        }
        break;
    }
  }
  return outer;
}

bool stream_contains(const std::function<size_t(uint8_t*, size_t)>& read, std::string_view text) {
  if (text.empty()) return false;
  // The last bytes of a block stay for a match that spans into the next.
  std::string window;
  uint8_t block[512];
  for (;;) {
    size_t n = read(block, sizeof block);
    if (n == 0) return false;
    window.append(reinterpret_cast<const char*>(block), std::min(n, sizeof block));
    if (window.find(text) != std::string::npos) return true;
    // Keeps one byte less than the text, so a match split between blocks is still found while the
    // window stays small: for a 4-byte text, 3 bytes stay.
    if (window.size() >= text.size()) window.erase(0, window.size() - (text.size() - 1));
  }
}

}  // namespace vxr::menu
