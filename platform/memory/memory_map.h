// The arena's memory map: where DOS, the BIOS and the host keep what every
// process of a run shares. This header is the only place these addresses live;
// code elsewhere names them, never spells them.
//
// Each subsystem owns one section below and adds to it only.
#pragma once
#include <cstdint>

namespace vxr::mem {

// ---- Whole arena -----------------------------------------------------------
// 1 MiB plus the 64 KiB above it, so every seg*16+off with 16-bit parts is in.
inline constexpr uint32_t ARENA_SIZE = 0x110000;
// Each process reserves one guard segment above the arena.
inline constexpr uint32_t ARENA_RESERVE = 0x120000;

// The process's own conventional memory (private, not shared): DOS memory
// blocks come from here. Segments 2000h-9FFFh by default.
inline constexpr uint16_t CONV_FIRST_SEG = 0x2000;
inline constexpr uint16_t CONV_END_SEG = 0xA000;  // one past the last paragraph
inline constexpr uint32_t CONV_BEGIN = uint32_t(CONV_FIRST_SEG) << 4;
inline constexpr uint32_t CONV_END = uint32_t(CONV_END_SEG) << 4;

// ---- Interrupt vectors (00000h-003FFh) --------------------------------------
inline constexpr uint32_t IVT = 0x00000;
inline constexpr uint32_t ivt_slot(uint8_t n) { return IVT + uint32_t(n) * 4; }

// ---- BIOS data area (segment 0040h) -- platform/bios -------------------------
inline constexpr uint16_t BDA_SEG = 0x0040;
inline constexpr uint32_t BDA = 0x00400;
inline constexpr uint32_t BDA_EQUIPMENT = 0x00410;   // word: bit 0 diskettes, bits 6-7 their count - 1
inline constexpr uint32_t BDA_KEY_HEAD = 0x0041A;     // word: offset of next key to read
inline constexpr uint32_t BDA_KEY_TAIL = 0x0041C;     // word: offset of next free slot
inline constexpr uint32_t BDA_KEY_BUFFER = 0x0041E;   // 16 words
inline constexpr uint32_t BDA_KEY_BUFFER_END = 0x0043E;
inline constexpr uint32_t BDA_SHIFT_STATE = 0x00417;  // byte: shift flags
inline constexpr uint32_t BDA_VIDEO_MODE = 0x00449;   // byte
inline constexpr uint32_t BDA_COLUMNS = 0x0044A;      // word
inline constexpr uint32_t BDA_PAGE_SIZE = 0x0044C;    // word: bytes of one page
inline constexpr uint32_t BDA_CURSOR_POS = 0x00450;   // 8 words, page 0 first: low col, high row
inline constexpr uint32_t BDA_CURSOR_SHAPE = 0x00460; // word: end line low, start line high
inline constexpr uint32_t BDA_ACTIVE_PAGE = 0x00462;  // byte
inline constexpr uint32_t BDA_CRTC_PORT = 0x00463;    // word: 3D4h colour, 3B4h mono
inline constexpr uint32_t BDA_TICKS = 0x0046C;        // dword: ticks since midnight
inline constexpr uint32_t BDA_MIDNIGHT = 0x00470;     // byte: day rolled over
inline constexpr uint32_t BDA_ROWS_MINUS_1 = 0x00484; // byte
inline constexpr uint32_t BDA_CHAR_HEIGHT = 0x00485;  // word
inline constexpr uint32_t BDA_EGA_MISC = 0x00487;     // byte
inline constexpr uint32_t BDA_PAGE_START = 0x0044E;   // word: offset of the active page
inline constexpr uint32_t BDA_KEY_BUF_START = 0x00480; // word: ring start offset in 0040h
inline constexpr uint32_t BDA_KEY_BUF_LIMIT = 0x00482; // word: ring end offset in 0040h
inline constexpr uint32_t BDA_VIDEO_CTL = 0x00465;    // byte: mode control (bit 5 = blink)
inline constexpr uint32_t TICKS_PER_DAY = 1573040;

// ---- DOS system state (00500h-00FFFh) -- platform/dos --------------------------
inline constexpr uint32_t DOS_STATE = 0x00500;
inline constexpr uint32_t DOS_STATE_END = 0x01000;
inline constexpr uint32_t DOS_HEADER = 0x00500;             // DosSystemHeader, 40h bytes
inline constexpr uint32_t DOS_DRIVE_TABLE = 0x00540;        // 26 DosDriveRecord
inline constexpr uint32_t DOS_DRIVE_RECORD_SIZE = 0x60;
inline constexpr uint32_t DOS_DRIVE_COUNT = 26;
// Drive roots and the printer target are Linux paths, too long for the
// table: they live in a text area of their own (claimed from EXTRA_STATE).
inline constexpr uint32_t DOS_TEXT = 0xE8000;
inline constexpr uint32_t DOS_TEXT_END = 0xEC000;
// Alias numbers once shown to a program, kept for the rest of the run.
inline constexpr uint32_t DOS_ALIASES = 0xEC000;
inline constexpr uint32_t DOS_ALIASES_END = 0xEE000;
// DOS's own tables as programs read them: the list of lists (52h, at
// EE00:0010), the drive parameter blocks (32h), the current directory
// structures, and each drive's medium state behind them.
inline constexpr uint32_t DOS_TABLES = 0xEE000;
inline constexpr uint16_t DOS_TABLES_SEG = 0xEE00;
inline constexpr uint32_t DOS_LIST_OF_LISTS = 0xEE010;
inline constexpr uint32_t DOS_DPB = 0xEE080;       // 26 blocks of 21h bytes
inline constexpr uint32_t DOS_DPB_SIZE = 0x21;
inline constexpr uint32_t DOS_CDS = 0xEE400;       // 26 entries of 58h bytes (51h below DOS 4)
inline constexpr uint32_t DOS_MEDIA = 0xEED00;     // 26 DosMediaRecord
inline constexpr uint32_t DOS_MEDIA_RECORD_SIZE = 0x40;
inline constexpr uint32_t DOS_TABLES_END = 0xEF400;

// ---- Interface block, tables, configuration record -- host/ ------------------
inline constexpr uint16_t IFACE_SEG = 0x1000;
inline constexpr uint32_t IFACE_BLOCK = 0x10000;       // 1000:0000, 14h bytes
inline constexpr uint16_t IFACE_TABLE1_OFF = 0x0020;   // block-segment offsets
inline constexpr uint16_t IFACE_TABLE2_OFF = 0x0120;
inline constexpr uint16_t IFACE_TABLE3_OFF = 0x0220;
inline constexpr uint16_t IFACE_CONFIG_OFF = 0x0230;   // 271 bytes
inline constexpr uint16_t HISTORY_SEG = 0x1100;        // 1C0h paragraphs
inline constexpr uint16_t HISTORY_PARAS = 0x01C0;
inline constexpr uint16_t HOST_STATE_SEG = 0x1300;     // up to 1FFF:000F
inline constexpr uint32_t HOST_STATE = 0x13000;        // HostStateHeader, 256 bytes
inline constexpr uint32_t HOST_EDIT_TEXT = 0x13100;    // 256 bytes: search or edit text
inline constexpr uint32_t HOST_WORK_DIR = 0x13200;     // 128 bytes: work directory text
inline constexpr uint32_t HOST_CURRENT_DIR = 0x13280;  // 128 bytes: host's drive and directory
inline constexpr uint32_t HOST_PRINTER = 0x13300;      // 256 bytes: printer file path
inline constexpr uint32_t HOST_UNTAGGED = 0x13400;     // one byte a tag: 1 = untagged
inline constexpr uint32_t HOST_UNTAGGED_END = 0x13600;
inline constexpr uint32_t HOST_CHANGED_LOG = 0x13600;  // 256-byte path entries (host command 1Dh)
inline constexpr uint32_t HOST_CHANGED_LOG_END = 0x17600;
inline constexpr uint32_t HOST_EXEC_LOG = 0x17600;     // word count, then 256-byte entries
inline constexpr uint32_t HOST_EXEC_LOG_END = 0x1F600;
inline constexpr uint32_t HOST_STATE_END = 0x20000;

// ---- Video memory -- platform/bios, platform/display ---------------------------
inline constexpr uint16_t GRAPHICS_SEG = 0xA000;
inline constexpr uint32_t GRAPHICS = 0xA0000;
inline constexpr uint16_t MONO_TEXT_SEG = 0xB000;
inline constexpr uint32_t MONO_TEXT = 0xB0000;
inline constexpr uint16_t COLOR_TEXT_SEG = 0xB800;
inline constexpr uint32_t COLOR_TEXT = 0xB8000;
inline constexpr uint32_t TEXT_BUFFER_SIZE = 0x8000;   // 32 KiB each

// ---- Script, key ring, mouse, clock, tags (C0000h-EFFFFh) ----------------------
// platform/bios lays out the machine state at MACHINE_STATE; the script text
// follows it. host/ keeps the tag list at TAG_LIST.
inline constexpr uint32_t MACHINE_STATE = 0xC0000;     // platform/bios records
inline constexpr uint32_t MACHINE_STATE_END = 0xC1000;
// What the programs of an interactive run wrote to DOS standard output: a
// dword count, then the latest bytes, for the terminal owner to leave on
// the terminal once the run's screen is gone.
inline constexpr uint32_t CONSOLE_LOG = 0xC0800;
inline constexpr uint32_t CONSOLE_LOG_END = 0xC0FE0;
// The byte an installed int 33h vector points at (C000:0FF0): an IRET (CFh)
// models a vector with no driver behind it.
inline constexpr uint16_t MOUSE_ENTRY_SEG = 0xC000;
inline constexpr uint16_t MOUSE_ENTRY_OFF = 0x0FF0;
inline constexpr uint32_t SCRIPT_TEXT = 0xC1000;       // NUL-ended script text
inline constexpr uint32_t SCRIPT_TEXT_END = 0xD0000;
inline constexpr uint32_t TAG_LIST = 0xD0000;          // 288-byte records
inline constexpr uint32_t TAG_LIST_END = 0xE8000;       // room for 341 tags
inline constexpr uint32_t EXTRA_STATE = 0xE8000;       // spare, claim a range here
// E8000h-EF3FFh: DOS_TEXT, DOS_ALIASES, DOS_TABLES (platform/dos)
inline constexpr uint32_t EXTRA_STATE_END = 0xF0000;

// ---- "ROM" (F0000h-FFFFFh) ---------------------------------------------------
inline constexpr uint32_t ARENA_HEADER = 0xF0000;      // ArenaHeader
inline constexpr uint16_t SERVICE_ENTRY_SEG = 0xF000;  // token written at block +08h
inline constexpr uint16_t SERVICE_ENTRY_OFF = 0xE000;

}  // namespace vxr::mem
