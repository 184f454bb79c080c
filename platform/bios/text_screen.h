// The text screen: the cells at B800h (B000h in mode 7) as video memory lays
// them out (character byte, attribute byte; 80 columns; 25, 43, 50 or 60
// rows), the cursor, and the int 10h functions the modules use. Rows and
// columns here are 0-based, as the BIOS counts them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::bios {

class Machine;

struct CursorState {
  uint8_t row, col;  // 0-based
  uint16_t shape;    // start line high, end line low; start bit 5 = hidden
  bool visible;
};

struct EgaInfo {      // int 10h 12h with BL = 10h
  bool present;       // BL changed: an EGA or VGA answered
  uint8_t bh;         // 0 colour, 1 monochrome
  uint8_t bl;         // memory: 3 = 256 KiB (10h when absent: unchanged)
  uint8_t ch, cl;     // feature bits, switch settings
};

class TextScreen {
 public:
  static constexpr int COLUMNS = 80;
  static constexpr int MAX_ROWS = 60;
  static constexpr uint16_t NORMAL_SHAPE = 0x0607;
  static constexpr uint16_t MONO_SHAPE = 0x0B0C;
  static constexpr uint16_t HIDDEN_SHAPE = 0x2000;

  explicit TextScreen(Machine& m) : m_(m) {}

  // Geometry of the current mode.
  int rows() const;
  int columns() const { return COLUMNS; }
  uint8_t mode() const;                 // BDA mode byte, bit 7 dropped
  bool is_text() const;                 // modes 0-3 and 7
  uint16_t segment() const;             // B000h in mode 7, else B800h
  uint32_t base() const;                // linear address of cell (0, 0)
  size_t bytes() const { return size_t(rows()) * COLUMNS * 2; }
  bool blink() const;                   // attribute bit 7 blinks (else bright background)

  // Cells. Every write bumps the generation; out-of-screen cells are ignored.
  uint8_t* cells();                     // raw bytes, char then attribute, row after row
  const uint8_t* cells() const;
  uint8_t char_at(int row, int col) const;
  uint8_t attr_at(int row, int col) const;
  void put(int row, int col, uint8_t ch, uint8_t attr);
  void put_char(int row, int col, uint8_t ch);          // attribute kept
  // Writes text left to right, clipped at the screen end; returns cells written.
  int put_text(int row, int col, const char* text, uint8_t attr);
  void fill(int row, int col, int count, uint8_t ch, uint8_t attr);
  // Raw copies of cells by byte offset into the page (save_cells/restore_cells).
  size_t save(size_t offset, uint8_t* out, size_t n) const;
  size_t restore(size_t offset, const uint8_t* in, size_t n);
  // After writing cells() directly: tell the front end the screen changed.
  void touch();
  uint32_t generation() const;

  // Cursor (int 10h 01h, 02h, 03h).
  CursorState cursor() const;
  void set_cursor(int row, int col);
  void set_cursor_shape(uint16_t shape);

  // int 10h 00h: modes 2, 3 and 7 clear the screen (unless bit 7 is set) and
  // return to the run's rows; other modes are recorded for the display layer.
  void set_mode(uint8_t mode);
  // int 10h 05h: only page 0 exists.
  void select_page(uint8_t page);
  // int 10h 06h/07h: scroll the window up or down by lines (0 = clear it),
  // filling new lines with blanks in attr. Corners are clipped to the screen.
  void scroll(bool up, int lines, int top, int left, int bottom, int right, uint8_t attr);
  // int 10h 0Eh: BEL beeps, BS moves left, LF moves down (scrolling at the
  // bottom), CR to column 0; other bytes are written and the cursor advances.
  void teletype(uint8_t ch);
  // int 10h 0Fh.
  struct ModeInfo { uint8_t mode, columns, page; };
  ModeInfo mode_info() const;
  // int 10h 1003h: blink on, or bit 7 as bright background.
  void set_blink(bool on);
  // int 10h 1130h: DL = rows - 1, CX = character height.
  uint8_t rows_minus_1() const { return uint8_t(rows() - 1); }
  uint16_t char_height() const;
  // int 10h 11h: a font of this height changes the rows to scan lines / height.
  void load_font(uint8_t height);
  // int 10h 12h/BL=10h.
  EgaInfo ega_info() const;
  // int 10h 1A00h: AL = 1Ah when supported; BL active display code.
  struct DisplayCombination { bool supported; uint8_t active, alternate; };
  DisplayCombination display_combination() const;

  // Run set-up (the host's rows option): rows 25, 43, 50 or 60.
  void set_run_rows(int rows);
  // Port 3DAh: bit 0 and bit 3 toggle on each read so retrace waits end.
  uint8_t read_status_port();

 private:
  void bump();
  void sync_bda();
  Machine& m_;
};

}  // namespace vxr::bios
