/*
 * Turns directive text into records in memory, and those records into the binary files.
 * parse_record_source feeds a Parser one line at a time. split cuts the line into words, and line
 * then hands them to the handler of the block that is open, or opens a new one. A block reaches
 * the caller's RecordSource only at its end directive, so several sources can be gathered in one
 * before anything is built. The build functions read that RecordSource and find clashes between
 * blocks, such as a name given twice. A failure returns false and leaves its message in *error.
 */
#include "lib/record_source.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "lib/help_lines.h"
#include "platform/bios/cp437.h"

namespace vxr::lib {

namespace {

// The name and its NUL fill bytes 0 to 3Eh; the mark at 3Fh follows at once.
constexpr size_t HEADER_NAME_SIZE = 0x3F;
// Sizes and section offsets are kept in 16-bit words, so FFFFh is the largest that fits.
constexpr size_t FILE_LIMIT = 0xFFFF;
constexpr size_t HELP_LINE_PAIRS = 32;
constexpr size_t HELP_LINE_TEXT_MAX = 254;  // the length byte counts the NUL

// One source line cut into words; a quoted string is one word with its
// escapes resolved and a flag that it was quoted.
struct Word {
  std::string text;
  bool quoted = false;
};

// A state machine over lines: in_ says which block is open, and record_ or menu_ collects it until
// its end. It owns neither the output nor the error string, and file_ is only a view, so all three
// must outlive the parser.
class Parser {
 public:
  Parser(std::string_view file, RecordSource* out, std::string* error) : file_(file), out_(out), error_(error) {}
  bool line(std::string_view text, int number);
  bool finish();

 private:
  // Returns false so that a caller can report and leave in one statement. The line in the message
  // is number_, which line sets before any other work.
  bool fail(const std::string& why) {
    *error_ = std::string(file_) + ":" + std::to_string(number_) + ": " + why;
    return false;
  }
  bool split(std::string_view text, std::vector<Word>* words);
  bool number(const Word& w, uint32_t max, uint32_t* v);
  // On failure *v keeps its old value; the cast loses nothing because number has already refused
  // anything above FFh.
  bool byte(const Word& w, uint8_t* v) {
    uint32_t x;
    if (!number(w, 0xFF, &x)) return false;
    *v = uint8_t(x);
    return true;
  }
  bool record_line(const std::vector<Word>& w);
  bool menu_line(const std::vector<Word>& w);
  bool begin_record(const std::vector<Word>& w, bool page);

  std::string_view file_;
  RecordSource* out_;
  std::string* error_;
  int number_ = 0;
  enum class In { NOTHING, RECORD, MENU } in_ = In::NOTHING;
  SourceRecord record_;
  bool record_is_page_ = false;
  int record_line_ = 0;
  HelpLineMenu menu_;
};

// Each branch moves i on by itself, as the loop header has no step. Words found before a failure
// stay in the list, but line drops them.
bool Parser::split(std::string_view t, std::vector<Word>* words) {
  for (size_t i = 0; i < t.size();) {
    char c = t[i];
    // Skipping the carriage return lets sources with CR LF line ends parse the same way.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // Strings hold UTF-8 in the source and code page 437 in the files;
      // an \xHH byte goes in as it is.
      Word w{"", true};
      // The first step passes the opening quote; the closing one is passed after the loop. A
      // string cannot run on to the next line, since only one line is seen here.
      for (++i;;) {
        if (i >= t.size()) return fail("string not ended");
        uint8_t ch = uint8_t(t[i]);
        if (ch == '"') break;
        // At most four bytes go to the decoder, the longest UTF-8 sequence. A length of one or
        // less means no valid sequence started here, as a byte from 80h up never stands alone.
        if (ch >= 0x80) {
          std::string rest(t.substr(i, 4));
          size_t n = 0;
          char32_t u = bios::next_utf8(rest, n);
          int b = n > 1 ? bios::unicode_to_cp437(u) : -1;
          if (b < 0) return fail("a character code page 437 lacks (or not UTF-8)");
          w.text += char(b);
          i += n;
          continue;
        }
        if (ch != '\\') {
          w.text += char(ch);
          ++i;
          continue;
        }
        // A backslash at the very end of the line gives NUL here, which matches no escape and so
        // fails below.
        char e = i + 1 < t.size() ? t[i + 1] : '\0';
        if (e == 'x') {
          // The x was found at i + 1, so i + 2 is at most the line's length and substr cannot
          // throw; a short rest shows up as a size below 2.
          std::string hex(t.substr(i + 2, 2));
          // Both digits are tested first because strtoul alone would also take a sign or a blank.
          if (hex.size() != 2 || !std::isxdigit(uint8_t(hex[0])) || !std::isxdigit(uint8_t(hex[1])))
            return fail("\\x wants two hex digits");
          w.text += char(std::strtoul(hex.c_str(), nullptr, 16));
          i += 4;
          continue;
        }
        if (e != '\\' && e != '"' && e != 't') return fail(std::string("unknown escape \\") + e);
        w.text += e == 't' ? '\t' : e;
        i += 2;
      }
      ++i;
      // Later steps use NUL as a separator and as the end of a text, so one from \x00 would cut
      // the text short.
      if (w.text.find('\0') != std::string::npos) return fail("a NUL inside a string");
      words->push_back(std::move(w));
    } else {
      // The character at i is none of these stops, so end lies past i and the loop always
      // advances. A quote ends a bare word too: AB"CD" gives the word AB and the string CD.
      size_t end = t.find_first_of(" \t\r#\"", i);
      if (end == std::string_view::npos) end = t.size();
      words->push_back({std::string(t.substr(i, end - i)), false});
      i = end;
    }
  }
  return true;
}

// Tries the quoted character first, then the 0x prefix, then the h suffix, then decimal. For 1Fh
// the digits are 1F in base 16, which gives 31.
bool Parser::number(const Word& w, uint32_t max, uint32_t* v) {
  const std::string& s = w.text;
  if (w.quoted) return fail("a number expected, not a string");
  if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
    *v = uint8_t(s[1]);
    return true;
  }
  int base = 10;
  std::string digits = s;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    digits = s.substr(2);
  } else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) {
    base = 16;
    digits = s.substr(0, s.size() - 1);
  }
  // When digits is empty end stays null, and the empty test ahead of *end keeps it from being
  // read.
  char* end = nullptr;
  unsigned long x = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, base);
  // The whole text must be used up, so 12x fails. Signs are refused by hand because strtoul would
  // accept -1 and wrap it to a huge value.
  if (digits.empty() || *end || digits[0] == '-' || digits[0] == '+') return fail("not a number: " + s);
  // A number too long for strtoul comes back as ULONG_MAX, so it is caught here as well.
  if (x > max) return fail("out of range: " + s);
  *v = uint32_t(x);
  return true;
}

bool Parser::begin_record(const std::vector<Word>& w, bool page) {
  if (w.size() != 2 || w[1].quoted) return fail(std::string(page ? "page" : "dialog") + " wants a name");
  if (w[1].text.size() > RECORD_NAME_MAX) return fail("a name of at most 8 characters");
  for (char c : w[1].text)
    if (uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F) return fail("a name of printable characters");
  // build_help_files groups pages by the first of these two characters.
  if (page && w[1].text.size() != 2) return fail("a page is named by its two-character topic");
  // Clears what the previous block left, including its items and its first mark.
  record_ = {};
  record_.spec.name = w[1].text;
  // 0 stands for "not given"; the end directive then picks an item.
  record_.spec.current = 0;
  record_.spec.colors[0] = 0;
  if (page) {  // a full-screen page above the help viewer's rule
    record_.spec.left = 1, record_.spec.top = 1, record_.spec.width = 80, record_.spec.height = 23;
  }
  record_is_page_ = page;
  record_line_ = number_;
  in_ = In::RECORD;
  return true;
}

// Settings go straight into record_.spec, so a repeated one replaces the earlier value, while
// text, link and item each append an item. The item directives share the code after the chain of
// settings.
bool Parser::record_line(const std::vector<Word>& w) {
  WindowSpec& s = record_.spec;
  const std::string& k = w[0].text;
  // w also holds the directive itself, hence n + 1.
  auto want = [&](size_t n) { return w.size() == n + 1 ? true : fail(k + " wants " + std::to_string(n) + " values"); };
  if (k == "end") {
    if (!want(0)) return false;
    // Items count from 1: with flags 0, 0 and 1 the third is chosen and current becomes 3. An
    // explicit current 0 is treated like none given.
    if (!s.current) {  // the first selectable item, else none
      auto it = std::find_if(s.items.begin(), s.items.end(), [](const WindowItemSpec& i) { return i.flags & 3; });
      s.current = it == s.items.end() ? 0 : uint8_t(it - s.items.begin() + 1);
    }
    // Checked only at the end because current may be given before the items it counts.
    if (s.current > s.items.size()) return fail("current item past the items");
    (record_is_page_ ? out_->pages : out_->dialogs).push_back(record_);
    in_ = In::NOTHING;
    return true;
  }
  if (k == "at") return want(2) && byte(w[1], &s.left) && byte(w[2], &s.top);
  if (k == "size") {
    if (!want(2) || !byte(w[1], &s.width) || !byte(w[2], &s.height)) return false;
    // encode stores a dialog's size less one, and a 0 would wrap to 255.
    return s.width && s.height ? true : fail("a size of at least 1 by 1");
  }
  if (k == "frame") return want(3) && byte(w[1], &s.frame_style) && byte(w[2], &s.frame_kind) && byte(w[3], &s.fill);
  if (k == "flags") return want(1) && byte(w[1], &s.flags);
  if (k == "wflags") return want(1) && byte(w[1], &s.window_flags);
  if (k == "current") return want(1) && byte(w[1], &s.current);
  if (k == "colorset") return want(1) && byte(w[1], &s.color_set);
  if (k == "colors") {
    if (!want(8)) return false;
    for (int i = 0; i < 8; ++i)
      if (!byte(w[size_t(i) + 1], &s.colors[i])) return false;
    return true;
  }
  if (k == "first") {
    record_.first = true;
    return want(0);
  }
  if (k == "title") {
    if (!want(1)) return false;
    if (!w[1].quoted) return fail("title wants a string");
    s.title = w[1].text;
    return true;
  }
  // Keeps every item's number within the byte that current has.
  if (s.items.size() == 255) return fail("more than 255 items");
  WindowItemSpec it;
  size_t texts = 0;  // where the strings begin
  if (k == "text" || k == "link") {
    if (w.size() < 4) return fail(k + " wants a column, a row and a label");
    if (!byte(w[1], &it.column) || !byte(w[2], &it.row)) return false;
    it.flags = k == "link" ? WI_SELECTABLE : 0;
    texts = 3;
  } else if (k == "item") {
    if (w.size() < 7) return fail("item wants flags, column, row, width, value and a label");
    uint32_t value;
    if (!byte(w[1], &it.flags) || !byte(w[2], &it.column) || !byte(w[3], &it.row) || !byte(w[4], &it.width) ||
        !number(w[5], 0xFFFF, &value))
      return false;
    it.value = uint16_t(value);
    texts = 6;
  } else {
    return fail("unknown directive " + k);
  }
  // At least 1, since the size checks above ask for a label; w[texts] therefore exists.
  size_t strings = w.size() - texts;
  if (strings > 3 || (k == "text" && strings > 1)) return fail("too many texts for " + k);
  for (size_t i = texts; i < w.size(); ++i)
    if (!w[i].quoted) return fail(k + " wants its texts quoted");
  it.text = w[texts].text;
  // Status Open with third text D2 is stored as Open, NUL, D2 in this one field.
  if (strings > 1) it.status = w[texts + 1].text;
  // A third text follows the status's NUL: a help link's commands (on a
  // page always there, so no link reads the next item's text), the dialog a
  // page link leads to.
  if (strings > 2 || (record_is_page_ && k != "item"))
    it.status += std::string(1, '\0') + (strings > 2 ? w[texts + 2].text : "");
  // Only item gives its width itself. A leading % is not counted: %Close has 6 characters, so a
  // dialog link gets width 5 and a page link 4.
  if (k != "item") {
    if (it.text.empty()) return fail("an empty label");
    // A page's window draws width + 1 cells, a dialog's label width cells.
    it.width = uint8_t(std::min<size_t>(it.text.size() - (it.text[0] == '%'), 255) - (record_is_page_ ? 1 : 0));
  }
  s.items.push_back(std::move(it));
  return true;
}

// Collects id and text pairs in menu_, in source order, until end appends the whole menu to the
// output.
bool Parser::menu_line(const std::vector<Word>& w) {
  if (w[0].text == "end") {
    if (w.size() != 1) return fail("end takes nothing");
    out_->menus.push_back(menu_);
    in_ = In::NOTHING;
    return true;
  }
  uint32_t id;
  if (w.size() != 2 || !w[1].quoted) return fail("a help line is an item id and a string");
  if (!number(w[0], 0xFFFF, &id)) return false;
  // In the built file a zero id word ends a menu's section, so an item with id 0 would hide those
  // after it.
  if (id == 0 || id == 0xFFFF) return fail("item ids 0 and FFFFh are the library's own");
  if (w[1].text.size() > HELP_LINE_TEXT_MAX) return fail("a help line of at most 254 characters");
  // Item ids need only differ within one menu; each menu has its own section.
  for (const auto& e : menu_.entries)
    if (e.first == id) return fail("item id given twice");
  menu_.entries.push_back({uint16_t(id), w[1].text});
  return true;
}

// Blocks do not nest: while one is open each line goes to its handler, where page or menu is no
// known directive. Blank and comment lines yield no words but still count as lines.
bool Parser::line(std::string_view text, int number) {
  number_ = number;
  std::vector<Word> w;
  if (!split(text, &w)) return false;
  if (w.empty()) return true;
  if (w[0].quoted) return fail("a line begins with a directive");
  if (in_ == In::RECORD) return record_line(w);
  if (in_ == In::MENU) return menu_line(w);
  const std::string& k = w[0].text;
  if (k == "page" || k == "dialog") return begin_record(w, k == "page");
  if (k == "menu") {
    uint32_t id;
    if (w.size() != 2) return fail("menu wants its id");
    // The parameter number hides the method, hence this->.
    if (!this->number(w[1], 0xFFFF, &id)) return false;
    if (id == 0) return fail("menu id 0 ends the index");
    // The empty list drops the entries of the menu before.
    menu_ = {uint16_t(id), {}};
    in_ = In::MENU;
    return true;
  }
  if (k == "helpfile") {
    uint8_t set;
    if (w.size() != 4 || w[1].text.size() != 1 || w[2].text != "colorset")
      return fail("helpfile wants a letter, then colorset N");
    if (!byte(w[3], &set)) return false;
    // A later helpfile line for the same letter replaces the earlier one.
    out_->help_color_sets[w[1].text[0]] = set;
    return true;
  }
  if (k == "library") {
    if (w.size() != 2 || !w[1].quoted) return fail("library wants a quoted name");
    // 62 characters leave one byte of the name field for the NUL.
    if (w[1].text.size() >= HEADER_NAME_SIZE) return fail("a library name of at most 62 characters");
    out_->library_name = w[1].text;
    return true;
  }
  return fail("unknown directive " + k);
}

// Must run after the last line: an open block has not reached the output, and without this check
// it would be lost silently.
bool Parser::finish() {
  if (in_ == In::NOTHING) return true;
  number_ = record_line_;
  return fail("no end for this block");
}

// A dialog record keeps its width and height less one.
std::vector<uint8_t> encode(const SourceRecord& r, bool dialog) {
  std::vector<uint8_t> b = build_window_record(r.spec);
  if (dialog) {
    // A dialog of 40 by 10 is stored as 39 and 9, over the plain size written by
    // build_window_record.
    b[WIN_SIZE] = uint8_t(r.spec.width - 1);
    b[WIN_SIZE + 1] = uint8_t(r.spec.height - 1);
  }
  return b;
}

// Common to help files and dialog libraries; name serves both as the header's name and as the
// prefix of messages. *file is assigned before the size check, so it is of use only when the
// result is true.
bool records_file(std::string_view name, const std::vector<const SourceRecord*>& records, bool dialog,
                  uint8_t color_set, std::vector<uint8_t>* file, std::string* error) {
  std::vector<std::vector<uint8_t>> bytes;
  // Counts from 1, and 0 means no record is marked; the first record is then taken.
  uint16_t first = 0;
  std::set<std::string> names;
  for (const SourceRecord* r : records) {
    if (!names.insert(r->spec.name).second) {
      *error = std::string(name) + ": " + r->spec.name + " given twice";
      return false;
    }
    if (r->first) {
      if (first) {
        *error = std::string(name) + ": two records marked first";
        return false;
      }
      // Taken before the record is appended: with two records stored, this one is number 3.
      first = uint16_t(bytes.size() + 1);
    }
    bytes.push_back(encode(*r, dialog));
  }
  *file = build_record_file(name, bytes, first ? first : 1, color_set);
  if (file->size() > FILE_LIMIT) {
    *error = std::string(name) + ": larger than 64 KB";
    return false;
  }
  // The comma expression stores the message and then yields false.
  return !file->empty() || (*error = std::string(name) + ": no records", false);
}

}  // namespace

bool parse_record_source(std::string_view text, std::string_view file_name, RecordSource* out, std::string* error) {
  Parser p(file_name, out, error);
  int n = 0;
  while (!text.empty()) {
    // Without a final newline nl is npos; substr then takes the rest and the remove_prefix below
    // empties the view, which ends the loop.
    size_t nl = text.find('\n');
    // Parsing stops at the first bad line, but blocks already ended stay in *out.
    if (!p.line(text.substr(0, nl), ++n)) return false;
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return p.finish();
}

std::vector<uint8_t> build_record_file(std::string_view name, const std::vector<std::vector<uint8_t>>& records,
                                       uint16_t first, uint8_t color_set) {
  // The count has 16 bits and first counts from 1; anything outside gives an empty result, which
  // records_file reports as an error.
  if (records.empty() || records.size() > 0xFFFF || first < 1 || first > records.size()) return {};
  std::vector<uint8_t> f(RECORD_FILE_HEADER, 0);
  // At most 62 bytes are copied into the zeroed header, so a longer name is cut and still ends in
  // a NUL.
  std::copy_n(name.begin(), std::min(name.size(), HEADER_NAME_SIZE - 1), f.begin());
  f[0x3F] = RECORD_FILE_MARK;
  f[0x40] = 2;
  f[0x44] = 2;
  // Words go low byte first: 300 records (12Ch) are stored as 2Ch, 01h.
  f[RECORD_FILE_COUNT] = uint8_t(records.size());
  f[RECORD_FILE_COUNT + 1] = uint8_t(records.size() >> 8);
  f[0x47] = uint8_t(first);
  f[0x48] = uint8_t(first >> 8);
  f[0x52] = color_set;
  for (const auto& r : records) f.insert(f.end(), r.begin(), r.end());
  return f;
}

std::string help_file_name(char letter) { return std::string("vxr_help.x") + letter + "0"; }

bool build_help_files(const RecordSource& src, std::map<char, std::vector<uint8_t>>* files, std::string* error) {
  // Holds pointers into src.pages, which must not change meanwhile. Pages of one letter keep their
  // source order, and so their record numbers.
  std::map<char, std::vector<const SourceRecord*>> by_letter;
  for (const SourceRecord& p : src.pages) by_letter[p.spec.name[0]].push_back(&p);
  for (const auto& [letter, pages] : by_letter) {
    // A letter without a helpfile line gets colour set 0; a helpfile line without pages makes no
    // file.
    auto set = src.help_color_sets.find(letter);
    if (!records_file(help_file_name(letter), pages, false, set == src.help_color_sets.end() ? 0 : set->second,
                      &(*files)[letter], error))
      return false;
  }
  return true;
}

bool build_help_line_file(const RecordSource& src, std::vector<uint8_t>* file, std::string* error) {
  if (src.menus.size() > HELP_LINE_PAIRS - 1) {  // the last pair ends the index
    *error = "vxr_help.pd0: more than 31 menus";
    return false;
  }
  // The index comes first, zeroed, and the sections are appended behind it, so f.size() is where
  // the next section starts.
  std::vector<uint8_t> f(HELP_LINE_INDEX_SIZE, 0);
  auto put_word = [](std::vector<uint8_t>& b, size_t at, size_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  std::set<uint16_t> ids;
  for (size_t i = 0; i < src.menus.size(); ++i) {
    const HelpLineMenu& m = src.menus[i];
    if (!ids.insert(m.id).second) {
      *error = "vxr_help.pd0: menu " + std::to_string(m.id) + " given twice";
      return false;
    }
    put_word(f, i * 4, m.id);
    // The clamp keeps an offset from wrapping to a small value; a file that large is refused after
    // the loop.
    put_word(f, i * 4 + 2, std::min(f.size(), FILE_LIMIT));
    for (const auto& [id, text] : m.entries) {
      f.push_back(uint8_t(id));
      f.push_back(uint8_t(id >> 8));
      // The text Quit is stored with length 5, and its entry takes 2 + 1 + 4 + 1 = 8 bytes. The
      // parser's limit of 254 characters keeps this within a byte.
      f.push_back(uint8_t(text.size() + 1));
      f.insert(f.end(), text.begin(), text.end());
      f.push_back(0);
    }
    f.push_back(0);  // item id 0 ends the section
    f.push_back(0);
  }
  if (f.size() > FILE_LIMIT) {
    *error = "vxr_help.pd0: larger than 64 KB";
    return false;
  }
  // Written after the size check so that it fits a word. With two menus it goes to bytes 10 and
  // 11, behind an id word left at 0.
  put_word(f, src.menus.size() * 4 + 2, f.size());  // where the last section ends
  *file = std::move(f);
  return true;
}

bool build_dialog_library(const RecordSource& src, std::vector<uint8_t>* file, std::string* error) {
  // Pointers into src.dialogs in source order, the form records_file takes for pages too.
  std::vector<const SourceRecord*> dialogs;
  for (const SourceRecord& d : src.dialogs) dialogs.push_back(&d);
  return records_file(src.library_name, dialogs, true, 0, file, error);
}

}  // namespace vxr::lib
