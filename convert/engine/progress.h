// How far a conversion has come, drawn character by character into the text
// screen the caller shows (the viewer's, under "Conversion pass one -"), with
// the attributes left as they are. Three styles: the ">." bar with a ruler,
// a percentage, a turning bar.
#pragma once
#include <cstdint>

namespace vxr::conv {

class Engine;

// Where the display is drawn: page 0 of a text screen.
class ProgressScreen {
 public:
  virtual ~ProgressScreen() = default;
  // The cursor, 0-based.
  virtual void cursor(int& row, int& column) = 0;
  // One character; the cell keeps its attribute. Cells off the screen are ignored.
  virtual void putChar(int row, int column, uint8_t ch) = 0;
};

// The screen of the run this process belongs to (the arena's text screen),
// or nullptr when there is none: a converter started from a shell draws nothing.
ProgressScreen* arenaProgressScreen();

enum ProgressStyle : int { PROGRESS_BAR = 0, PROGRESS_PERCENT = 1, PROGRESS_TURNING = 2 };

inline constexpr int PROGRESS_FIXED_COLUMN = 16;            // with /I
inline constexpr int PROGRESS_FIXED_ROW_MODE1 = 10, PROGRESS_FIXED_ROW_MODE2 = 19;
inline constexpr int PROGRESS_BAR_DOTS = 50;                // one a step, every second percent

class Progress {
 public:
  explicit Progress(Engine& engine) : engine_(engine) {}

  // Expected amount of input (normally the document's size); the second
  // argument is not used; mode 1 for readers, 2 for the output pass.
  int startProgress(uint32_t expected, int ignored, int mode);
  int startProgressV39(uint32_t expected, int ignored, int mode) { return startProgress(expected, ignored, mode); }
  // One percent (getByte calls it when its count reaches the step).
  void tickProgress();
  // Adds a signed amount of input units; every full step is one percent.
  int advanceProgress(int16_t amount);
  // Straight to 100 percent and the end state.
  int finishProgress();
  int getProgressPercent() const { return percent_; }

  bool displayOn() const { return on_; }
  int style() const { return style_; }
  int row() const { return row_; }
  int column() const { return column_; }

  // Input units since the last percent and units a percent. The step is 32
  // bits: a document of 6.5 MB or more would wrap a 16-bit step. getByte
  // counts here directly.
  uint32_t counter = 0;
  uint32_t step = UINT32_MAX;

 private:
  void put(int column, char ch) { put(row_, column, ch); }
  void put(int row, int column, char ch);
  void putText(int row, int column, const char* text);
  void drawStart();
  void drawStep();
  void drawEnd();

  Engine& engine_;
  ProgressScreen* screen_ = nullptr;
  bool on_ = false;
  int percent_ = 0;
  int style_ = PROGRESS_BAR;
  int row_ = 0, column_ = 0;
  int printColumn_ = 0;
};

}  // namespace vxr::conv
