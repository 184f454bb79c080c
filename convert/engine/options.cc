// Command line, options, option files, the module query and the banner.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "convert/engine/engine.h"

namespace vxr::conv {

namespace {

// Option files may name further option files; a file that names itself must
// not take the converter down.
constexpr int MAX_OPTION_FILE_DEPTH = 8;
// Depth alone does not bound the work: a file that names itself on every
// line is read lines^depth times. A run reads this many option files at most.
constexpr int MAX_OPTION_FILES = 64;
// An option file is read into one block of at most 64 KB.
constexpr uint32_t MAX_OPTION_FILE = 0xFFFF - 10;
constexpr size_t MAX_OPTION_LINE = 1023;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Only text is folded, so prefix must be given in capitals.
bool startsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != prefix[i]) return false;
  return true;
}

bool isOptionStart(std::string_view s) { return !s.empty() && (s[0] == '/' || s[0] == '-'); }

// The decimal number at the start of text (an optional sign, then digits),
// kept to 16 bits as the engine's word would hold it.
int16_t decimalValue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint16_t value = 0;
  // Wraps at 65536, so "40000" gives -25536. Reading stops at the first non-digit: "-5x" gives -5,
  // and text without digits gives 0.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
  return static_cast<int16_t>(negative ? -value : value);
}

std::string_view arg(int argc, char** argv, int i) {
  if (i < 0 || i >= argc || argv == nullptr || argv[i] == nullptr) return {};
  return argv[i];
}

}  // namespace

int Engine::parseCommandLine(int argc, char** argv) {
  referenceNotices();
  const int count = argc - 2;  // the entries from the third argument on
  int first = 2;
  int parsed = count;
  const bool keepPath = profile_.arguments == ArgumentRule::BOTH_ALWAYS ||
                        (profile_.arguments == ArgumentRule::BY_COUNT && count >= -1);
  const bool keepDocument = profile_.arguments != ArgumentRule::BY_COUNT || count >= 0;
  if (keepPath) options.modulePath = arg(argc, argv, 0);
  if (keepDocument) {
    options.document = arg(argc, argv, 1);
    // An option in the document's place is read as an option too. With "prog /A /B", argc is 3 and
    // count is 1; parsed becomes 2 and first becomes 1, so both are read.
    if (isOptionStart(options.document)) {
      ++parsed;
      first = 1;
    }
  }
  options.word = OPTW_BATCH;
  // parseOption may change options.word itself, as /I does when it clears OPTW_BATCH. The right
  // side of |= is evaluated before the left is read, so that change survives and the returned bits
  // are added to it.
  for (int i = 0; i < parsed; ++i) options.word |= parseOption(arg(argc, argv, first + i));

  // Waits until all options are read, since /T may follow /L. Only the folder part of the target
  // is kept: "C:\out\a.txt" becomes "C:\out\viewer.on", and a bare name is replaced whole.
  if (options.linkRequested) {
    std::string& t = options.targetName;
    size_t cut = t.rfind('\\');
    if (cut == std::string::npos) cut = t.rfind('/');
    if (cut == std::string::npos) cut = t.rfind(':');
    t.erase(cut == std::string::npos ? 0 : cut + 1);
    t += LINK_TARGET_NAME;
  }
  return 0;
}

uint16_t Engine::parseOption(std::string_view word) {
  while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
  const bool isOption = isOptionStart(word);
  if (isOption) word.remove_prefix(1);

  // Words without / or - that follow /S or /X are more of its text: "/Sred" then "car" gives "red
  // car". The next word that starts as an option ends this.
  if (!isOption && options.continuation != CONTINUE_NONE) {
    std::string& text = options.continuation == CONTINUE_EXTRA ? options.extraText : options.searchText;
    text += ' ';
    text += word;
    return 0;
  }
  options.continuation = CONTINUE_NONE;
  // With no text open, a word needs no / or -: "A" acts as "/A". A lone "/" does nothing.
  if (word.empty()) return 0;
  return parseOptionLetter(upper(word.front()), word.substr(1));
}

// Returns the bits to add to options.word and stores names, texts and numbers in options directly.
// A letter not listed gives 0 and raises no error.
uint16_t Engine::parseOptionLetter(char letter, std::string_view value) {
  const uint32_t has = profile_.options;
  // An overlong name raises an error instead of being cut, as a shortened name could point to
  // another file.
  auto tooLong = [&](std::string_view name) {
    if (name.size() > MAX_OPTION_NAME) raiseError(ERR_BAD_OPTION);
    return std::string(name);
  };
  switch (letter) {
    case 'A':
      return (has & OPT_A) ? OPTW_A : 0;
    case 'B':
      return OPTW_BATCH;
    case 'C':
      if (!value.empty() && value.front() == '=') value.remove_prefix(1);
      return readOptionFile(value);
    case 'F':
      options.fileText = tooLong(value);
      options.hasFileText = true;
      return 0;
    case 'G':
      if (startsNoCase(value, "1")) {
        options.objectSettings = 0;
      } else if ((has & OPT_GD) && startsNoCase(value, "D")) {
        // The profile decides whether D replaces the settings or adds to them: from 0x20 the
        // result is 2 or 0x22.
        options.objectSettings = (has & OPT_GD_ASSIGNS) ? 2 : (options.objectSettings | 2);
      } else if ((has & OPT_GTF) && startsNoCase(value, "TF")) {
        options.objectKeepType = decimalValue(value.substr(2));
      } else if (has & OPT_GR) {
        // The longer prefix goes first, because "RER" also begins with "RE" and would otherwise
        // get 0x20.
        if (startsNoCase(value, "RER")) options.objectSettings = 0x40;
        else if (startsNoCase(value, "RE")) options.objectSettings = 0x20;
        else if (startsNoCase(value, "RR")) options.objectSettings = 0x10;
      }
      return 0;
    case 'I':
      // The batch bit is cleared in options.word directly, since returned bits can only be added.
      if ((has & OPT_IF) && startsNoCase(value, "F")) options.word |= OPTW_IF;
      else options.word = static_cast<uint16_t>((options.word & ~OPTW_BATCH) | OPTW_FIXED_PROGRESS);
      return 0;
    case 'L':
      // Link mode is for a caller in this process; a command line that asks
      // for it names addresses that nothing here may trust.
      if (env_.link == nullptr) raiseError(ERR_BAD_OPTION);
      options.linkRequested = true;
      enterLinkMode();
      return 0;
    case 'N':
      if (startsNoCase(value, "R")) {
        options.reportFile = tooLong(value.substr(1));
        return OPTW_NO_REPORT;
      }
      return OPTW_NO_PROGRESS;
    case 'P':
      if (value.empty()) return OPTW_PERCENT;
      if (startsNoCase(value, "C")) return OPTW_CODES_IN_TEXT | OPTW_EXCEPTIONS;
      if (startsNoCase(value, "E")) {
        if (value.size() > 1 && value[1] == '=') options.exceptionList = tooLong(value.substr(2));
        return OPTW_EXCEPTIONS;
      }
      return 0;
    case 'Q':
      if (has & OPT_Q) options.quantity = decimalValue(value);
      return 0;
    case 'R':
      // Without OPT_RL, "/RL=x" goes on to the report option and names a report file "L=x".
      if ((has & OPT_RL) && startsNoCase(value, "L=")) {
        options.objectLog = tooLong(value.substr(2));
        return 0;
      }
      options.reportFile = tooLong(value);
      return OPTW_REPORT;
    case 'S':
      if (value.size() >= 2) {
        options.searchText = std::string(value);
        options.hasSearchText = true;
        options.continuation = CONTINUE_SEARCH;
      }
      return 0;
    case 'T':
      if (has & OPT_T_THIRD) {
        // Here the character after T is dropped whatever it is, so "/T=out" and "/T:out" both name
        // "out". The empty value is kept apart because substr(1) on an empty view throws.
        options.targetName = tooLong(value.empty() ? value : value.substr(1));
        return 0;
      }
      if (!value.empty() && value.front() == '=') {
        options.targetName = tooLong(value.substr(1));
        return 0;
      }
      if ((has & OPT_TW) && startsNoCase(value, "W")) return OPTW_TURNING_BAR;
      return 0;
    case 'V':
      options.variant = std::string(value.substr(0, VARIANT_LENGTH));
      return 0;
    case 'W':
      return 0;
    case 'X':
      if (value.size() >= 3) {
        options.extraText = std::string(value);
        options.hasExtraText = true;
        options.continuation = CONTINUE_EXTRA;
      }
      return 0;
    case 'Z':
      printVersionBanner();
      exitConversion(CONVERSION_OK);
    default:
      return 0;
  }
}

uint16_t Engine::readOptionFile(std::string_view name) {
  // Reaching a limit gives 0 without an error, as does a file that is too large, cannot be opened
  // or is not read whole; its options are then skipped.
  if (optionFileDepth_ >= MAX_OPTION_FILE_DEPTH || optionFilesRead_ >= MAX_OPTION_FILES) return 0;
  const std::string path(name);
  const uint32_t size = files.getFileSize(path.c_str());
  if (size > MAX_OPTION_FILE) return 0;
  const int handle = files.openFile(path.c_str(), OPEN_READ);
  if (handle < 0) return 0;
  ++optionFilesRead_;
  std::vector<char> text(size + 10);
  const int32_t got = files.readFile(handle, text.data(), size);
  // Closed before its lines are parsed, so nested option files do not pile up open handles.
  files.closeFile(handle);
  if (got < 0 || static_cast<uint32_t>(got) != size) return 0;

  // The text ends at the first Ctrl-Z; a NUL ends it too.
  size_t end = 0;
  while (end < size && text[end] != 0x1A && text[end] != '\0') ++end;
  size_t pos = 0;
  while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) ++pos;

  ++optionFileDepth_;
  uint16_t bits = 0;
  while (pos < end) {
    while (pos < end && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (pos >= end) break;
    const size_t start = pos;
    while (pos < end && text[pos] != '\r' && text[pos] != '\n') ++pos;
    // A longer line is cut: its rest is not taken as another option.
    const size_t length = std::min(pos - start, MAX_OPTION_LINE);
    // A line is handled like an argument, so it may name a further file with /C or extend an open
    // /S or /X text. The view points into text, and parseOption copies what it keeps.
    bits |= parseOption(std::string_view(text.data() + start, length));
  }
  --optionFileDepth_;
  return bits;
}

int Engine::queryModuleName(std::string_view documentArgument, std::string_view title) {
  // Returns -1 once the query is answered, and 0 when the argument does not begin with '?'.
  if (documentArgument.empty() || documentArgument.front() != '?') return 0;
  std::string line = "LEXAVON Module = ";
  line += title;
  console_->write(line);
  return -1;
}

void Engine::printVersionBanner() {
  // Building a string from a null pointer is undefined, so a profile without a version gives empty
  // text.
  const std::string version = profile_.converterVersion != nullptr ? profile_.converterVersion : "";
  const std::string common = std::to_string(profile_.commonCode);
  const std::string kernel = std::to_string(profile_.kernelCode);
  std::string text;
  switch (profile_.banner) {
    case BannerStyle::NEWEST:
      text = "\n\r\n\rSource Control Version: Converter Code = 5.2." + version + "\n\rCommon Code = " + common +
             "\n\rKernel Code = " + kernel + ".\n\r\n\r";
      break;
    case BannerStyle::ONE_LINE:
      text = "\n\r\n\rSource Control Version: Converter Code = 5.2." + version + ", Common Code = " + common +
             ".\n\r\n\r";
      break;
    case BannerStyle::DIAGNOSTIC:
      text = "\n\rSource Control Version:\n\r\n\rConverter Code = 5.2." + version + "\n\rCommon Code = " + common +
             "\n\rKernel Code = " + kernel + ".\n\r\n\r";
      break;
  }
  console_->write(text);
}

}  // namespace vxr::conv
