/*
 * Turns a count of input units into percent and draws it on a text screen. startProgress settles
 * the units per percent, the style and the place, and has to run first; until then nothing is
 * drawn. Units then arrive through advanceProgress, or through the streams, which raise counter
 * themselves and call tickProgress at each full step. finishProgress runs the remaining percents
 * and draws the end state. Without a screen the counting goes on and the drawing does nothing.
 */
#include "convert/engine/progress.h"

#include <cstdio>

#include "convert/engine/engine.h"
#include "platform/bios/machine.h"
#include "platform/dos/run_context.h"
#include "platform/memory/arena.h"

namespace vxr::conv {

namespace {

constexpr const char* BAR_START = ">.";
constexpr char BAR_END = '<';
constexpr const char* BAR_RULER = "0%           25%          50%          75%        100%";
constexpr char TURNING[4] = {'-', '\\', '|', '/'};

class ArenaScreen final : public ProgressScreen {
 public:
  void cursor(int& row, int& column) override {
    const bios::CursorState c = screen().cursor();
    row = c.row;
    column = c.col;
  }
  void putChar(int row, int column, uint8_t ch) override { screen().put_char(row, column, ch); }

 private:
  static bios::TextScreen& screen() { return dos::run_context().machine().screen(); }
};

}  // namespace

ProgressScreen* arenaProgressScreen() {
  // Only a run's arena has a screen someone looks at; a program started on
  // its own must not set up a machine just to draw a bar nobody sees.
  static ArenaScreen screen;
  static const bool joined = dos::run_context().arena().has_header();
  return joined ? &screen : nullptr;
}

int Progress::startProgress(uint32_t expected, int, int mode) {
  engine_.io.syncProgress();
  engine_.progressMode = mode;
  counter = 0;
  percent_ = 0;
  // An input of 250 units gives a step of 2, so 100 percent is reached after 200. One below 100
  // units gets a step of 1, because 0 would keep the loop in advanceProgress running forever.
  step = expected / 100;
  if (step == 0) step = 1;
  const uint16_t word = engine_.options.word;
  on_ = (word & OPTW_NO_PROGRESS) == 0;
  engine_.io.progressChanged();
  if (!on_) return 0;
  screen_ = engine_.progressScreen();

  if (word & OPTW_FIXED_PROGRESS) {
    style_ = PROGRESS_BAR;
    row_ = mode == 2 ? PROGRESS_FIXED_ROW_MODE2 : PROGRESS_FIXED_ROW_MODE1;
    column_ = PROGRESS_FIXED_COLUMN;
  } else {
    if (word & OPTW_PERCENT) style_ = PROGRESS_PERCENT;
    else if (word & OPTW_TURNING_BAR) style_ = PROGRESS_TURNING;
    else style_ = PROGRESS_BAR;
    int row = 0, column = 0;
    if (screen_ != nullptr) screen_->cursor(row, column);
    row_ = style_ == PROGRESS_TURNING ? row : row + 1;
    column_ = column;
  }
  drawStart();
  return 0;
}

void Progress::tickProgress() {
  if (!on_ || percent_ >= 100) return;
  ++percent_;
  // Only even percents draw, so 100 percents make 50 steps, one for each of the PROGRESS_BAR_DOTS
  // cells.
  if (percent_ % 2 == 0) drawStep();
}

int Progress::advanceProgress(int16_t amount) {
  if (!on_) return 0;
  engine_.io.syncProgress();
  // A negative amount only lowers the count within the current percent, stopping at 0; percents
  // already drawn are not taken back.
  if (amount < 0) {
    const auto less = static_cast<uint32_t>(-static_cast<int32_t>(amount));
    counter = counter > less ? counter - less : 0;
    engine_.io.progressChanged();
    return 0;
  }
  counter += static_cast<uint32_t>(amount);
  // With a step of 10 and a count of 4, an amount of 27 makes 31: three ticks, and 1 is left over.
  while (counter >= step) {
    counter -= step;
    tickProgress();
  }
  engine_.io.progressChanged();
  return 0;
}

int Progress::finishProgress() {
  if (!on_) return 0;
  while (percent_ < 100) tickProgress();
  drawEnd();
  return 0;
}

void Progress::put(int row, int column, char ch) {
  if (screen_ != nullptr) screen_->putChar(row, column, static_cast<uint8_t>(ch));
}

void Progress::putText(int row, int column, const char* text) {
  for (; *text != '\0'; ++text) put(row, column++, *text);
}

void Progress::drawStart() {
  switch (style_) {
    case PROGRESS_BAR:
      putText(row_, column_, BAR_START);
      for (int i = 0; i < PROGRESS_BAR_DOTS; ++i) put(column_ + 2 + i, ' ');
      // The dots fill column_ + 2 to column_ + 51, so the closing mark stands at column_ + 52.
      put(column_ + 2 + PROGRESS_BAR_DOTS, BAR_END);
      putText(row_ + 1, column_, BAR_RULER);
      printColumn_ = column_ + 2;
      break;
    case PROGRESS_PERCENT:
      putText(row_, column_, "  0%");
      break;
    default:
      put(column_, TURNING[0]);
      break;
  }
}

void Progress::drawStep() {
  switch (style_) {
    case PROGRESS_BAR:
      // Never past the bar's end, whatever the count of steps.
      if (printColumn_ < column_ + 2 + PROGRESS_BAR_DOTS) put(printColumn_++, '.');
      break;
    case PROGRESS_PERCENT: {
      char text[8];
      std::snprintf(text, sizeof text, "%3d%%", percent_);
      putText(row_, column_, text);
      break;
    }
    default:
      // percent_ is even here, so 2, 4, 6 and 8 pick entries 1, 2, 3 and 0.
      put(column_, TURNING[(percent_ % 8) / 2]);
      break;
  }
}

void Progress::drawEnd() {
  switch (style_) {
    case PROGRESS_BAR:
      put(column_ + 1 + PROGRESS_BAR_DOTS, '.');
      break;
    case PROGRESS_PERCENT:
      putText(row_, column_, "100%");
      break;
    default:
      put(column_, '.');
      break;
  }
}

}  // namespace vxr::conv
