/*
 * Turns the text of a key script into the list of ScriptEvents that a run plays back. parse_script
 * cuts the text into statements at newlines, semicolons and comments, tokenize splits each into
 * words and quoted strings, statement_end finds where one command stops and the next begins, and
 * parse_statement checks a command and appends its events. Each step reports failure by returning
 * false with a reason in *why; parse_script stops at the first one and puts the line number in
 * front.
 */
#include "platform/bios/script.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/bios/cp437.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/mouse.h"

namespace vxr::bios {
namespace {

// A quoted string keeps its characters as code points; \xNN gives a raw
// CP437 byte, kept above the Unicode range.
constexpr char32_t RAW_BYTE = 0x110000;

// One word or quoted string of a statement. chars is filled only for quoted strings; for a bare
// word it stays empty and text is what counts.
struct Token {
  std::string text;
  bool quoted;
  std::u32string chars;
};

// Splits one statement into words and quoted strings ("..." with \" \\ and
// \xNN). Returns false on an unclosed quote or a bad escape.
bool tokenize(std::string_view s, std::vector<Token>* out, std::string* why) {
  size_t i = 0;
  while (i < s.size()) {
    // The cast matters: isspace is undefined for negative values, which UTF-8 bytes have where
    // char is signed.
    if (std::isspace(uint8_t(s[i]))) {
      ++i;
      continue;
    }
    if (s[i] != '"') {
      size_t j = i;
      while (j < s.size() && !std::isspace(uint8_t(s[j]))) ++j;
      out->push_back({std::string(s.substr(i, j - i)), false, {}});
      i = j;
      continue;
    }
    Token t{"", true, {}};
    const std::string body(s.substr(i + 1));
    size_t k = 0;
    for (;;) {
      if (k >= body.size()) {
        *why = "unclosed quote";
        return false;
      }
      if (body[k] == '"') break;
      if (body[k] != '\\') {
        // next_utf8 also moves k past the character it decodes, so this branch has no step of its
        // own.
        char32_t cp = next_utf8(body, k);
        t.chars += cp;
        append_utf8(t.text, cp);
        continue;
      }
      char e = k + 1 < body.size() ? body[k + 1] : 0;
      if (e == '"' || e == '\\') {
        t.chars += char32_t(e);
        t.text += e;
        k += 2;
      } else if (e == 'x' && k + 3 < body.size() && std::isxdigit(uint8_t(body[k + 2])) &&
                 std::isxdigit(uint8_t(body[k + 3]))) {
        // Unicode ends at 10FFFFh, so a raw byte cannot be mistaken for a character: \x41 becomes
        // 110041h. text keeps the four characters of the escape as written; only chars carries the
        // byte.
        t.chars += RAW_BYTE + char32_t(std::stoi(body.substr(k + 2, 2), nullptr, 16));
        t.text += body.substr(k, 4);
        k += 4;
      } else if (e == 0) {
        *why = "unclosed quote";
        return false;
      } else {
        *why = std::string("unknown escape \\") + e;
        return false;
      }
    }
    // Skips the opening quote, the k bytes of the body and the closing quote: for "ab" k is 2 and
    // i moves on by 4.
    i += 1 + k + 1;
    out->push_back(t);
  }
  return true;
}

// The key words a quoted string types: each character as its CP437 byte with
// the US scan code (bytes from 80h up come as 00xxh).
bool string_keys(const std::u32string& s, std::vector<KeyWord>* out, std::string* why) {
  for (char32_t cp : s) {
    int b = cp >= RAW_BYTE ? int(cp - RAW_BYTE) : unicode_to_cp437(cp);
    if (b < 0) {
      *why = "a character in the string has no code page 437 form";
      return false;
    }
    out->push_back(key_for_char(uint8_t(b)));
  }
  return true;
}

// Takes plain digits only, so no sign. The limit of nine digits keeps stol from overflowing even a
// 32-bit long. *v may be written although the result is false, when the number is outside lo to
// hi.
bool parse_number(const std::string& s, long lo, long hi, long* v) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(uint8_t(c))) return false;
  *v = std::stol(s);
  return *v >= lo && *v <= hi;
}

// Reads the optional button word at index at, which must be the last word of the statement;
// without it the button is left.
bool parse_button(const std::vector<Token>& t, size_t at, uint8_t* button, std::string* why) {
  if (t.size() <= at) {
    *button = MOUSE_LEFT;
    return true;
  }
  if (t.size() > at + 1) {
    *why = "too many words";
    return false;
  }
  if (t[at].text == "left") *button = MOUSE_LEFT;
  else if (t[at].text == "right") *button = MOUSE_RIGHT;
  else {
    *why = "button '" + t[at].text + "' is not left or right";
    return false;
  }
  return true;
}

struct ShiftName {
  const char* name;
  uint8_t flag;
};
constexpr ShiftName SHIFT_NAMES[] = {
    {"shift", SHIFT_LEFT}, {"lshift", SHIFT_LEFT},   {"rshift", SHIFT_RIGHT}, {"ctrl", SHIFT_CTRL},
    {"alt", SHIFT_ALT},    {"scroll", SHIFT_SCROLL}, {"num", SHIFT_NUM},      {"caps", SHIFT_CAPS},
    {"insert", SHIFT_INSERT}, {"none", 0},
};

// The host command poll's answers, by name.
struct HostCommandName {
  const char* name;
  uint16_t answer;
};
// Both the lookup and the error text of hostcmd walk this table, so a new answer needs only an
// entry here.
constexpr HostCommandName HOST_COMMANDS[] = {{"stop", HOST_COMMAND_STOP}};

// A word or quoted string as code page 437 bytes.
bool cp437_text(const Token& t, std::string* out, std::string* why) {
  std::u32string chars = t.chars;
  if (!t.quoted)
    for (size_t k = 0; k < t.text.size();) chars += next_utf8(t.text, k);
  for (char32_t cp : chars) {
    int b = cp >= RAW_BYTE ? int(cp - RAW_BYTE) : unicode_to_cp437(cp);
    // Unlike string_keys this refuses byte 0 too, so a path cannot contain a NUL.
    if (b <= 0) {
      *why = "a character in the path has no code page 437 form";
      return false;
    }
    *out += char(uint8_t(b));
  }
  return true;
}

// Parses one statement; t must hold at least one word. On failure *out may already have some of
// its events, as click adds its move before it looks at the button.
bool parse_statement(std::vector<Token>& t, int line, std::vector<ScriptEvent>* out, std::string* why) {
  // A quoted first word gives an empty command, which matches nothing below and ends as unknown.
  const std::string cmd = t[0].quoted ? std::string() : t[0].text;
  auto event = [&](ScriptOp op) {
    ScriptEvent e;
    e.op = op;
    e.line = line;
    return e;
  };
  // Collects every word after the command, mixing quoted text and key names: key "ab" Esc gives
  // three key words.
  auto keys_of = [&](std::vector<KeyWord>* keys) {
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].quoted) {
        if (!string_keys(t[i].chars, keys, why)) return false;
        continue;
      }
      KeyWord k;
      if (!parse_key_name(t[i].text, &k)) {
        *why = "unknown key '" + t[i].text + "'";
        return false;
      }
      keys->push_back(k);
    }
    if (keys->empty()) *why = "no keys given";
    return !keys->empty();
  };
  if (cmd == "type" || cmd == "key") {
    if (cmd == "type")
      for (size_t i = 1; i < t.size(); ++i)
        if (!t[i].quoted) {
          *why = "type takes quoted text";
          return false;
        }
    std::vector<KeyWord> keys;
    if (!keys_of(&keys)) return false;
    // Each key is an event of its own, so type "hi" gives two; ahead instead puts its whole group
    // into one event.
    for (KeyWord k : keys) {
      ScriptEvent e = event(ScriptOp::KEY);
      e.value = k;
      out->push_back(e);
    }
    return true;
  }
  if (cmd == "ahead") {
    ScriptEvent e = event(ScriptOp::AHEAD);
    if (!keys_of(&e.keys)) return false;
    // A group goes in as one event, so it may not be larger than the keyboard buffer.
    if (e.keys.size() > size_t(Keyboard::CAPACITY)) {
      *why = "an ahead group holds at most 15 keys (the BIOS buffer)";
      return false;
    }
    out->push_back(e);
    return true;
  }
  if (cmd == "mouse" || cmd == "click") {
    long r, c;
    if (t.size() < 3 || !parse_number(t[1].text, 1, 60, &r) || !parse_number(t[2].text, 1, 80, &c)) {
      *why = cmd + " takes a row (1-60) and a column (1-80)";
      return false;
    }
    if (cmd == "mouse" && t.size() > 3) {
      *why = "too many words";
      return false;
    }
    ScriptEvent e = event(ScriptOp::MOVE);
    // Scripts count cells from 1, events from 0: click 5 10 gives a move to row 4, column 9, then
    // left down and up.
    e.row = uint8_t(r - 1);
    e.col = uint8_t(c - 1);
    out->push_back(e);
    if (cmd == "click") {
      uint8_t b;
      if (!parse_button(t, 3, &b, why)) return false;
      ScriptEvent d = event(ScriptOp::DOWN), u = event(ScriptOp::UP);
      d.button = u.button = b;
      out->push_back(d);
      out->push_back(u);
    }
    return true;
  }
  if (cmd == "down" || cmd == "up") {
    ScriptEvent e = event(cmd == "down" ? ScriptOp::DOWN : ScriptOp::UP);
    if (!parse_button(t, 1, &e.button, why)) return false;
    out->push_back(e);
    return true;
  }
  if (cmd == "shift") {
    ScriptEvent e = event(ScriptOp::SHIFT);
    for (size_t i = 1; i < t.size(); ++i) {
      const ShiftName* hit = nullptr;
      for (const auto& s : SHIFT_NAMES)
        if (t[i].text == s.name) hit = &s;
      if (!hit || t[i].quoted) {
        *why = "unknown shift flag '" + t[i].text + "'";
        return false;
      }
      e.value |= hit->flag;
    }
    out->push_back(e);
    return true;
  }
  if (cmd == "wait") {
    long n;
    if (t.size() != 2 || !parse_number(t[1].text, 0, 100000000, &n)) {
      *why = "wait takes a number of ticks";
      return false;
    }
    ScriptEvent e = event(ScriptOp::WAIT);
    e.value = uint32_t(n);
    out->push_back(e);
    return true;
  }
  if (cmd == "snap") {
    if (t.size() != 2 || !valid_snapshot_name(t[1].text)) {
      *why = "snap takes one name of letters, digits, '_', '-' and '.'";
      return false;
    }
    ScriptEvent e = event(ScriptOp::SNAP);
    e.name = t[1].text;
    out->push_back(e);
    return true;
  }
  if (cmd == "pickdir") {
    ScriptEvent e = event(ScriptOp::PICKDIR);
    // The word count is tested first because t[1] may not exist. cp437_text sets its own reason;
    // the general one is used only when *why is still empty, which relies on the caller passing an
    // empty string.
    if (t.size() != 2 || !cp437_text(t[1], &e.name, why) || e.name.empty() || e.name.size() > PICKDIR_MAX) {
      if (why->empty()) *why = "pickdir takes one path of at most " + std::to_string(PICKDIR_MAX) + " bytes";
      return false;
    }
    out->push_back(e);
    return true;
  }
  if (cmd == "hostcmd") {
    const HostCommandName* hit = nullptr;
    for (const auto& h : HOST_COMMANDS)
      if (t.size() == 2 && !t[1].quoted && t[1].text == h.name) hit = &h;
    if (!hit) {
      *why = "hostcmd takes one of:";
      for (const auto& h : HOST_COMMANDS) *why += std::string(" ") + h.name;
      return false;
    }
    ScriptEvent e = event(ScriptOp::HOSTCMD);
    e.value = hit->answer;
    out->push_back(e);
    return true;
  }
  if (cmd == "insert" || cmd == "eject") {
    size_t want = cmd == "insert" ? 3 : 2;
    std::string d = t.size() > 1 && !t[1].quoted ? t[1].text : "";
    // Accepts a, A, a: and A: alike. Anything else leaves letter at 0 or outside A to Z and is
    // refused below.
    if (d.size() == 2 && d[1] == ':') d.pop_back();
    char letter = d.size() == 1 ? char(std::toupper(uint8_t(d[0]))) : 0;
    if (t.size() != want || letter < 'A' || letter > 'Z' || (want == 3 && t[2].text.empty())) {
      *why = cmd == "insert" ? "insert takes a drive letter and a disk (an image file or a directory)"
                             : "eject takes a drive letter";
      return false;
    }
    ScriptEvent e = event(ScriptOp::MEDIA);
    e.row = uint8_t(letter - 'A');
    // The name stays as the script wrote it, not turned into code page 437 as for pickdir. An
    // empty disk was refused above, so an insert cannot look like an eject.
    if (want == 3) e.name = t[2].text;
    out->push_back(e);
    return true;
  }
  *why = "unknown command '" + t[0].text + "'";
  return false;
}

// Where a statement's words end, so that statements can follow each other
// on a line without ';' ("snap pic key Esc"). A statement takes the words it
// needs, then any further words up to the next statement word that could not
// be one of its own: "up" and "down" are arrow keys in a key list and
// "shift" is a flag after shift.
enum class Words : uint8_t { FIXED, BUTTON, TEXT, KEYS, FLAGS };
// How statement_end measures a command. Only KEYS and FLAGS change its result; the other kinds all
// stop at the next statement word.
struct StatementForm {
  const char* word;
  Words words;
  uint8_t needs;  // words it always takes, whatever they are
};
// Must list every command that parse_statement knows. One missing here would not end the statement
// before it, and would itself swallow the rest of the words.
constexpr StatementForm STATEMENTS[] = {
    {"type", Words::TEXT, 0},    {"key", Words::KEYS, 0},     {"ahead", Words::KEYS, 0},
    {"mouse", Words::FIXED, 2},  {"click", Words::BUTTON, 2}, {"down", Words::BUTTON, 0},
    {"up", Words::BUTTON, 0},    {"shift", Words::FLAGS, 0},  {"wait", Words::FIXED, 1},
    {"snap", Words::FIXED, 1},   {"pickdir", Words::FIXED, 1}, {"hostcmd", Words::FIXED, 1},
    {"insert", Words::FIXED, 2}, {"eject", Words::FIXED, 1},
};

const StatementForm* statement_form(const Token& t) {
  if (t.quoted) return nullptr;
  for (const auto& f : STATEMENTS)
    if (t.text == f.word) return &f;
  return nullptr;
}

// Tells whether a word that is also a command name can belong to statement f; the parsed key
// itself is thrown away.
bool may_be_word_of(const StatementForm& f, const Token& t) {
  KeyWord k;
  if (f.words == Words::KEYS) return parse_key_name(t.text, &k);
  if (f.words == Words::FLAGS)
    for (const auto& s : SHIFT_NAMES)
      if (t.text == s.name) return true;
  return false;
}

size_t statement_end(const std::vector<Token>& t, size_t at) {
  const StatementForm* f = statement_form(t[at]);
  if (!f) return t.size();  // not a statement: the error names it
  // Needed words are taken unseen, so in "snap wait wait 5" the first wait is the snapshot's name
  // and the second starts a statement. Surplus words that are no command stay with the statement,
  // so "wait 5 6" reaches parse_statement whole and is refused there.
  size_t end = std::min(t.size(), at + 1 + f->needs);
  while (end < t.size() && (!statement_form(t[end]) || may_be_word_of(*f, t[end]))) ++end;
  return end;
}

}  // namespace

// Without a slash or a leading dot the name can only be a plain file in the snapshot directory;
// "../x" fails on its first character.
bool valid_snapshot_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(uint8_t(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// Replaces *out with the events of the whole text; an empty text succeeds with none. On failure
// *out keeps what was parsed before the error, so callers must go by the result.
bool parse_script(std::string_view text, std::vector<ScriptEvent>* out, std::string* error) {
  out->clear();
  int line = 1;
  size_t i = 0;
  while (i <= text.size()) {
    // One statement: up to a newline, or a ';' or '#' outside quotes.
    size_t j = i, end = std::string_view::npos;
    bool quoted = false;
    for (; j < text.size() && text[j] != '\n'; ++j) {
      char c = text[j];
      // Inside a comment the scan goes on only to find the newline, so a ';' there does not start
      // a statement.
      if (end != std::string_view::npos) continue;
      if (c == '\\' && quoted) {
        // Steps over the escaped character so that \" does not close the string. A newline is not
        // stepped over: it ends the statement, and tokenize then reports the unclosed quote.
        if (j + 1 < text.size() && text[j + 1] != '\n') ++j;
        continue;
      }
      // A '#' starts a comment only at the start of a statement or after white space, so a name
      // such as a#b keeps it.
      if (c == '"') quoted = !quoted;
      else if (!quoted && c == ';') break;
      else if (!quoted && c == '#' && (j == i || std::isspace(uint8_t(text[j - 1])))) end = j;
    }
    std::string_view stmt = text.substr(i, (end == std::string_view::npos ? j : end) - i);
    std::vector<Token> tokens;
    std::string why;
    // A blank or comment-only statement gives no tokens, and the loop below then adds nothing.
    bool ok = tokenize(stmt, &tokens, &why);
    for (size_t at = 0; ok && at < tokens.size();) {
      size_t end = statement_end(tokens, at);
      std::vector<Token> words(tokens.begin() + long(at), tokens.begin() + long(end));
      ok = parse_statement(words, line, out, &why);
      at = end;
    }
    if (!ok) {
      *error = "line " + std::to_string(line) + ": " + why;
      return false;
    }
    // A ';' goes on within the same line, so the line number rises only at a newline.
    if (j < text.size() && text[j] == ';') {
      i = j + 1;
      continue;
    }
    if (j >= text.size()) break;
    i = j + 1;
    ++line;
  }
  return true;
}

}  // namespace vxr::bios
