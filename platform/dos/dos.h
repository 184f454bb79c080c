// The DOS layer: one Dos record per process with its handles, DTA, vectors,
// last error and memory chain, over the arena's system-wide state (drives,
// current drive and directories). One method per DOS function; register
// conventions become arguments, the carry a non-zero error code.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/alias_registry.h"
#include "platform/dos/beneath.h"
#include "platform/dos/dir_cache.h"
#include "platform/dos/dos_types.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/fat_dir.h"
#include "platform/dos/fat_volume.h"
#include "platform/dos/image_sectors.h"
#include "platform/dos/mcb_chain.h"
#include "platform/dos/names.h"
#include "platform/memory/arena.h"

namespace vxr::bios {
class Machine;
}

namespace vxr::dos {

inline constexpr int HANDLE_COUNT = 20;
inline constexpr size_t TAIL_MAX = 126;
inline constexpr size_t DTA_SIZE = 43;
// A program started on its own ends with this when its drive list is bad.
inline constexpr int EXIT_BAD_DRIVES = 72;

// How a process's DOS starts. from_environment reads:
//   VXR_DRIVES        drive table of a fresh state (see parse_drive_specs)
//   VXR_PRN           printer: a Linux file to append to, "paperout", or
//                     unset (not ready)
//   VXR_DOSMEM_PARAS  paragraphs of conventional memory (at most 8000h)
//   VXR_EXEC_PARAS    what a child needs free to start (default 1000h)
//   VXR_DOS_VERSION   "major.minor" a fresh state reports (default 5.0)
//   VXR_LASTDRIVE     the last drive letter DOS has room for (default Z;
//                     never before the last drive the drive list names)
//   VXR_DATE          "YYYY-MM-DD": the first day of a run on the machine
//                     clock (default: today; 1994-01-01 in a headless run)
//   VXR_TAIL          the exact command tail (percent-escaped); without it
//                     the tail is " " + argv[1..] joined by blanks
//   VXR_DOSENV        the DOS environment (percent-escaped); without it
//                     the block is built from the Linux environment
struct DosConfig {
  std::string drives;
  std::string printer;
  uint16_t memory_paras = 0x8000;
  uint16_t image_paras = 0x1000;  // the program's own block at start
  uint16_t exec_need_paras = 0x1000;
  std::string tail;               // text only: no length byte, no CR
  std::string environment;        // "NAME=value\0" strings
  std::string linux_cwd;          // a fresh state's current directory
  std::string program;            // Linux path of this program
  std::string shell;              // the user's shell (Linux): COMSPEC in the block unless DOSENV_COMSPEC gave one
  uint8_t dos_major = 5, dos_minor = 0;
  uint8_t last_drive = 26;        // LASTDRIVE as a count of letters
  std::string date;               // VXR_DATE

  static DosConfig from_environment(int argc = 0, char** argv = nullptr);
};

// Where console text goes and where time comes from; the defaults are
// stdout/stdin and the Linux clock.
struct DosHooks {
  std::function<void(const uint8_t*, size_t)> console_out;  // handle 1, 02h, 09h
  std::function<void(const uint8_t*, size_t)> console_err;  // handle 2
  std::function<long(uint8_t*, size_t)> console_in;
  std::function<DosDateTime()> clock;
  // An Abort answer ends the program (termination type 2); tests replace it.
  std::function<void(uint8_t code)> abort_program;
  // Told after every EXEC (4B00h), whether it started the child or not: the
  // program and the tail as given (the tail without its CR), the DOS error
  // (0 = the child ran) and, when it ran, its return as 4Dh would give it.
  // Telling it does not use up the return 4Dh gives.
  std::function<void(std::string_view program, std::string_view tail, uint16_t error, ChildReturn child)> exec_done;
  // Asked before a call reaches a drive (0 = A): true with the Linux path of
  // another disk put in it ("" = taken out), as a key script's insert does.
  std::function<bool(uint8_t drive, std::string& disk)> media_change;
};

struct FileTime {
  uint16_t time = 0, date = 0;
};
// 5Ah: the handle and the full name DOS made (the caller's directory text
// with the new name behind it).
struct TempFile {
  uint16_t handle = 0;
  std::string path;
};
struct ExtendedOpen {
  uint16_t handle = 0;
  uint16_t action = 0;  // EXT_OPENED, EXT_CREATED, EXT_REPLACED
};
// A far address as real-mode code holds it.
struct FarPointer {
  uint16_t segment = 0, offset = 0;
  uint32_t linear() const { return uint32_t(segment) * 16 + offset; }
};
// The request packet of int 25h/26h with CX = FFFFh (DOS 3.31 and later).
struct DiskPacket {
  uint32_t sector = 0;
  uint16_t count = 0;
  uint8_t* buffer = nullptr;
};
// Offsets in the list of lists (52h) and the current directory structure.
inline constexpr uint16_t LOL_FIRST_DPB = 0x00;
inline constexpr uint16_t LOL_CDS = 0x16;
inline constexpr uint16_t LOL_BLOCK_DEVICES = 0x20;
inline constexpr uint16_t LOL_LASTDRIVE = 0x21;
inline constexpr uint16_t CDS_FLAGS = 0x43;  // word: 4000h local, 5000h SUBST, 6000h JOIN, C000h network
inline constexpr uint16_t CDS_DPB = 0x45;
inline constexpr uint16_t CDS_START_CLUSTER = 0x49;
inline constexpr uint16_t CDS_BACKSLASH = 0x4F;
inline constexpr uint8_t CDS_ENTRY_DOS3 = 0x51;
inline constexpr uint8_t CDS_ENTRY_DOS4 = 0x58;
// 4409h bits.
inline constexpr uint16_t IOCTL_REMOTE = 0x1000;
inline constexpr uint16_t IOCTL_SUBST = 0x8000;

class Dos {
 public:
  // Joins the arena's DOS state, or starts it from cfg when the arena has none.
  explicit Dos(mem::Arena& arena, DosConfig cfg = DosConfig::from_environment());
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  mem::Arena& arena() { return arena_; }
  DriveTable& drives() { return table_; }
  DosHooks& hooks() { return hooks_; }
  const DosConfig& config() const { return cfg_; }
  // Why the drive list of a fresh state could not be used; empty when it
  // was. A program must not run on a state with such an error: its drives
  // are not the ones asked for.
  const std::string& setup_error() const { return setup_error_; }
  // The DOS path of an absolute Linux path on some drive (aliases where the
  // names need them); empty when no drive holds it.
  std::string dos_path_of_linux(const std::string& linux_path);
  // A Linux (UTF-8) argument as a DOS program must get it: in 437, or the
  // DOS path of the file it names when 437 cannot say its name.
  std::string argument_from_linux(const std::string& arg);
  // Closes and removes the private files this program made and still has
  // open: for an exit that skips the program's own clean-up.
  void remove_open_temporaries();
  // A new command tail for the PSP (text only), for arguments rewritten after start.
  void set_command_tail(std::string tail);

  // ---- Files and handles
  Result<uint16_t> create(std::string_view path, uint16_t attr);             // 3Ch
  // 5Bh fails with 50h when the name exists (a link counts, and is never
  // followed). Private unless the caller asks for an ordinary file.
  Result<uint16_t> create_new(std::string_view path, uint16_t attr,          // 5Bh
                              NewFile kind = NewFile::PRIVATE);
  // 5Ah: a new private file under a name of eight hexadecimal digits made
  // from the clock, in the directory given ("" = the current one; a "\" is
  // put behind a directory that lacks one). Names taken are passed over.
  Result<TempFile> create_temporary(std::string_view directory, uint16_t attr);  // 5Ah
  Result<uint16_t> open(std::string_view path, uint8_t mode);                // 3Dh
  Result<ExtendedOpen> extended_open(std::string_view path, uint16_t mode,   // 6Ch
                                     uint16_t attr, uint16_t action);
  Status close(uint16_t handle);                                             // 3Eh
  Result<uint32_t> read(uint16_t handle, void* buf, uint32_t count);         // 3Fh
  // A count of 0 sets the size to the position. A full disk or quota writes
  // what fits and returns the short count, carry clear.
  Result<uint32_t> write(uint16_t handle, const void* buf, uint32_t count);  // 40h
  Status remove(std::string_view path);                                      // 41h
  Result<uint32_t> seek(uint16_t handle, int32_t offset, uint8_t origin);    // 42h
  Result<uint16_t> get_attributes(std::string_view path);                    // 4300h
  Status set_attributes(std::string_view path, uint16_t attr);               // 4301h
  Result<uint16_t> device_info(uint16_t handle);                             // 4400h
  Result<uint16_t> is_fixed(uint8_t drive);                                  // 4408h: 0 removable
  Result<uint16_t> remote_info(uint8_t drive);                               // 4409h
  Status rename(std::string_view from, std::string_view to);                 // 56h
  // A finished file put in place of another in one step, or as a new name
  // when there is none (DOS has no such call: its programs delete the old
  // file, then rename; a folder is never replaced). On an image drive: the
  // delete and the rename.
  Status replace(std::string_view from, std::string_view to);
  Result<FileTime> get_file_time(uint16_t handle);                           // 5700h
  Status set_file_time(uint16_t handle, FileTime t);                         // 5701h
  Result<std::string> truename(std::string_view path);                       // 60h
  // Whether two handles reach one file (a link or another name for it), as
  // DOS would tell by the directory entry both handles point at.
  Result<bool> same_file(uint16_t a, uint16_t b);

  // ---- Directories and drives (drive arguments: 0 = current, 1 = A)
  Status mkdir(std::string_view path);                                       // 39h
  Status rmdir(std::string_view path);                                       // 3Ah
  Status chdir(std::string_view path);                                       // 3Bh
  Result<std::string> getcwd(uint8_t drive);                                 // 47h
  uint8_t select_drive(uint8_t drive0);                                      // 0Eh, 0 = A
  uint8_t current_drive() const;                                             // 19h, 0 = A
  Result<DiskFree> disk_free(uint8_t drive);                                 // 36h
  void disk_reset();                                                         // 0Dh
  Status delete_volume_label(uint8_t drive);                                 // FCB delete, attr 08h
  // Another disk in a drive (media change), with its label ("" = none);
  // drops what was cached of the old one. The root is a directory, a FAT
  // image file, or "" for an empty drive.
  bool change_disk(uint8_t drive0, std::string_view root, std::string_view label = {});

  // ---- Below the file system (FAT image drives; drive arguments 0 = A)
  // int 25h/26h with the sector in DX and the count in CX: the int 25h code
  // on failure, never a critical error. A drive served from a directory has
  // no sectors (unknown unit); writes reach only the image files the run
  // was given as drives.
  SectorStatus absolute_read(uint8_t drive0, uint16_t sector, uint16_t count, void* buf);
  SectorStatus absolute_write(uint8_t drive0, uint16_t sector, uint16_t count, const void* buf);
  // The packet form (CX = FFFFh); below DOS 3.31 FFFFh is a sector count.
  SectorStatus absolute_read(uint8_t drive0, const DiskPacket& p);
  SectorStatus absolute_write(uint8_t drive0, const DiskPacket& p);
  // 32h: the drive's parameter block (0 = current, 1 = A); fails (AL FFh)
  // for a drive that is no FAT disk. Its next-free word steers allocation.
  Result<FarPointer> drive_parameters(uint8_t drive);
  // 52h: the list of lists, its drive parameter blocks and current directory
  // structures brought up to date.
  FarPointer list_of_lists();

  // ---- Find (DTA)
  void set_dta(uint8_t* dta) { dta_ = dta; }                                 // 1Ah
  uint8_t* dta() const { return dta_; }                                      // 2Fh
  Status find_first(std::string_view pattern, uint16_t attr);                // 4Eh
  Status find_next();                                                        // 4Fh

  // ---- Memory (segments in the process's conventional memory)
  Result<uint16_t> allocate(uint16_t paras);                                 // 48h
  Status free_block(uint16_t seg);                                           // 49h
  Result<uint16_t> resize_block(uint16_t seg, uint16_t paras);               // 4Ah
  uint16_t psp() const { return psp_; }                                      // 62h
  uint16_t environment_segment() const { return env_seg_; }
  McbChain& memory() { return mcb_; }
  // The tail this program was started with (PSP 80h holds at most 126 bytes of it).
  const std::string& command_tail() const { return cfg_.tail; }

  // ---- Programs
  // 4B00h: env_seg 0 passes a copy of this program's environment.
  Status exec(std::string_view program, std::string_view tail, uint16_t env_seg = 0);
  ChildReturn child_return();                                                // 4Dh
  [[noreturn]] void terminate(uint8_t code);                                 // 4Ch
  // What the parent's 4Dh will read, written before this process ends.
  void record_termination(uint8_t code, uint8_t type);

  // ---- Console and devices
  void print_string(std::string_view text);                                  // 09h, up to "$"
  void put_char(uint8_t c);                                                  // 02h

  // ---- System
  IntVector get_vector(uint8_t n) const { return vectors_[n]; }             // 35h
  void set_vector(uint8_t n, IntVector v) { vectors_[n] = std::move(v); }    // 25h
  ExtendedError extended_error() const { return last_error_; }               // 59h
  std::pair<uint8_t, uint8_t> version() const;                               // 30h
  void set_version(uint8_t major, uint8_t minor);
  uint8_t break_flag() const;                                                // 3300h
  void set_break_flag(uint8_t on);                                           // 3301h
  DosDate get_date();                                                        // 2Ah
  bool set_date(const DosDate& d);                                           // 2Bh: false = AL FFh
  DosTime get_time();                                                        // 2Ch
  bool set_time(const DosTime& t);                                           // 2Dh

  // After a child ran: what the child may have changed is read again.
  void drop_caches();

 private:
  friend struct DosTestAccess;

  // A path split by text: drive, components after "." and "..", and whether
  // it names a device.
  struct ParsedPath {
    uint8_t drive = 0;
    std::vector<std::string> comps;
    Device device = Device::NONE;
  };
  // A path looked up on Linux: the parent directory (must exist) and the
  // last component, which may not.
  struct Located {
    uint8_t drive = 0;
    Device device = Device::NONE;
    std::string parent;     // Linux path beneath the root, "" = root
    std::string leaf;       // Linux name of the last component ("" = the root itself)
    std::string last;       // the last component as the program gave it
    bool exists = false;
    bool is_dir = false;
    bool blocked = false;   // the name is a link out of the drive: it is missing, and cannot be made
    std::string rel() const { return parent.empty() ? leaf : leaf.empty() ? parent : parent + "/" + leaf; }
  };
  enum class Access : uint8_t { READ, WRITE };

  struct Handle {
    enum Kind : uint8_t { FREE, FILE, CONSOLE, NUL, PRINTER, LABEL, IMAGE } kind = FREE;
    Device device = Device::NONE;
    int fd = -1;
    bool own_fd = false;
    uint8_t drive = 0;
    uint8_t access = 0;
    uint32_t pos = 0;
    bool written = false;
    std::string rel;
    bool temporary = false;  // made private here (5Ah, 5Bh): removed when the run stops the program
    // IMAGE: the directory entry and what it will say.
    uint16_t dir_cluster = 0;
    uint16_t dir_index = 0;
    uint16_t first_cluster = 0;
    uint32_t size = 0;
    uint8_t attr = 0;
    bool time_set = false;  // 5701h: close keeps the time given
    FileTime time{};
    // IMAGE: the chain's length and last cluster, and where it was last
    // walked to, so that sequential reads and writes walk it once.
    bool chain_known = false;
    uint32_t chain_count = 0;
    uint16_t chain_last = 0;
    uint32_t at_index = 0;
    uint16_t at_cluster = 0;
  };
  // A FAT image behind a drive letter, mounted for one disk (root_gen).
  struct ImageDrive {
    uint16_t gen = 0;
    bool mounted = false;
    std::string path;
    ImageSectors dev;
    FatVolume vol;
  };
  // A path on an image drive, looked up: the parent directory read whole and
  // the leaf's entry in it.
  struct ImagePath {
    FatDirectory parent;
    int32_t index = -1;   // -1: the leaf does not exist (or the path is the root)
    FatDirEntry entry;
    FcbName leaf{};
    bool root = false;
    std::string dos_dir;  // the parent's DOS names, "DIR\SUB"
  };
  struct SearchSlot {
    bool used = false;
    uint8_t drive = 0;
    std::string rel;
    uint64_t last_use = 0;
  };
  struct RootFd {
    int fd = -1;
    uint16_t gen = 0;
    std::string path;
  };

  // Errors are recorded for 59h on the way out.
  uint16_t fail(uint16_t code);
  template <class T>
  Result<T> failed(uint16_t code) {
    return Result<T>{fail(code), T{}};
  }
  Status failed_status(uint16_t code) { return Status{fail(code)}; }

  // exec.cc: EXEC itself; exec() tells the hook how it went.
  Status exec_child(std::string_view program, std::string_view tail, uint16_t env_seg);

  // resolve.cc
  // The text rules, then a device name yields to an existing file of that name.
  Result<ParsedPath> parse_path(std::string_view path, bool allow_wild_last);
  Result<ParsedPath> parse_path_text(std::string_view path, bool allow_wild_last) const;
  Result<Located> locate(const ParsedPath& p);
  int root_fd(uint8_t drive);
  bool root_is_slash(uint8_t drive) const;
  // A drive with a Linux directory behind it (not an image, not empty).
  bool serves_directory(uint8_t drive) const {
    return table_.present(drive) && !(table_.drive(drive).flags & DRIVE_IMAGE) && !table_.root(drive).empty();
  }
  int open_beneath(uint8_t drive, const std::string& rel, int flags, mode_t mode = 0);
  const DirListing* listing(uint8_t drive, const std::string& rel);
  struct Found {
    std::string name;
    bool is_dir = false;
    bool hidden = false;  // not found because the name is a link out of the drive
  };
  bool lookup(uint8_t drive, const std::string& dir, std::string_view comp, Found& out);
  // DOS names of a Linux path's components ("A\LONGNA~1"); false when one is gone.
  bool dos_names_of(uint8_t drive, const std::string& rel, std::string& out);
  // An alias a program is shown keeps its number for the run.
  void shown(uint8_t drive, const std::string& dir, const DirEntry& e);
  // The last component to create: cut to 8.3, case kept; false if DOS refuses it.
  static bool creation_name(std::string_view comp, std::string& out);
  // A disk the user (a key script) put in the drive since the last call.
  void poll_media(uint8_t drive);
  // Drive readiness and write protection, raised as critical errors.
  uint16_t drive_ready(uint8_t drive, Access access, uint8_t area, bool no_critical = false);
  uint16_t linux_error(uint8_t drive, int err, Access access, bool no_critical = false);

  // critical.cc
  // An Ignore answer: the call reports success without doing its work.
  static constexpr uint16_t IGNORED = 0xFFFF;
  CritAnswer raise_critical(CritInfo info);
  uint16_t critical_outcome(CritAnswer a);
  uint16_t device_ready(Device d, Access access);

  // files.cc
  Result<uint16_t> new_handle();
  Handle* handle(uint16_t h);
  Result<uint16_t> open_device(Device d, uint8_t access);
  Result<uint16_t> create_label(uint8_t drive, std::string_view text);
  Result<uint16_t> create_at(const Located& loc, uint16_t attr, bool must_be_new, NewFile kind);
  int parent_fd(const Located& loc);
  Result<uint16_t> open_located(const Located& loc, int flags, uint8_t access, uint16_t attr, bool created,
                                NewFile kind = NewFile::ORDINARY);
  Result<uint32_t> write_file(Handle& h, const uint8_t* buf, uint32_t count);
  Result<uint32_t> write_device(Handle& h, const uint8_t* buf, uint32_t count);
  uint32_t quota_room(const Handle& h, uint64_t size, uint64_t end);
  void quota_account(uint8_t drive, uint64_t old_size, uint64_t new_size);
  uint8_t read_attributes(uint8_t drive, const std::string& rel, const struct stat& st);
  bool store_hidden_bits(uint8_t drive, const std::string& rel, uint8_t bits);
  // Our own changes to a directory, applied to its cached listing.
  void added(uint8_t drive, const std::string& parent, const std::string& name, bool dir);
  void removed(uint8_t drive, const std::string& parent, const std::string& name);
  void console_write(int fd, const uint8_t* buf, size_t n);

  // find.cc
  Status find_step(uint8_t* dta);

  // image_drive.cc: mounting, faults, the path walk on an image drive.
  bool is_image(uint8_t drive) const { return table_.drive(drive).flags & DRIVE_IMAGE; }
  // The mounted volume, or null with the int 24h code that says why not.
  FatVolume* image_volume(uint8_t drive, uint8_t& code);
  FatVolume& volume(uint8_t drive) { return images_[drive]->vol; }
  uint16_t next_free_hint(uint8_t drive) const;
  void set_next_free_hint(uint8_t drive, uint16_t cluster);
  Result<ImagePath> image_locate(const ParsedPath& p, bool wild_leaf = false);
  // A failed transfer after the critical-error answer: the call's error.
  uint16_t image_fail() { return fail(ERR_FAIL_I24); }

  // image_files.cc: the file functions on an image drive.
  Result<uint16_t> image_open(const ParsedPath& p, uint8_t access);
  Result<uint16_t> image_create(const ParsedPath& p, uint16_t attr, bool must_be_new, bool* created = nullptr);
  Result<uint16_t> image_handle(uint8_t drive, const ImagePath& ip, uint32_t index, uint8_t access);
  Result<uint32_t> image_read(Handle& h, uint8_t* out, uint32_t count);
  Result<uint32_t> image_write(Handle& h, const uint8_t* buf, uint32_t count);
  void image_chain(Handle& h);
  uint16_t image_cluster(Handle& h, uint32_t index);
  Result<uint32_t> image_resize(Handle& h, uint32_t size, bool partial);
  Status image_store_entry(Handle& h);
  Status image_close(Handle& h);
  Status image_remove(const ParsedPath& p);
  Status image_rename(const ParsedPath& a, const ParsedPath& b);
  Result<uint16_t> image_get_attributes(const ParsedPath& p);
  Status image_set_attributes(const ParsedPath& p, uint16_t attr);
  Status image_mkdir(const ParsedPath& p);
  Status image_rmdir(const ParsedPath& p);
  Status image_chdir(const ParsedPath& p);
  Result<DiskFree> image_disk_free(uint8_t drive);
  Result<uint16_t> image_create_label(uint8_t drive, std::string_view text);
  Status image_delete_label(uint8_t drive);
  // A new entry in a directory's first free slot, growing a subdirectory.
  Result<uint32_t> image_add_entry(uint8_t drive, FatDirectory& dir, const FatDirEntry& e);
  Status image_find_first(const ParsedPath& p, uint8_t* dta, const FcbName& pattern, uint16_t attr);
  Status image_find_step(uint8_t* dta);

  // dos_tables.cc
  void build_drive_parameters(uint8_t drive, const FatGeometry& g);
  void build_cds(uint8_t drive);
  void set_equipment_word();
  SectorStatus absolute_io(uint8_t drive0, uint32_t sector, uint32_t count, uint8_t* buf, bool write, bool long_form);

  // clock.cc
  DosDateTime now_local();
  FileTime file_time_now();

  // process.cc
  void init_state();
  void place_working_directory(std::vector<DriveSpec>& specs);
  void init_memory();

  mem::Arena& arena_;
  DosConfig cfg_;
  std::string setup_error_;
  DriveTable table_;
  DosHooks hooks_;
  McbChain mcb_;
  BeneathOpener opener_;
  DirCache cache_;
  AliasRegistry aliases_;
  std::array<RootFd, 26> roots_{};
  std::array<std::unique_ptr<ImageDrive>, 26> images_{};
  std::array<Handle, HANDLE_COUNT> handles_{};
  std::array<IntVector, 256> vectors_{};
  std::array<SearchSlot, 32> searches_{};
  uint64_t search_clock_ = 0;
  uint32_t temp_counter_ = 0;  // 5Ah: names made so far, so two calls in one tick differ
  uint8_t* dta_ = nullptr;
  ExtendedError last_error_{};
  bool in_critical_ = false;
  uint16_t psp_ = 0, env_seg_ = 0;
  bool xattr_ok_ = true;  // cleared once the file system refuses user xattrs
  ChildReturn last_child_{};
};

// The process's one Dos: its run context's (run_context.h), started on
// first use.
Dos& process_dos();

// DOS date and time words (2-second steps) and Linux times, in local time.
FileTime file_time_from_unix(int64_t seconds);
int64_t unix_from_file_time(FileTime t);
// The date and time a base date plus days and a tick count of the day
// stand for (the BIOS clock's view of time).
DosDateTime date_time_after(const DosDate& base, uint64_t days, uint32_t ticks_of_day);

}  // namespace vxr::dos
