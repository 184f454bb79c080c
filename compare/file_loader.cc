/*
 * Turns a file on disk into stored lines ready for indexing. load_file_lines takes one line at a
 * time from LineReader, which refills its buffer through InputFile, normalises the line by the
 * settings and puts it into the newest storage block. Because the settings are applied before
 * storage, changing one of them means loading again.
 */
#include "compare/file_loader.h"

#include <algorithm>

namespace vxr::compare {

bool LineReader::fill() {
  if (at_end_) return false;
  long n = file_.read(buffer_, sizeof buffer_);
  if (n <= 0) {
    at_end_ = true;
    failed_ = n < 0;
    return false;
  }
  pos_ = 0;
  len_ = int(n);
  return true;
}

bool LineReader::read_text_line(std::string& line) {
  line.clear();
  bool took_any = false;
  int count = 0;
  while (count < LINE_LIMIT) {
    // Data that stops without a line end still gives a last line; false comes back only when
    // nothing was left to take.
    if (pos_ >= len_ && !fill()) return took_any;
    took_any = true;
    const unsigned char* p = buffer_ + pos_;
    int avail = std::min(len_ - pos_, LINE_LIMIT - count);
    int i = 0;
    while (i < avail && p[i] != '\n' && p[i] != '\r' && p[i] != 0) ++i;
    line.append(reinterpret_cast<const char*>(p), size_t(i));
    pos_ += i;
    count += i;
    // The run stopped at the buffer's end or at the limit. A line of exactly 512 characters leaves
    // here with its LF unread, so the next call returns an empty line.
    if (i == avail) continue;
    // The line end is taken (and counts against the limit).
    if (buffer_[pos_++] == '\r' && (pos_ < len_ || fill()) && buffer_[pos_] == '\n') ++pos_;
    return true;
  }
  return true;
}

void compress_white_space(std::string& line) {
  std::string out;
  out.reserve(line.size());
  bool in_run = false;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      in_run = true;
      continue;
    }
    // A run is written only when a character follows and something precedes it: "\t a  b" becomes
    // "a b".
    if (in_run && !out.empty()) out += ' ';
    in_run = false;
    out += c;
  }
  if (in_run && !out.empty()) out += ' ';
  line.swap(out);
}

void fold_case(std::string& line) {
  for (char& c : line)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

namespace {

bool only_blanks(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

}  // namespace

Failure load_file_lines(AzPool& pool, CompareFile& f, const CompareSettings& s) {
  // The entries are reset without releasing anything, so blocks from an earlier load must be given
  // back first.
  for (BlockEntry& e : f.blocks) e = BlockEntry{};
  f.line_count = 0;
  f.block_count = 1;
  if (Failure e = init_file_storage(pool, f.blocks[0]); e != Failure::NONE) {
    f.block_count = 0;
    return e;
  }
  InputFile input;
  if (!input.open(f.path)) return Failure::CANT_OPEN_FILE;
  LineReader reader(input);
  std::string line;
  uint16_t i = 0, j = 0;
  while (reader.read_text_line(line)) {
    if (i >= MAX_FILE_LINES) return Failure::TOO_MANY_LINES;
    if (s.compress_white) compress_white_space(line);
    if (!s.case_sensitive) fold_case(line);
    BlockEntry* cur = &f.blocks[f.block_count - 1];
    // Blank lines are not stored: their slots stay empty and read back as "".
    if (!only_blanks(line) && !put_line(cur->memory, j, line.data(), line.size())) {
      if (f.block_count >= MAX_AZ_BLOCKS) return Failure::TOO_MANY_BLOCKS;
      if (Failure e = init_file_storage(pool, f.blocks[f.block_count]); e != Failure::NONE) return e;
      cur = &f.blocks[f.block_count++];
      cur->first_line = i;
      if (!put_line(cur->memory, 0, line.data(), line.size())) return Failure::AZ_PUT_FAILED;
      // The line went into slot 0; the increment below makes the next slot 1, keeping slot equal
      // to i - first_line.
      j = 0;
    }
    cur->last_line = i;
    ++i;
    ++j;
  }
  f.line_count = i;
  // A read that failed part way must not pass for a shorter file.
  return reader.failed() ? Failure::CANT_OPEN_FILE : Failure::NONE;
}

}  // namespace vxr::compare
