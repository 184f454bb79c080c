// A process's DOS: the configuration from the environment, joining or
// starting the system state, the memory chain with the environment block
// and the PSP, the standard handles, console output and termination.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/bios/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/machine_link.h"
#include "platform/dos/tail.h"

// Turns environment variables into a DosConfig and builds one process's DOS from it on top of the
// arena. The constructor sets up the drive table if no earlier program has, then fills the
// standard handles and lays out this process's memory. Drives must stand before init_memory runs,
// because the environment block holds Linux paths translated through them. A bad drive text is
// kept in setup_error_ for the caller to test after construction. On the way out, the exit code
// goes into the system header before the process ends.
extern char** environ;

namespace vxr::dos {

namespace {

// Byte offsets into the PSP. The command tail's count byte at 80h is also where the first DTA
// begins, so a transfer to the default DTA overwrites the tail.
enum : uint16_t { PSP_TOP = 0x02, PSP_ENV = 0x2C, PSP_TAIL = 0x80 };
// In 16-byte paragraphs: 10h of them make the 256 bytes of a PSP.
constexpr uint16_t PSP_PARAS = 0x10;

// Unset, empty, zero or followed by other text gives the fallback; a value over the limit is cut
// to it. Base 0 takes C notation, so "0x1000" is 4096 and "010" is 8.
uint16_t env_number(const char* name, uint16_t fallback, uint16_t most) {
  const char* s = std::getenv(name);
  if (!s || !*s) return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(s, &end, 0);
  if (*end || v == 0) return fallback;
  return uint16_t(v > most ? most : v);
}

}  // namespace

DosConfig DosConfig::from_environment(int argc, char** argv) {
  DosConfig c;
  if (const char* s = std::getenv("VXR_DRIVES")) c.drives = s;
  if (const char* s = std::getenv("VXR_PRN")) c.printer = s;
  c.memory_paras = env_number("VXR_DOSMEM_PARAS", c.memory_paras, uint16_t(mem::CONV_END_SEG - mem::CONV_FIRST_SEG));
  c.exec_need_paras = env_number("VXR_EXEC_PARAS", c.exec_need_paras, 0xFFFF);
  if (const char* s = std::getenv("VXR_DOS_VERSION")) {
    unsigned major = 0, minor = 0;
    int digits = 0;
    // %n is not counted in the result, so 2 means both numbers were read. "5" alone leaves the
    // default version, "3.3" becomes 3.30 and "3.31" stays 3.31.
    if (std::sscanf(s, "%u.%u%n", &major, &minor, &digits) == 2 && major < 256) {
      const char* dot = std::strchr(s, '.');
      // "3.3" is DOS 3.30: the minor number has two decimal digits.
      if (dot && std::strlen(dot + 1) == 1) minor *= 10;
      c.dos_major = uint8_t(major);
      c.dos_minor = uint8_t(minor > 99 ? 99 : minor);
    }
  }
  if (const char* s = std::getenv("VXR_LASTDRIVE")) {
    uint8_t l = dos_upper(uint8_t(s[0]));
    // Stored as a count: "E" or "e" gives 5. More than one character, as in "E:", is ignored.
    // init_state takes 0 as not set.
    if (l >= 'A' && l <= 'Z' && !s[1]) c.last_drive = uint8_t(l - 'A' + 1);
  }
  if (const char* s = std::getenv("VXR_DATE")) c.date = s;
  // Even an empty VXR_TAIL wins over argv, since the test is for presence alone.
  if (const char* s = std::getenv("VXR_TAIL")) c.tail = unescape_bytes(s);
  else if (argv) c.tail = tail_from_args(argc, argv);
  if (const char* s = std::getenv("VXR_DOSENV")) c.environment = unescape_bytes(s);
  else c.environment = build_dos_environment(environ);
  // A shell set here makes init_memory rewrite COMSPEC, so it stays unset when the user has given
  // the environment or COMSPEC directly.
  if (!std::getenv("VXR_DOSENV") && !std::getenv("DOSENV_COMSPEC")) c.shell = user_shell();
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) c.linux_cwd = buf;
  // readlink writes no terminating NUL, so the length it returns bounds the text. If it fails,
  // argv[0] stands in; a relative one later yields an empty DOS path.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) c.program.assign(buf, size_t(n));
  else if (argv && argc > 0) c.program = argv[0];
  return c;
}

// The alias hints go in before init_state and init_memory, since both can list directories by way
// of dos_names_of. init_memory comes late because it needs the drives, and the DTA last because it
// needs psp_.
Dos::Dos(mem::Arena& arena, DosConfig cfg)
    : arena_(arena), cfg_(std::move(cfg)), table_(arena), mcb_(arena), aliases_(arena) {
  cache_.set_alias_hints([this](uint8_t drive, const std::string& rel, const std::string& name) {
    return aliases_.lookup(drive, rel, name);
  });
  hooks_.abort_program = [this](uint8_t code) {
    record_termination(code, TERM_CRITICAL);
    // _exit runs no exit handlers and flushes no stdio buffers, so the result has to be recorded
    // before it.
    _exit(code);
  };
  // A program that joins an existing state skips this, so its own settings for drives, version,
  // date and printer do not replace the first program's.
  if (!table_.initialized()) init_state();
  // DOS's five standard handles: input, output, error, auxiliary and printer. The first three
  // stand on Linux descriptors 0 to 2, the last two on none.
  handles_[0] = {Handle::CONSOLE, Device::CON, 0, false, 0, OPEN_READ, 0, false, {}};
  handles_[1] = {Handle::CONSOLE, Device::CON, 1, false, 0, OPEN_WRITE, 0, false, {}};
  handles_[2] = {Handle::CONSOLE, Device::CON, 2, false, 0, OPEN_WRITE, 0, false, {}};
  handles_[3] = {Handle::NUL, Device::AUX, -1, false, 0, OPEN_READ_WRITE, 0, false, {}};
  handles_[4] = {Handle::PRINTER, Device::PRN, -1, false, 0, OPEN_WRITE, 0, false, {}};
  init_memory();
  dta_ = arena_.far(psp_, PSP_TAIL);
}

Dos::~Dos() {
  // own_fd marks the descriptors this object has to close; others are left open.
  for (Handle& h : handles_)
    if (h.own_fd && h.fd >= 0) ::close(h.fd);
  for (RootFd& r : roots_)
    if (r.fd >= 0) ::close(r.fd);
}

// When the drive text or the table is refused, this returns early with no drives, before the
// working directory, date or printer is set.
void Dos::init_state() {
  std::vector<DriveSpec> specs;
  if (!check_drive_text(cfg_.drives, specs, setup_error_)) specs.clear();
  aliases_.clear();
  if (!table_.init(specs, cfg_.dos_major, cfg_.dos_minor)) {
    setup_error_ = "the drive roots are too long";
    specs.clear();
    table_.init({}, cfg_.dos_major, cfg_.dos_minor);
  }
  if (!setup_error_.empty()) {
    // No drive at all, and marked unusable so no later program of the run
    // joins it as if it were good.
    for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) table_.drive(d).flags = 0;
    std::memset(table_.header().magic, 0, sizeof table_.header().magic);
    return;
  }
  // This may run table_.init again with one more drive, so what depends on the final table has to
  // follow it.
  place_working_directory(specs);
  set_equipment_word();
  uint8_t last = cfg_.last_drive ? cfg_.last_drive : uint8_t(mem::DOS_DRIVE_COUNT);
  // Raises the limit to cover the drives that exist: with E (5) asked for and G (index 6) present,
  // it becomes 7.
  for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d)
    if (table_.present(d) && d >= last) last = uint8_t(d + 1);
  table_.header().last_drive = last > mem::DOS_DRIVE_COUNT ? uint8_t(mem::DOS_DRIVE_COUNT) : last;
  // The run's first day: given, fixed for a headless run so it repeats, else today.
  unsigned y = 0, m = 0, d = 0;
  // A date in another form or outside 1980 to 2099 counts as not given.
  if (std::sscanf(cfg_.date.c_str(), "%u-%u-%u", &y, &m, &d) == 3 && y >= 1980 && y <= 2099 && m >= 1 && m <= 12 &&
      d >= 1 && d <= 31) {
    table_.set_base_date(uint16_t(y), uint8_t(m), uint8_t(d));
  } else if (arena_.has_header() && arena_.header().mode == uint8_t(mem::ArenaMode::HEADLESS)) {
    table_.set_base_date(1994, 1, 1);
  } else {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    table_.set_base_date(uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday));
  }
  if (cfg_.printer.empty()) table_.set_printer(PRN_NOT_READY, {});
  else if (cfg_.printer == "paperout") table_.set_printer(PRN_OUT_OF_PAPER, {});
  else table_.set_printer(PRN_FILE, cfg_.printer);
}

// The Linux working directory is the current drive and directory.
void Dos::place_working_directory(std::vector<DriveSpec>& specs) {
  char real[PATH_MAX];
  if (!cfg_.linux_cwd.empty() && ::realpath(cfg_.linux_cwd.c_str(), real)) cfg_.linux_cwd = real;
  uint8_t best = 0xFF;
  size_t best_len = 0;
  for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) {
    if (!serves_directory(d)) continue;
    std::string_view root = table_.root(d);
    std::string_view cwd = cfg_.linux_cwd;
    // The byte after the matched root must be a slash, so root /home/a covers /home/a/x but not
    // /home/ab.
    bool under = root == "/" ? !cwd.empty() && cwd[0] == '/'
                             : cwd.substr(0, root.size()) == root && (cwd.size() == root.size() || cwd[root.size()] == '/');
    // The longest root wins: with C at / and D at /home/a, the directory /home/a/x is X on D.
    // Between equal roots the lower letter stays.
    if (under && (best == 0xFF || root.size() > best_len)) {
      best = d;
      best_len = root.size();
    }
  }
  if (best == 0xFF) return;
  table_.header().current_drive = best;
  std::string rel = cfg_.linux_cwd.substr(best_len);
  while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  std::string names;
  // Also fails when a directory on the way cannot be listed; the spare drive below serves that
  // case too.
  if (dos_names_of(best, rel, names) && names.size() <= CWD_MAX) {
    table_.set_cwd(best, names);
    return;
  }
  // Too deep for a DOS current directory: the working directory gets a spare
  // drive of its own, so relative names still mean it and never the drive root.
  for (uint8_t d = mem::DOS_DRIVE_COUNT; d-- > 3;) {
    // The search runs from the last drive down to D (index 3), leaving A to C alone. The first
    // free drive is the one tried, as both outcomes return.
    if (table_.present(d)) continue;
    DriveSpec w;
    w.drive = d;
    w.root = cfg_.linux_cwd;
    specs.push_back(w);
    aliases_.clear();
    if (table_.init(specs, cfg_.dos_major, cfg_.dos_minor)) {
      table_.header().current_drive = d;
      return;
    }
    specs.pop_back();
    // The added root did not fit, so the table is rebuilt without it, or with no drives if that
    // fails as well.
    if (!table_.init(specs, cfg_.dos_major, cfg_.dos_minor)) table_.init({}, cfg_.dos_major, cfg_.dos_minor);
    return;
  }
}

// The first drive by letter that can name the path wins, not the longest root as in
// place_working_directory. With C at / and D at /home, an existing /home/x gives C:\HOME\X. A
// relative path gives an empty string.
std::string Dos::dos_path_of_linux(const std::string& linux_path) {
  if (linux_path.empty() || linux_path[0] != '/') return {};
  for (uint8_t d = 0; d < mem::DOS_DRIVE_COUNT; ++d) {
    if (!serves_directory(d)) continue;
    std::string_view root = table_.root(d);
    std::string_view p = linux_path;
    if (root != "/" && (p.substr(0, root.size()) != root || (p.size() > root.size() && p[root.size()] != '/')))
      continue;
    std::string rel(p.substr(root == "/" ? 1 : root.size()));
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    std::string names;
    if (dos_names_of(d, rel, names)) return std::string(1, char('A' + d)) + ":\\" + names;
    // A name not there (yet): its directory and its own name in DOS form.
    size_t slash = rel.rfind('/');
    FcbName f;
    std::string leaf;
    // The fixed form in f serves just as a test of the name; the leaf keeps its own case and
    // length. A missing /home/new.txt under root / becomes C:\HOME\new.txt.
    if (!linux_name_to_dos(rel.substr(slash == std::string::npos ? 0 : slash + 1), leaf) ||
        !parse_component(leaf, false, f))
      continue;
    if (slash == std::string::npos) names.clear();
    else if (!dos_names_of(d, rel.substr(0, slash), names)) continue;
    return std::string(1, char('A' + d)) + ":\\" + names + (names.empty() ? "" : "\\") + leaf;
  }
  return {};
}

void Dos::init_memory() {
  // The environment block: its strings, an empty one, a count word of 1 and
  // the program's own path. COMSPEC names the user's shell where a drive holds it.
  std::string block = cfg_.environment;
  std::string shell = cfg_.shell.empty() ? std::string() : dos_path_of_linux(cfg_.shell);
  // Applies when COMSPEC is the first string; replacing up to the first NUL keeps that string's
  // terminator.
  if (!shell.empty() && block.rfind("COMSPEC=", 0) == 0)
    block.replace(0, block.find('\0'), "COMSPEC=" + shell);
  block += '\0';
  block += '\x01';
  block += '\0';
  block += dos_path_of_linux(cfg_.program);
  block += '\0';
  // 7FF0h is 32752 bytes, exactly 2047 paragraphs, just below 32K.
  if (block.size() > 0x7FF0) block.resize(0x7FF0);
  uint16_t env_paras = uint16_t((block.size() + 15) / 16);
  uint16_t paras = cfg_.memory_paras;
  uint16_t least = uint16_t(env_paras + PSP_PARAS + 3);
  // The allocations below take .value without testing for an error, so the size must at least hold
  // the environment and the PSP.
  if (paras < least) paras = least;
  if (paras > mem::CONV_END_SEG - mem::CONV_FIRST_SEG) paras = uint16_t(mem::CONV_END_SEG - mem::CONV_FIRST_SEG);
  mcb_.init(mem::CONV_FIRST_SEG, paras);
  // The PSP's segment is not known yet, so the block gets a temporary owner of FFFFh; set_owner
  // puts in the real one below.
  env_seg_ = mcb_.allocate(env_paras, 0xFFFF).value;
  arena_.write(uint32_t(env_seg_) << 4, block.data(), block.size());
  uint16_t room = mcb_.largest_free().value;
  uint16_t image = cfg_.image_paras < PSP_PARAS ? PSP_PARAS : cfg_.image_paras;
  // A program image gets at least a PSP and at most the largest free block: 2000h wanted with
  // 1800h free gives 1800h.
  psp_ = mcb_.allocate(image < room ? image : room, 0xFFFF).value;
  mcb_.set_owner(env_seg_, psp_);
  mcb_.set_owner(psp_, psp_);
  char name[8] = {};
  std::string base = cfg_.program.substr(cfg_.program.rfind('/') + 1);
  // Stops at the dot and leaves the rest as NULs, so "edit.bin" is recorded as EDIT.
  for (size_t i = 0; i < 8 && i < base.size() && base[i] != '.'; ++i) name[i] = char(dos_upper(uint8_t(base[i])));
  mcb_.set_name(psp_, name);
  // The PSP: int 20h, the top of the block, the environment, the tail.
  uint32_t psp = uint32_t(psp_) << 4;
  arena_.wr8(psp, 0xCD);
  arena_.wr8(psp + 1, 0x20);
  // The first segment past the block: a PSP at 1000h with 800h paragraphs gives 1800h.
  arena_.wr16(psp + PSP_TOP, uint16_t(psp_ + mcb_.size_of(psp_)));
  arena_.wr16(psp + PSP_ENV, env_seg_);
  set_command_tail(cfg_.tail);
}

std::string Dos::argument_from_linux(const std::string& arg) {
  std::string out;
  // A name with a DOS form is returned as it is. Otherwise an existing file is named by its full
  // drive path, made of aliases where needed.
  if (linux_name_to_dos(arg, out)) return out;
  char* real = ::realpath(arg.c_str(), nullptr);
  if (real) out = dos_path_of_linux(real);
  std::free(real);
  // A name that is nowhere on the drives cannot be said in 437; "?" makes
  // it a name DOS refuses rather than some other file.
  if (out.empty())
    for (char c : arg) out += uint8_t(c) < 0x80 ? c : '?';
  return out;
}

void Dos::set_command_tail(std::string tail) {
  cfg_.tail = std::move(tail);
  uint32_t psp = uint32_t(psp_) << 4;
  // The PSP copy is cut to TAIL_MAX while cfg_.tail keeps the whole text. The closing carriage
  // return is not in the count byte.
  size_t n = cfg_.tail.size() > TAIL_MAX ? TAIL_MAX : cfg_.tail.size();
  arena_.wr8(psp + PSP_TAIL, uint8_t(n));
  arena_.write(psp + PSP_TAIL + 1, cfg_.tail.data(), n);
  arena_.wr8(psp + PSP_TAIL + 1 + uint32_t(n), '\r');
}

Result<uint16_t> Dos::allocate(uint16_t paras) {
  auto r = mcb_.allocate(paras, psp_);
  if (!r.ok()) fail(r.error);
  return r;
}

Status Dos::free_block(uint16_t seg) {
  Status s = mcb_.release(seg);
  if (!s.ok()) fail(s.error);
  return s;
}

Result<uint16_t> Dos::resize_block(uint16_t seg, uint16_t paras) {
  auto r = mcb_.resize(seg, paras);
  if (!r.ok()) fail(r.error);
  return r;
}

void Dos::print_string(std::string_view text) {
  size_t end = text.find('$');
  // Without a "$", end is npos and the whole text is written.
  std::string_view s = text.substr(0, end);
  write(1, s.data(), uint32_t(s.size()));
}

void Dos::put_char(uint8_t c) { write(1, &c, 1); }

std::pair<uint8_t, uint8_t> Dos::version() const { return {table_.header().dos_major, table_.header().dos_minor}; }

void Dos::set_version(uint8_t major, uint8_t minor) {
  table_.header().dos_major = major;
  table_.header().dos_minor = minor;
}

uint8_t Dos::break_flag() const { return table_.header().break_flag; }
void Dos::set_break_flag(uint8_t on) { table_.header().break_flag = on ? 1 : 0; }

void Dos::record_termination(uint8_t code, uint8_t type) {
  DosSystemHeader& h = table_.header();
  // The system header can outlive this process; the pid tells whose result it holds.
  h.child_pid = uint32_t(getpid());
  h.child_code = code;
  h.child_type = type;
}

// std::exit does not destroy the Dos that run_context() holds, since that context is never
// deleted, so the handles are closed here.
void Dos::terminate(uint8_t code) {
  record_termination(code, TERM_NORMAL);
  for (uint16_t i = 0; i < HANDLE_COUNT; ++i) close(i);
  std::fflush(nullptr);
  std::exit(code);
}

ChildReturn Dos::child_return() {
  ChildReturn r = last_child_;
  // Reading clears the result, as in DOS: a second call gets the default values.
  last_child_ = {};
  return r;
}

}  // namespace vxr::dos
