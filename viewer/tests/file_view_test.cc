// Moving through generated files: every line is met once and in order going
// down and coming back up, across window moves, and the ends behave.
#include "viewer/file_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace vxr::viewer;

std::unique_ptr<FileView> open_view(const std::string& data, ViewMode mode = VIEW_ASCII, int rows = 20) {
  auto v = std::make_unique<FileView>();
  v->mode = mode;
  v->rows = rows;
  v->file_size = data.size();
  v->read = [&data](uint64_t at, uint8_t* buf, int count) {
    if (at > data.size()) return -1;
    size_t n = std::min(size_t(count), data.size() - size_t(at));
    std::memcpy(buf, data.data() + at, n);
    return int(n);
  };
  EXPECT_TRUE(load_window(*v));
  return v;
}

std::string numbered_lines(int count) {
  std::string out;
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "line %06d\r\n", i);
    out += line;
  }
  return out;
}

std::string top_text(const FileView& v) {
  const char* t = v.table.line_text(v.top);
  return t ? t : "";
}

TEST(FileView, EmptyFileNeverMoves) {
  const std::string empty;
  auto v = open_view(empty);
  EXPECT_EQ(v->table.count, 0);
  for (auto move : {line_up, line_down, page_up, page_down, go_top, go_end}) EXPECT_FALSE(move(*v));
  EXPECT_EQ(position_bar(*v).width, 0);
}

TEST(FileView, EveryLineDownAndUpAcrossWindows) {
  const int lines = 5000;  // 65 KB: many window moves each way
  const std::string data = numbered_lines(lines);
  auto v = open_view(data);
  char want[32];
  int at = 0;
  do {
    std::snprintf(want, sizeof want, "line %06d", at);
    ASSERT_EQ(top_text(*v), want) << "down at " << at;
    ++at;
  } while (line_down(*v));
  // Down stops with the last line on the last row.
  EXPECT_EQ(at, lines - v->rows + 1);
  EXPECT_TRUE(v->window.end_shown);
  at -= 1;
  while (line_up(*v)) {
    --at;
    std::snprintf(want, sizeof want, "line %06d", at);
    ASSERT_EQ(top_text(*v), want) << "up at " << at;
  }
  EXPECT_EQ(at, 0);
  EXPECT_EQ(v->window.start, 0u);
}

TEST(FileView, PagesEndsAndTheBar) {
  const std::string data = numbered_lines(3000);
  auto v = open_view(data);
  PositionBar bar = position_bar(*v);
  EXPECT_EQ(bar.first_column, 1);
  EXPECT_GE(bar.width, 1);
  EXPECT_TRUE(page_down(*v));
  EXPECT_EQ(top_text(*v), "line 000019");
  EXPECT_TRUE(go_end(*v));
  EXPECT_EQ(top_text(*v), "line 002980");
  bar = position_bar(*v);
  EXPECT_EQ(bar.first_column + bar.width - 1, 80);
  EXPECT_FALSE(line_down(*v));
  EXPECT_TRUE(page_up(*v));
  EXPECT_EQ(top_text(*v), "line 002961");
  EXPECT_TRUE(go_top(*v));
  EXPECT_EQ(top_text(*v), "line 000000");
  EXPECT_FALSE(go_top(*v));
}

TEST(FileView, SmallFilesAndLongLines) {
  const std::string small = numbered_lines(50).substr(0, 1000);
  auto v = open_view(small);
  go_end(*v);
  EXPECT_EQ(v->window.start, 0u);
  // The bar's span stops at the last line's start.
  EXPECT_GE(position_bar(*v).first_column + position_bar(*v).width - 1, 76);
  EXPECT_LE(position_bar(*v).first_column + position_bar(*v).width - 1, 80);

  // One 20000-byte line: pieces of 254, the window moves to the top line.
  const std::string one(20000, 'x');
  auto w = open_view(one);
  int steps = 0;
  while (line_down(*w)) ++steps;
  EXPECT_EQ(steps, (20000 + 253) / 254 - w->rows);
  EXPECT_GT(w->window.start, 0u);
  EXPECT_EQ(top_text(*w), std::string(254, 'x'));

  // A kilobyte of line feeds: a table line for each.
  const std::string feeds(100000, '\n');
  auto f = open_view(feeds);
  EXPECT_TRUE(go_end(*f));
  EXPECT_TRUE(f->window.end_shown);
  EXPECT_EQ(top_position(*f), 100000u - 20u);
}

TEST(FileView, HexWindowAndHorizontalScroll) {
  const std::string data(10000, 'h');
  auto v = open_view(data, VIEW_HEX);
  EXPECT_EQ(v->window.length, HEX_WINDOW_BYTES);
  go_end(*v);
  uint64_t start = v->window.start;
  while (v->window.start == start) ASSERT_TRUE(line_up(*v));
  EXPECT_EQ(v->window.start, start - 1024);

  auto a = open_view(data);
  int right = 0;
  while (scroll_right(*a)) ++right;
  EXPECT_EQ(a->horizontal, 176);
  EXPECT_TRUE(scroll_left(*a));
  a->mode = VIEW_WRAP;
  EXPECT_FALSE(scroll_right(*a));
  EXPECT_TRUE(scroll_right(*a, true));
}

TEST(FileView, RepositionKeepsTheTopLineAndReadFailureIsReported) {
  const std::string data = numbered_lines(2000);
  auto v = open_view(data);
  for (int i = 0; i < 1500; ++i) line_down(*v);
  uint64_t top = top_position(*v);
  v->mode = VIEW_HEX;
  EXPECT_TRUE(reposition(*v));
  EXPECT_EQ(top_position(*v), top);
  v->read = [](uint64_t, uint8_t*, int) { return -1; };
  v->window.start = 0;
  EXPECT_FALSE(load_window(*v));
  EXPECT_TRUE(v->read_failed);
}

}  // namespace
