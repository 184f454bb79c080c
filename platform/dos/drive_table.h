// The system-wide DOS state in the arena: current drive, the drive table
// with each drive's current directory, the printer state, the last child's
// return. A chain of processes shares it as DOS keeps it for all programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/arena.h"

namespace vxr::dos {

inline constexpr uint8_t DRIVE_PRESENT = 0x01;
inline constexpr uint8_t DRIVE_READ_ONLY = 0x02;  // writes refused with 5
inline constexpr uint8_t DRIVE_WRITE_PROTECT = 0x04;  // writes raise the write-protect critical error
inline constexpr uint8_t DRIVE_REMOVABLE = 0x08;
inline constexpr uint8_t DRIVE_LABEL = 0x10;
inline constexpr uint8_t DRIVE_QUOTA = 0x20;  // free space counted in the record
inline constexpr uint8_t DRIVE_IMAGE = 0x40;  // a FAT image file: the root names it
inline constexpr uint8_t DRIVE_NETWORK = 0x80;  // reported remote (4409h) and in the CDS
inline constexpr uint16_t NOT_READY_ALWAYS = 0xFFFF;
inline constexpr size_t CWD_MAX = 63;  // DOS's 64-byte buffer, NUL included

struct DosDriveRecord {
  uint8_t flags;
  uint8_t sectors_per_cluster;
  uint16_t bytes_per_sector;
  uint16_t not_ready;   // critical "not ready" errors still to raise; FFFFh = always
  uint16_t root_len;
  uint16_t root_off;    // in DOS_TEXT
  uint16_t root_gen;    // bumped when the root changes (another disk)
  char label[11];
  uint8_t reserved;
  uint32_t total_clusters;  // quota drives
  uint32_t free_clusters;
  char cwd[64];             // without drive and leading "\", NUL-ended
};
static_assert(sizeof(DosDriveRecord) == mem::DOS_DRIVE_RECORD_SIZE);

// What the current directory structure says a drive is.
inline constexpr uint8_t MAP_LOCAL = 0;
inline constexpr uint8_t MAP_SUBST = 1;   // a directory of another drive
inline constexpr uint8_t MAP_JOINED = 2;  // joined into a directory of another drive
inline constexpr size_t BAD_SECTORS_MAX = 8;

// A drive's medium state beside its record: how the tables map it, the
// sectors that fail, and which disk the parameter block was set up for.
struct DosMediaRecord {
  uint8_t mapping;
  uint8_t bad_count;
  uint16_t mounted_gen;  // root_gen + 1 of the disk the DPB describes (0 = none yet)
  uint32_t bad[BAD_SECTORS_MAX];
  uint8_t reserved[28];
};
static_assert(sizeof(DosMediaRecord) == mem::DOS_MEDIA_RECORD_SIZE);
static_assert(mem::DOS_MEDIA + mem::DOS_DRIVE_COUNT * mem::DOS_MEDIA_RECORD_SIZE <= mem::DOS_TABLES_END);

inline constexpr uint8_t PRN_NOT_READY = 0;
inline constexpr uint8_t PRN_FILE = 1;
inline constexpr uint8_t PRN_OUT_OF_PAPER = 2;

struct DosSystemHeader {
  char magic[4];  // "VXDS"
  uint8_t version;
  uint8_t current_drive;  // 0 = A
  uint8_t last_drive;     // count of letters
  uint8_t break_flag;
  uint8_t dos_major, dos_minor;
  uint8_t verify;
  uint8_t prn_state;
  uint16_t prn_off, prn_len;
  uint32_t child_pid;  // who wrote the termination below
  uint8_t child_code, child_type;
  uint16_t text_used;
  int64_t clock_offset_cs;  // set date/time against the clock, centiseconds
  uint16_t base_year;       // the date of the run's first day on the machine clock
  uint8_t base_month, base_day;
  uint32_t reserved[7];
};
static_assert(sizeof(DosSystemHeader) == 0x40);
static_assert(mem::DOS_DRIVE_TABLE + mem::DOS_DRIVE_COUNT * mem::DOS_DRIVE_RECORD_SIZE <= mem::DOS_STATE_END);

// What serves a drive: a Linux directory tree or a FAT image file.
enum class DriveKind : uint8_t { DIRECTORY, IMAGE };

// One drive of VXR_DRIVES.
struct DriveSpec {
  uint8_t drive = 0;  // 0 = A
  DriveKind kind = DriveKind::DIRECTORY;
  std::string root;
  uint8_t flags = DRIVE_PRESENT;
  uint16_t not_ready = 0;
  char label[11] = {};
  uint64_t quota = 0;
  uint8_t sectors_per_cluster = 0;  // 0: not given
  uint16_t bytes_per_sector = 0;
  uint8_t mapping = MAP_LOCAL;
  std::vector<uint32_t> bad;  // image sectors that fail with a CRC error
};

// "C=/srv/c,ro,wp,notready=2,removable,label=TEXT,quota=BYTES,geom=spc:bps"
// with drives separated by "," or ";": an item "X=path" starts a drive, the
// others are options of the drive before them (a table in drive_table.cc).
// The path is a directory or a FAT image file; "X=" with removable is a drive
// with no disk in it. More options: network, subst, joined (what the drive
// tables report it as), bad=SECTOR (an image sector that fails, up to 8).
// False on an unknown option, a bad number or a relative root; err names the
// item. Touches no file.
bool parse_drive_specs(std::string_view text, std::vector<DriveSpec>& out, std::string& err);
// Each root made real and its kind taken from what it is on Linux; false,
// with the item and the reason in err, for a root that is missing or of no
// kind a drive can be.
bool resolve_drive_roots(std::vector<DriveSpec>& specs, std::string& err);
// Both, with a message fit for the user in err. A run is refused on false:
// falling back to some other drive would hand a module the wrong tree.
bool check_drive_text(std::string_view text, std::vector<DriveSpec>& out, std::string& err);
// The 11-byte label from text: "NAME.EXT" form, or up to 11 bytes as they are.
void label_from_text(std::string_view text, char out[11]);

class DriveTable {
 public:
  explicit DriveTable(mem::Arena& arena) : arena_(arena) {}

  bool initialized() const;
  // A fresh state: C: is "/" unless the drive list names C:. Returns false when the
  // roots do not fit the text area.
  bool init(const std::vector<DriveSpec>& specs, uint8_t dos_major, uint8_t dos_minor);
  void set_base_date(uint16_t year, uint8_t month, uint8_t day);

  DosSystemHeader& header() { return *reinterpret_cast<DosSystemHeader*>(arena_.at(mem::DOS_HEADER)); }
  const DosSystemHeader& header() const {
    return *reinterpret_cast<const DosSystemHeader*>(arena_.at(mem::DOS_HEADER));
  }
  DosDriveRecord& drive(uint8_t d) {
    return *reinterpret_cast<DosDriveRecord*>(arena_.at(mem::DOS_DRIVE_TABLE + d * mem::DOS_DRIVE_RECORD_SIZE));
  }
  const DosDriveRecord& drive(uint8_t d) const {
    return *reinterpret_cast<const DosDriveRecord*>(arena_.at(mem::DOS_DRIVE_TABLE + d * mem::DOS_DRIVE_RECORD_SIZE));
  }
  bool present(uint8_t d) const { return d < mem::DOS_DRIVE_COUNT && (drive(d).flags & DRIVE_PRESENT); }
  DosMediaRecord& media(uint8_t d) {
    return *reinterpret_cast<DosMediaRecord*>(arena_.at(mem::DOS_MEDIA + d * mem::DOS_MEDIA_RECORD_SIZE));
  }
  const DosMediaRecord& media(uint8_t d) const {
    return *reinterpret_cast<const DosMediaRecord*>(arena_.at(mem::DOS_MEDIA + d * mem::DOS_MEDIA_RECORD_SIZE));
  }
  // Whether a root names a FAT image file rather than a directory.
  static bool is_image_file(std::string_view root);

  std::string_view root(uint8_t d) const;
  // Another root for a drive (a disk change); false when the text area is full.
  bool set_root(uint8_t d, std::string_view root);
  std::string_view printer_target() const;
  bool set_printer(uint8_t state, std::string_view target);
  std::string_view cwd(uint8_t d) const;
  void set_cwd(uint8_t d, std::string_view path);

  // The table as VXR_DRIVES text, for a child that cannot share the arena.
  std::string to_spec_text() const;

 private:
  bool put_text(std::string_view s, uint16_t& off, uint16_t& len);
  mem::Arena& arena_;
};

}  // namespace vxr::dos
