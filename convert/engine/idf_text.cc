/*
 * Turns an intermediate stream into lines of readable text, and such text back into bytes. The
 * dumper gathers loose text until a well-framed code comes, then writes each on its own line; its
 * code() and parameter() call each other for nested codes and share one read position. The builder
 * goes through the text line by line with the same mutual recursion and stops at the first error.
 * Both rely on the same escapes and bare characters, so a change to the form on one side needs its
 * match on the other.
 */
#include "convert/engine/idf_text.h"

#include <cctype>
#include <cstring>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {

namespace {

// The outermost code is at depth 0, so depths 0 to 63 are followed and a code at depth 64 is
// refused. This bounds the recursion between code() and parameter().
constexpr int MAX_NESTING = 64;       // deeper nesting is reported, not followed
constexpr size_t MAX_PROBLEMS = 100;  // enough to see what went wrong

// Blanks, quotes, ';', parentheses and braces are not bare, so in the builder they end a bare
// parameter. Dumper and builder share this test, so what one writes bare the other reads to its
// end.
bool isBareChar(uint8_t c) { return std::isalnum(c) || std::strchr(".-+_:/=,", c) != nullptr; }

// Two digits, high half first: 1Bh becomes \x1B. quoted() takes exactly two, so a hex letter that
// follows in the text is not drawn into the escape.
void appendHex(std::string& out, uint8_t b) {
  out += "\\x";
  out += HEX_DIGITS[b >> 4];
  out += HEX_DIGITS[b & 15];
}

// The bytes as a quoted string (or, with '>' as the closer, a raw name).
std::string quote(std::string_view bytes, char open = '"', char close = '"') {
  std::string out(1, open);
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    // Inside a raw name a double quote stands as it is, while '>' goes out as \x3E so that it
    // cannot close the name early: the letters A>" give <A\x3E">.
    if (b == '\\' || (close == '"' && b == '"')) {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b > 0x7E || (close == '>' && b == '>')) {
      appendHex(out, b);
    } else {
      out += ch;
    }
  }
  out += close;
  return out;
}

// ---------------------------------------------------------------- dump

class Dumper {
 public:
  explicit Dumper(std::span<const uint8_t> s) : s_(s) {}

  IdfDump run() {
    std::string text;
    while (pos_ < s_.size()) {
      const size_t start = pos_;
      if (s_[pos_] == IDF_ESC && pos_ + 1 < s_.size() && s_[pos_ + 1] == IDF_GS) {
        std::string line;
        // The code is tried into a line of its own before the pending text is flushed. On failure
        // the half-made line is dropped and the code's bytes join that text, so they come out in
        // one quoted line with what surrounds them.
        if (code(line, 0)) {
          flushText(text);
          out_.text += line;
          out_.text += '\n';
        } else {
          // Keep the broken code's bytes as text, so nothing of the stream is lost.
          text.append(reinterpret_cast<const char*>(s_.data() + start), pos_ - start);
        }
        continue;
      }
      const uint8_t b = s_[pos_];
      if (b == IDF_ESC) problem(pos_, "ESC not followed by GS");
      else if (b < 0x20 || b > 0x7F) problem(pos_, "byte " + hex(b) + " outside a code");
      text += static_cast<char>(b);
      ++pos_;
    }
    flushText(text);
    return std::move(out_);
  }

 private:
  static std::string hex(uint8_t b) {
    std::string h;
    h += HEX_DIGITS[b >> 4];
    h += HEX_DIGITS[b & 15];
    return h + "h";
  }

  void problem(size_t offset, std::string message) {
    if (out_.problems.size() < MAX_PROBLEMS) out_.problems.push_back({offset, std::move(message)});
  }

  void flushText(std::string& text) {
    if (text.empty()) return;
    out_.text += quote(text);
    out_.text += '\n';
    text.clear();
  }

  // One code from its ESC: its form into out, false when it breaks the
  // framing (pos_ is then after the byte where it broke).
  bool code(std::string& out, int depth) {
    const size_t start = pos_;
    // The caller has checked that ESC GS stands at pos_, so after this step pos_ is at most the
    // stream's size and the subtraction below cannot wrap.
    pos_ += 2;  // ESC GS
    if (depth >= MAX_NESTING) {
      problem(start, "codes nested too deep");
      return false;
    }
    if (s_.size() - pos_ < 3) {
      problem(start, "stream ends inside a code name");
      pos_ = s_.size();
      return false;
    }
    char name[4] = {};
    for (int i = 0; i < 3; ++i) {
      const uint8_t b = s_[pos_++];
      if (b < 0x20 || b > 0x7E) {
        problem(pos_ - 1, "byte " + hex(b) + " in a code name");
        return false;
      }
      name[i] = static_cast<char>(b);
    }
    const CodeInfo* info = findCode(packCodeName(name));
    if (info != nullptr) {
      out += info->role;
    } else {
      problem(start, "unknown code name " + quote(name));
      out += quote(name, '<', '>');
    }
    for (;;) {
      if (pos_ >= s_.size()) {
        problem(start, "stream ends inside a code");
        return false;
      }
      if (s_[pos_] == IDF_RS) {
        ++pos_;
        return true;
      }
      out += ' ';
      if (!parameter(out, depth)) return false;
    }
  }

  // One parameter up to and including its US.
  bool parameter(std::string& out, int depth) {
    // Each piece is kept in its final written form, quoted text or {code}, in stream order: the
    // bytes ab, a nested code, then c make ("ab" {...} "c").
    std::vector<std::string> pieces;  // text (raw) or nested codes ('\0' first)
    std::string text;
    bool nested = false;
    for (;;) {
      if (pos_ >= s_.size()) {
        problem(pos_, "stream ends inside a parameter");
        return false;
      }
      const uint8_t b = s_[pos_];
      if (b == IDF_US) {
        ++pos_;
        break;
      }
      if (b == IDF_RS) {
        // Some readers end a code's last parameter with the RS alone.
        if (nested) {
          problem(pos_, "parameter not ended by US");
          ++pos_;
          return false;
        }
        // RS is left unread here: the loop in code() consumes it and closes the code. The ';'
        // records that no US stood before it, so 07 and RS give 07; and the builder can leave the
        // US out again.
        out += text.empty() ? quote(text) : bareOrQuoted(text);
        out += ';';
        return true;
      }
      if (b == IDF_ESC) {
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != IDF_GS) {
          problem(pos_, "ESC not followed by GS in a parameter");
          ++pos_;
          return false;
        }
        if (!text.empty()) pieces.push_back(quote(text));
        text.clear();
        std::string inner = "{";
        if (!code(inner, depth + 1)) return false;
        pieces.push_back(inner + "}");
        nested = true;
        continue;
      }
      if (b < 0x20) {
        problem(pos_, "byte " + hex(b) + " in a parameter");
        ++pos_;
        return false;
      }
      text += static_cast<char>(b);
      ++pos_;
    }
    if (!nested) {
      out += bareOrQuoted(text);
      return true;
    }
    if (!text.empty()) pieces.push_back(quote(text));
    out += '(';
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i != 0) out += ' ';
      out += pieces[i];
    }
    out += ')';
    return true;
  }

  static std::string bareOrQuoted(const std::string& text) {
    // An empty parameter must be quoted: written bare it would vanish between the blanks, and the
    // builder would see one parameter fewer.
    bool bare = !text.empty();
    for (char c : text) bare = bare && isBareChar(static_cast<uint8_t>(c));
    return bare ? text : quote(text);
  }

  std::span<const uint8_t> s_;
  size_t pos_ = 0;
  IdfDump out_;
};

// ---------------------------------------------------------------- build

class Builder {
 public:
  explicit Builder(std::string_view text) : text_(text) {}

  IdfBuild run() {
    size_t lineStart = 0;
    while (lineStart < text_.size() && result_.ok()) {
      size_t end = text_.find('\n', lineStart);
      if (end == std::string_view::npos) end = text_.size();
      // Counted before the line is parsed, so after a failure it still holds the failing line,
      // from 1; success sets it back to 0.
      ++result_.line;
      line(text_.substr(lineStart, end - lineStart));
      lineStart = end + 1;
    }
    if (result_.ok()) result_.line = 0;
    return std::move(result_);
  }

 private:
  void fail(std::string message) {
    // The first message wins. An error is known only by a non-empty message, so no caller may pass
    // an empty one.
    if (result_.ok()) result_.error = std::move(message);
  }
  void put(uint8_t b) { result_.bytes.push_back(b); }
  void skipBlanks() {
    while (pos_ < cur_.size() && (cur_[pos_] == ' ' || cur_[pos_] == '\t' || cur_[pos_] == '\r')) ++pos_;
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= cur_.size();
  }

  void line(std::string_view l) {
    cur_ = l;
    pos_ = 0;
    if (atEnd() || cur_[pos_] == '#') return;
    if (cur_[pos_] == '"') {
      std::string bytes;
      if (!quoted('"', bytes)) return;
      for (char c : bytes) put(static_cast<uint8_t>(c));
      if (!atEnd()) fail("text after a quoted line");
      return;
    }
    code(false);
    if (result_.ok() && !atEnd()) fail("text after a code");
  }

  // A quoted string from its opening character; pos_ moves past the closer.
  bool quoted(char close, std::string& bytes) {
    ++pos_;
    while (pos_ < cur_.size() && cur_[pos_] != close) {
      char c = cur_[pos_++];
      // The character after a backslash is consumed here, so an escaped closer does not end the
      // string. A backslash at the very end of the line falls through to the "string not closed"
      // error.
      if (c == '\\') {
        if (pos_ >= cur_.size()) break;
        c = cur_[pos_++];
        if (c == 'x') {
          if (pos_ + 2 > cur_.size() || !std::isxdigit(static_cast<unsigned char>(cur_[pos_])) ||
              !std::isxdigit(static_cast<unsigned char>(cur_[pos_ + 1]))) {
            fail("bad \\x escape");
            return false;
          }
          c = static_cast<char>(std::stoi(std::string(cur_.substr(pos_, 2)), nullptr, 16));
          pos_ += 2;
        } else if (c != '\\' && c != '"' && c != '>') {
          fail("unknown escape");
          return false;
        }
      }
      bytes += c;
    }
    if (pos_ >= cur_.size()) {
      fail("string not closed");
      return false;
    }
    ++pos_;
    return true;
  }

  // A code: its name, then parameters up to the end of the line (or the
  // closing brace of a nested code).
  void code(bool nested) {
    skipBlanks();
    std::string letters;
    if (pos_ < cur_.size() && cur_[pos_] == '<') {
      if (!quoted('>', letters)) return;
      if (letters.size() != 3) return fail("a code name has three characters");
    } else {
      const size_t start = pos_;
      while (pos_ < cur_.size() && (std::isalnum(static_cast<unsigned char>(cur_[pos_])) || cur_[pos_] == '_')) ++pos_;
      const CodeInfo* info = findCodeByRole(cur_.substr(start, pos_ - start));
      if (info == nullptr) return fail("unknown role name '" + std::string(cur_.substr(start, pos_ - start)) + "'");
      letters = info->letters;
    }
    put(IDF_ESC);
    put(IDF_GS);
    for (char c : letters) put(static_cast<uint8_t>(c));
    for (;;) {
      skipBlanks();
      if (pos_ >= cur_.size()) {
        if (nested) return fail("nested code not closed");
        break;
      }
      if (nested && cur_[pos_] == '}') {
        ++pos_;
        break;
      }
      if (!parameter()) return;
      // ';' ends the code's last parameter with the RS alone.
      if (pos_ < cur_.size() && cur_[pos_] == ';') {
        ++pos_;
        // After ';' only the end of the line or the closing brace may follow. The next turn of the
        // loop then ends the code, and RS goes out straight after the parameter's bytes.
        if (!atEnd() && !(nested && cur_[pos_] == '}')) return fail("';' ends the last parameter only");
        continue;
      }
      put(IDF_US);
    }
    put(IDF_RS);
  }

  // Puts the parameter's bytes without their US, since code() must first look for ';'. pos_ has to
  // stand on a non-blank character of the line, which code() has made sure of. On false the error
  // is set.
  bool parameter() {
    const char c = cur_[pos_];
    if (c == '"') {
      std::string bytes;
      if (!quoted('"', bytes)) return false;
      for (char b : bytes) put(static_cast<uint8_t>(b));
      return true;
    }
    if (c == '(') {
      ++pos_;
      for (;;) {
        skipBlanks();
        if (pos_ >= cur_.size()) {
          fail("( not closed");
          return false;
        }
        if (cur_[pos_] == ')') {
          ++pos_;
          return true;
        }
        if (cur_[pos_] == '"') {
          std::string bytes;
          if (!quoted('"', bytes)) return false;
          for (char b : bytes) put(static_cast<uint8_t>(b));
        } else if (cur_[pos_] == '{') {
          ++pos_;
          code(true);
          if (!result_.ok()) return false;
        } else {
          fail("a text with nested codes holds only quoted text and {codes}");
          return false;
        }
      }
    }
    const size_t start = pos_;
    while (pos_ < cur_.size() && isBareChar(static_cast<uint8_t>(cur_[pos_]))) ++pos_;
    // An empty run means a character that can begin no parameter, such as a stray ')'. Without
    // this check pos_ would stay put and the loop in code() would put US after US without end.
    if (pos_ == start) {
      fail(std::string("unexpected '") + c + "'");
      return false;
    }
    for (size_t i = start; i < pos_; ++i) put(static_cast<uint8_t>(cur_[i]));
    return true;
  }

  std::string_view text_;
  std::string_view cur_;
  size_t pos_ = 0;
  IdfBuild result_;
};

}  // namespace

IdfDump dumpIntermediate(std::span<const uint8_t> stream) { return Dumper(stream).run(); }

IdfBuild buildIntermediate(std::string_view text) { return Builder(text).run(); }

}  // namespace vxr::conv
