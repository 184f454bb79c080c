// Moving through generated files: every line is met once and in order going
// down and coming back up, across window moves, and the ends behave.
#include "viewer/file_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>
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

// Where each line of a text starts, by the ASCII mode's line ends (lines
// here are shorter than the 254-character cut).
std::vector<uint64_t> model_line_starts(const std::string& d) {
  std::vector<uint64_t> starts;
  if (d.empty()) return starts;
  starts.push_back(0);
  for (size_t i = 0; i < d.size();) {
    const uint8_t c = uint8_t(d[i++]);
    if (c == 0x0D && i < d.size() && d[i] == 0x0A) ++i;
    if ((c == 0x00 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x0E) && i < d.size()) starts.push_back(i);
  }
  return starts;
}

// Random texts of short lines with every kind of line end, runs of empty
// lines and of LF bytes: every scrolling key, pressed at random and at
// every boundary, leaves the top line where a model of the whole file's
// lines puts it, and the position bar is where its arithmetic says.
TEST(FileView, ScrollingKeysMatchAModel) {
  std::mt19937 rng(22);
  const char* ends[] = {"\r\n", "\n", "\r", "\x0C", "\x0E"};  // and NUL
  for (int round = 0; round < 12; ++round) {
    std::string data;
    const size_t size = round == 0 ? 0 : round < 3 ? 300 + 700 * round : 20000 + 30000 * (round % 4);
    while (data.size() < size) {
      if (rng() % 40 == 0) {
        data += std::string(rng() % 1500, '\n');  // more empty lines than one window's table holds
        continue;
      }
      const int length = int(rng() % 40);
      for (int i = 0; i < length; ++i) data += char('a' + rng() % 26);
      const int e = int(rng() % 6);
      data += e == 5 ? std::string(1, '\0') : std::string(ends[e]);
    }
    const std::vector<uint64_t> model = model_line_starts(data);
    const int n = int(model.size()), rows = 20;
    auto v = open_view(data, VIEW_ASCII, rows);
    int t = 0;
    auto step_down = [&] { if (t + rows < n) ++t; };
    for (int press = 0; press < 1500; ++press) {
      const int key = press < 4 ? (press == 0 ? 5 : press == 1 ? 2 : press == 2 ? 4 : 3) : int(rng() % 6);
      switch (key) {
        case 0: line_down(*v); step_down(); break;
        case 1: line_up(*v); t = std::max(t - 1, 0); break;
        case 2: page_down(*v); for (int i = 0; i < rows - 1; ++i) step_down(); break;
        case 3: page_up(*v); t = std::max(t - (rows - 1), 0); break;
        case 4: go_top(*v); t = 0; break;
        case 5: go_end(*v); t = std::max(n - rows, 0); break;
      }
      ASSERT_EQ(top_position(*v), n ? model[size_t(t)] : 0) << "round " << round << " press " << press << " key " << key;
      if (n == 0) continue;
      // The bar: B = S / 81 bytes a column from ceil(top / B), V / B wide.
      const uint64_t s = data.size();
      PositionBar bar = position_bar(*v);
      if (s <= 80) {
        EXPECT_EQ(bar.first_column, 1);
        EXPECT_EQ(bar.width, 80);
        continue;
      }
      const uint64_t per = s / 81, top = model[size_t(t)];
      const int64_t first = std::clamp<int64_t>(int64_t((top + per - 1) / per), 1, 80);
      ASSERT_EQ(bar.first_column, first) << "round " << round << " press " << press;
      ASSERT_GE(bar.width, 1);
      ASSERT_LE(bar.first_column + bar.width - 1, 80);
    }
  }
}
