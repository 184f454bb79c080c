#include "host/host_run.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/configuration_record.h"
#include "platform/bios/cp437.h"
#include "platform/bios/machine.h"
#include "platform/bios/snapshot.h"
#include "platform/display/framebuffer.h"
#include "platform/display/video_bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/machine_link.h"
#include "platform/dos/run_context.h"
#include "platform/dos/tail.h"
#include "host/block_setup.h"
#include "host/chain.h"
#include "host/exec_log.h"
#include "host/menu_batch.h"
#include "host/host_strings.h"
#include "host/local_host.h"
#include "lib/history.h"
#include "platform/memory/arena.h"
#include "platform/terminal/front_end.h"

namespace vxr::host {

namespace {

constexpr char MODULE_TAIL[] = " 4096:0";  // the block at 1000:0000
constexpr uint16_t BLOCK_NOT_TAKEN = 0xFFFF;
constexpr size_t HISTORY_IMAGE_SIZE = 4094;

bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
std::string absolute(const std::string& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (!r) return p;
  std::string s = r;
  std::free(r);
  return s;
}
bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}
// Through a private temporary renamed over the target: a failed write loses
// nothing and a planted link is never followed.
bool write_file(const std::string& path, const std::string& data) { return bios::replace_file(path, data) == 0; }
// Every process below this one: orphans come back here (the run is their
// subreaper), so the parent links of /proc find them all.
std::vector<pid_t> descendants() {
  std::vector<std::pair<pid_t, pid_t>> links;  // pid, parent
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      char* end = nullptr;
      long pid = std::strtol(e->d_name, &end, 10);
      if (*end || pid <= 0) continue;
      std::string stat;
      if (!read_file("/proc/" + std::string(e->d_name) + "/stat", stat)) continue;
      size_t close = stat.rfind(')');  // the name may hold blanks and parentheses
      int ppid = 0;
      if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) != 1) continue;
      links.emplace_back(pid_t(pid), pid_t(ppid));
    }
    closedir(d);
  }
  std::vector<pid_t> out{::getpid()};
  for (size_t i = 0; i < out.size(); ++i)
    for (const auto& [pid, parent] : links)
      if (parent == out[i]) out.push_back(pid);
  out.erase(out.begin());
  return out;
}

// Code page 437 text to the terminal: line controls kept, other controls
// (the bell) dropped.
void print_console_log(const std::string& log) {
  std::string text;
  for (char c : log) {
    uint8_t b = uint8_t(c);
    if (b == '\r' || b == '\n' || b == '\t' || b == '\b') text += c;
    else if (b >= 0x20) bios::append_cp437(text, b);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// An argument with blanks goes into a tail in double quotes.
std::string tail_of(const std::vector<std::string>& args) {
  std::string t;
  for (const auto& a : args) t += " " + (a.find(' ') != std::string::npos ? "\"" + a + "\"" : a);
  return t;
}

}  // namespace

HostRun::HostRun(VxrOptions options, std::string self_dir)
    : o_(std::move(options)), self_dir_(std::move(self_dir)) {}
HostRun::~HostRun() { stop_watchdog(); }

int HostRun::fail(int status, std::string message) {
  if (report_.error.empty()) report_.error = std::move(message);
  return status;
}

std::string HostRun::dos_path(const std::string& path) {
  std::string p = !path.empty() && path[0] == '/' ? absolute(path) : path;
  // A Linux path keeps its own names (UTF-8, long) until DOS names them.
  if (!p.empty() && p[0] == '/') {
    std::string d = dos_->dos_path_of_linux(p);
    if (!d.empty()) return d;
  }
  auto t = dos_->truename(p);
  return t.ok() ? t.value : p;
}

int HostRun::run() {
  int status = set_up();
  if (status == 0) {
    start_watchdog();
    status = chain();
    stop_watchdog();
    if (timed_out_) {
      status = VXR_EXIT_TIME;
      report_.error = "no end after " + std::to_string(o_.time_limit_s) + " s: the run was stopped";
      if (!report_.hops.empty()) report_.hops.back().note = report_.error;
    }
  }
  finish(status);
  return report_.exit_status;
}

void HostRun::start_watchdog() {
  if (!o_.headless || o_.time_limit_s == 0) return;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  watchdog_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(watchdog_mutex_);
    if (watchdog_wake_.wait_for(lock, std::chrono::seconds(o_.time_limit_s), [this] { return run_over_; })) return;
    timed_out_ = true;
    // The screen as the stuck program left it, as an exhausted script leaves it.
    if (machine_->snapshot("timeout") != 0) std::fputs(bios::snapshot_text(machine_->screen()).c_str(), stderr);
    for (pid_t p : descendants()) ::kill(p, SIGKILL);
  });
}

void HostRun::stop_watchdog() {
  if (!watchdog_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(watchdog_mutex_);
    run_over_ = true;
  }
  watchdog_wake_.notify_one();
  watchdog_.join();
}

int HostRun::set_up() {
  // Without a terminal on both ends there is no one to type: a headless run,
  // whose first wait for a key ends it with a one-line message unless the
  // run was asked to be headless.
  bios::NoTerminal no_terminal = bios::NoTerminal::NONE;
  if (!isatty(0) || !isatty(1)) {
    if (!o_.headless) no_terminal = bios::NoTerminal::NOT_A_TERMINAL;
    o_.headless = true;
  }
  arena_ = &dos::run_context().arena();
  if (int e = arena_->create(o_.headless ? mem::ArenaMode::HEADLESS : mem::ArenaMode::INTERACTIVE))
    return fail(VXR_EXIT_SETUP, std::string("cannot make the arena: ") + std::strerror(e));
  if (o_.snap_dir) {
    if (!is_dir(*o_.snap_dir)) return fail(VXR_EXIT_SETUP, "no snapshot directory " + *o_.snap_dir);
    ::setenv("VXR_SNAP_DIR", o_.snap_dir->c_str(), 1);
  }

  // The adapters the programs of the run find; the machine starts in the
  // profile's text mode. Without the option: VXR_ADAPTER, as the display
  // layer reads it.
  const display::AdapterProfile* adapter =
      o_.adapter ? display::find_adapter_profile(*o_.adapter) : &display::machine_adapter_profile();
  if (!adapter)
    return fail(VXR_EXIT_USAGE, "unknown adapter '" + *o_.adapter + "'; adapters: " + display::adapter_profile_names());
  ::setenv("VXR_ADAPTER", adapter->name, 1);
  // One graphics screen for the run: a picture a child draws is the one the
  // front end shows and the snapshots hold. Made before anything here looks
  // at the display, so this process maps the shared one too.
  int display_fd = display::display_create_shared();
  if (display_fd < 0) return fail(VXR_EXIT_SETUP, std::string("cannot make the display: ") + std::strerror(errno));
  ::setenv("VXR_DISPLAY_FD", std::to_string(display_fd).c_str(), 1);

  bios::RunOptions ro;
  ro.interactive = !o_.headless;
  ro.rows = o_.rows;
  ro.mono = o_.mono || adapter->text_mode == 7;
  ro.ega = adapter->ega_info;
  ro.ega_only = adapter->ega_info && !adapter->has_dcc;
  ro.mouse = o_.no_mouse ? bios::MouseVector::NONE : bios::MouseVector::DRIVER;
  ro.no_terminal = no_terminal;
  if (o_.keys_text) ro.script = *o_.keys_text;
  if (o_.keys_file && !read_file(*o_.keys_file, ro.script))
    return fail(VXR_EXIT_SETUP, "cannot read the key script " + *o_.keys_file);
  machine_ = std::make_unique<bios::Machine>(*arena_);
  std::string err;
  if (!machine_->start_run(ro, &err)) return fail(VXR_EXIT_USAGE, "bad key script: " + err);
  // The host owns the terminal for the whole run; its modules only write the
  // arena. A terminal it cannot serve leaves the run headless, as above.
  if (!o_.headless) front_end_ = terminal::start_front_end(*machine_, dos::run_context().display());

  dos::DosConfig cfg = dos::DosConfig::from_environment();
  if (!o_.drives.empty()) {
    cfg.drives.clear();
    for (const auto& d : o_.drives) cfg.drives += (cfg.drives.empty() ? "" : ",") + d;
  }
  if (o_.prn) cfg.printer = *o_.prn;
  cfg.tail.clear();
  dos_ = std::make_unique<dos::Dos>(*arena_, cfg);
  if (!dos_->setup_error().empty()) return fail(VXR_EXIT_SETUP, "bad drive list: " + dos_->setup_error());
  dos::connect_machine(*dos_, *machine_);
  host_ = std::make_unique<LocalHost>(*machine_, dos_.get());
  HostState& hs = host_->state();
  hs.reset();

  if (int rc = resolve_program()) return rc;

  if (o_.work_dir && *o_.work_dir == "none") {
    hs.set_work_directory(std::nullopt);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string wd = o_.work_dir ? *o_.work_dir : std::string(tmp && *tmp ? tmp : "/tmp");
    if (wd[0] == '/' && !is_dir(wd)) return fail(VXR_EXIT_SETUP, "no work directory " + wd);
    hs.set_work_directory(dos_path(wd));
  }
  auto cwd = dos_->getcwd(0);
  hs.set_current_directory(std::string(1, char('A' + dos_->current_drive())) + ":\\" +
                           (cwd.ok() ? cwd.value : ""));
  if (o_.edit_text) hs.set_edit_text(*o_.edit_text);
  if (o_.prn) hs.set_printer(*o_.prn);

  if (int rc = load_configuration()) return rc;
  if (int rc = add_tags()) return rc;
  load_history();
  return 0;
}

// The first program: a convenience word, a path, or a name in the program directory.
int HostRun::resolve_program() {
  prog_dir_linux_ = absolute(o_.prog_dir ? *o_.prog_dir : self_dir_);
  if (!is_dir(prog_dir_linux_)) return fail(VXR_EXIT_SETUP, "no program directory " + prog_dir_linux_);
  prog_dir_dos_ = dos_path(prog_dir_linux_);

  lib::ModuleTables tables;
  if (o_.t1) set_table_text(tables.table1, *o_.t1);
  if (o_.t2) set_table_text(tables.table2, *o_.t2);
  if (o_.t3) tables.table3 = *o_.t3;

  std::string name = o_.program;
  std::vector<std::string> args = o_.args;
  if (const ConvenienceWord* w = find_convenience_word(name)) {
    if (!is_file(prog_dir_linux_ + "/" + w->module)) {
      std::string have;
      for (const auto& c : convenience_words())
        if (is_file(prog_dir_linux_ + "/" + c.module)) have += std::string(have.empty() ? "" : ", ") + c.word;
      return fail(VXR_EXIT_USAGE,
                  "'" + name + "' needs " + w->module +
                      ", which is not built; words that work: " + (have.empty() ? "none" : have));
    }
    if (w->takes_file) {
      if (args.size() != 1) return fail(VXR_EXIT_USAGE, "usage: vxr " + name + " FILE");
      set_table_text(tables.table1, dos_path(args[0]));
    } else if (!args.empty()) {
      return fail(VXR_EXIT_USAGE, "'" + name + "' takes no arguments");
    }
    if (w->request && !o_.t3) tables.table3[15] = w->request;
    name = w->module;
    args.clear();
  }

  if (name.find('/') != std::string::npos) {
    if (!is_file(name)) return fail(VXR_EXIT_NOT_FOUND, "no program " + name);
    first_program_ = dos_path(name);
  } else if (name.find('\\') != std::string::npos || name.find(':') != std::string::npos) {
    first_program_ = name;
  } else {
    if (!is_file(prog_dir_linux_ + "/" + name)) {
      if (name.find('.') == std::string::npos) {
        std::string have;
        for (const auto& c : convenience_words())
          if (is_file(prog_dir_linux_ + "/" + c.module))
            have += std::string(have.empty() ? "" : ", ") + c.word;
        return fail(VXR_EXIT_USAGE,
                    "unknown word '" + name + "'; words that work: " + (have.empty() ? "none" : have));
      }
      return fail(VXR_EXIT_NOT_FOUND, "no program " + name + " in " + prog_dir_linux_);
    }
    first_program_ = prog_dir_dos_ + (prog_dir_dos_.ends_with('\\') ? "" : "\\") + name;
  }
  // vxr_cfg is both: with arguments it runs on its own.
  first_is_module_ = is_host_module(name) && args.empty();
  if (is_host_module(name) && !args.empty() && program_key(name).rfind("vxr_cfg", 0) != 0)
    return fail(VXR_EXIT_USAGE, name + " is a host module and takes no arguments");
  // The arguments come from a Linux command line: DOS programs get them in 437.
  for (std::string& a : args) a = dos_->argument_from_linux(a);
  first_tail_ = first_is_module_ ? std::string(MODULE_TAIL) : tail_of(args);
  if (first_tail_.size() > dos::TAIL_MAX)
    return fail(VXR_EXIT_USAGE, "the command tail is longer than 126 bytes");

  lib::ConfigurationRecord none;
  place_interface_block(*arena_, tables, none);  // the record follows in load_configuration
  return 0;
}

// VEXRUM.CFG from --cfg or the program directory, else the factory record.
// The program directory always names where the programs are; the factory
// record's second directory follows it.
int HostRun::load_configuration() {
  lib::ConfigurationRecord r = lib::factory_configuration_record();
  std::string path = o_.cfg ? *o_.cfg : prog_dir_linux_ + "/VEXRUM.CFG";
  std::string bytes;
  if (read_file(path, bytes)) {
    if (bytes.size() < lib::CONFIG_RECORD_SIZE)
      return fail(VXR_EXIT_SETUP, path + " is shorter than 271 bytes");
    std::memcpy(r.bytes.data(), bytes.data(), lib::CONFIG_RECORD_SIZE);
    if (!r.versions_valid()) return fail(VXR_EXIT_SETUP, path + " has wrong version marks");
  } else if (o_.cfg) {
    return fail(VXR_EXIT_SETUP, "cannot read " + path);
  } else {
    r.set_text(lib::CFG_WORK_DIR, lib::CFG_WORK_DIR_SIZE, prog_dir_dos_);
  }
  if (!r.set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, prog_dir_dos_))
    return fail(VXR_EXIT_SETUP, "the program directory " + prog_dir_dos_ + " is longer than 50 characters");
  arena_->write(mem::linear(mem::IFACE_SEG, mem::IFACE_CONFIG_OFF), r.bytes.data(), r.bytes.size());
  return 0;
}

void HostRun::load_history() {
  history_path_ = o_.hst ? *o_.hst : "";
  std::string image;
  if (!history_path_.empty()) read_file(history_path_, image);
  image.resize(HISTORY_IMAGE_SIZE, '\0');
  history_image_ = image;
  // A damaged file loads bounded, as the library's own load does.
  std::vector<uint8_t> area(lib::HISTORY_AREA_SIZE, 0);
  std::copy(image.begin(), image.end(), area.begin());
  lib::History(area).sanitize_loaded();
  arena_->write(mem::linear(mem::HISTORY_SEG, 0), area.data(), area.size());
}

// Written back only to the file named by --hst, and only when it changed.
// False when it could not be written.
bool HostRun::save_history() {
  if (history_path_.empty() || !arena_) return true;
  std::string image(HISTORY_IMAGE_SIZE, '\0');
  arena_->read(mem::linear(mem::HISTORY_SEG, 0), image.data(), image.size());
  if (image == history_image_ || write_file(history_path_, image)) return true;
  std::fprintf(stderr, "vxr: cannot write %s\n", history_path_.c_str());
  return false;
}

// Each tagged file as the host's list holds it: full path, name, date, size.
int HostRun::add_tags() {
  for (const auto& t : o_.tags) {
    std::string p = dos_path(t);
    auto attr = dos_->get_attributes(p);
    if (!attr.ok()) return fail(VXR_EXIT_SETUP, "cannot tag " + t);
    TagFile f;
    f.full_path = p;
    f.attribute = uint8_t(attr.value);
    size_t cut = p.find_last_of("\\:");
    std::string leaf = cut == std::string::npos ? p : p.substr(cut + 1);
    size_t dot = leaf.find('.');
    f.name = leaf.substr(0, dot);
    f.ext = dot == std::string::npos ? "" : leaf.substr(dot + 1);
    auto h = dos_->open(p, 0);
    if (h.ok()) {
      auto ft = dos_->get_file_time(h.value);
      if (ft.ok()) {
        f.date = ft.value.date;
        f.time = ft.value.time;
      }
      auto end = dos_->seek(h.value, 0, 2);
      if (end.ok()) f.size = end.value;
      dos_->close(h.value);
    }
    if (!host_->state().add_tag(make_tag_record(f)))
      return fail(VXR_EXIT_SETUP, "too many tagged files: the host's list holds " + std::to_string(TAG_CAPACITY));
  }
  return 0;
}

// The menu editor's batch file, from the work directory the modules use.
std::string HostRun::menu_batch_text() {
  std::string dir = host_->state().work_directory().value_or("");
  lib::ConfigurationRecord cfg = read_block_config(*arena_);
  if (dir.empty()) dir = cfg.work_directory();
  if (dir.empty()) dir = cfg.program_directory();
  std::string path = dir + (dir.ends_with('\\') ? "" : "\\") + "VXR_MENU.BAT";
  auto h = dos_->open(path, 0);
  if (!h.ok()) return path + " cannot be read";
  std::string text(4096, '\0');
  auto n = dos_->read(h.value, text.data(), uint32_t(text.size()));
  dos_->close(h.value);
  text.resize(n.ok() ? n.value : 0);
  return path + "\n" + text;
}

std::string HostRun::find_batch_program(const std::string& name) {
  auto exists = [&](const std::string& p) {
    auto a = dos_->get_attributes(p);
    return a.ok() && !(a.value & 0x10);
  };
  size_t cut = name.find_last_of("\\:");
  bool has_ext = name.find('.', cut == std::string::npos ? 0 : cut + 1) != std::string::npos;
  bool has_dir = cut != std::string::npos;
  std::vector<std::string> dirs = {""};
  if (!has_dir) dirs.push_back(prog_dir_dos_ + (prog_dir_dos_.ends_with('\\') ? "" : "\\"));
  for (const std::string& d : dirs) {
    if (has_ext) {
      if (exists(d + name)) return d + name;
      continue;
    }
    for (const char* ext : {".COM", ".EXE", ""})
      if (exists(d + name + ext)) return d + name + ext;
  }
  return {};
}

std::string HostRun::run_menu_batch(const std::string& path) {
  auto h = dos_->open(path, 0);
  if (!h.ok()) return "batch: " + path + " cannot be read";
  std::string text(0x10000, '\0');
  auto n = dos_->read(h.value, text.data(), uint32_t(text.size()));
  dos_->close(h.value);
  text.resize(n.ok() ? n.value : 0);
  auto say = [&](std::string_view s) { dos_->write(1, s.data(), uint32_t(s.size())); };
  uint8_t drive = dos_->current_drive();
  auto cwd = dos_->getcwd(0);
  std::string log = "batch:";
  for (const BatchStep& s : parse_menu_batch(text)) {
    switch (s.kind) {
      case BatchStep::ECHO_OFF:
        break;
      case BatchStep::DRIVE: {
        uint8_t d = uint8_t(s.argument[0] - 'A');
        dos_->select_drive(d);
        if (dos_->current_drive() != d) say("Invalid drive specification\r\n");
        log += " " + s.argument + ":";
        break;
      }
      case BatchStep::CHDIR:
        if (!dos_->chdir(s.argument).ok()) say("Invalid directory\r\n");
        log += " CD " + s.argument;
        break;
      case BatchStep::RUN: {
        std::string program = find_batch_program(s.argument);
        if (program.empty() || s.tail.size() > dos::TAIL_MAX) {
          say("Bad command or file name\r\n");
          log += " [" + s.argument + " not found]";
          break;
        }
        dos::Status st = dos_->exec(program, s.tail);
        machine_->give_back_terminal();
        if (!st.ok()) {
          say("Bad command or file name\r\n");
          log += " [" + program + " DOS error " + std::to_string(st.error) + "]";
          break;
        }
        dos::ChildReturn cr = dos_->child_return();
        log += " " + program + s.tail + " (exit " + std::to_string(cr.code) + ")";
        break;
      }
      case BatchStep::UNKNOWN:
        say("Bad command or file name\r\n");
        log += " [" + s.line + "]";
        break;
    }
  }
  // The host goes on where it was.
  dos_->select_drive(drive);
  if (cwd.ok()) dos_->chdir(std::string(1, char('A' + drive)) + ":\\" + cwd.value);
  return log;
}

int HostRun::run_hop(const std::string& program, const std::string& tail, bool module) {
  host_->start_hop();
  // A word no module returns: still there after the module ended, it never
  // detached, so it never ran (too little memory to start, say).
  if (module) write_block_result(*arena_, BLOCK_NOT_TAKEN);
  dos::Status st = dos_->exec(program, tail);
  if (!st.ok())
    return -fail(VXR_EXIT_NOT_FOUND, "cannot start " + program + ": DOS error " + std::to_string(st.error));
  machine_->give_back_terminal();  // a program that ended while it had it borrowed
  dos::ChildReturn cr = dos_->child_return();
  if (cr.type != dos::TERM_NORMAL) return -fail(VXR_EXIT_CRASH, program + " was ended abnormally");
  return cr.code;
}

int HostRun::chain() {
  std::string program = first_program_, tail = first_tail_;
  bool module = first_is_module_;
  for (unsigned hop = 0; hop < o_.max_hops; ++hop) {
    size_t cut = program.find_last_of("\\:");
    HopRecord rec{cut == std::string::npos ? program : program.substr(cut + 1),
                  program,
                  tail,
                  module,
                  0,
                  std::nullopt,
                  ""};
    int code = run_hop(program, tail, module);
    if (code < 0) {
      rec.exit_code = -1;
      rec.note = report_.error;
      report_.hops.push_back(rec);
      return -code;
    }
    rec.exit_code = code;
    NextStep next;
    if (module && code == 0) {
      uint16_t result = read_block_result(*arena_);
      if (result == BLOCK_NOT_TAKEN) {
        rec.note = "ended without taking the interface block: it did not run";
        report_.hops.push_back(rec);
        return fail(VXR_EXIT_NOT_RUN, program + " " + rec.note);
      }
      rec.result = result;
      next = next_after_result(program, result, read_block_tables(*arena_));
      rec.note = next.note;
      if (result == lib::RESULT_MENU_BATCH) {
        std::string path(table_text(read_block_tables(*arena_).table2));
        rec.note += ": " + menu_batch_text();
        if (!path.empty()) rec.note += "\n" + run_menu_batch(path);
      }
    }
    report_.hops.push_back(rec);
    if (code != 0) return code;
    switch (next.action) {
      case NextAction::END:
        return 0;
      case NextAction::RUN_MODULE:
        module = true;
        tail = MODULE_TAIL;
        break;
      case NextAction::RUN_PROGRAM:
        module = false;
        tail = next.tail;
        break;
    }
    // Table 2 names a bare file of the program directory.
    program = next.program.find_first_of("\\:") == std::string::npos
                  ? prog_dir_dos_ + (prog_dir_dos_.ends_with('\\') ? "" : "\\") + next.program
                  : next.program;
    if (tail.size() > dos::TAIL_MAX)
      return fail(VXR_EXIT_USAGE, "the command tail of " + program + " is too long");
  }
  return fail(VXR_EXIT_HOPS, "the chain went on past " + std::to_string(o_.max_hops) + " hops");
}

void HostRun::finish(int status) {
  // The terminal as it was, before anything is printed; then what the
  // programs wrote to DOS standard output, which a program run on its own
  // leaves on the terminal too.
  bool had_terminal = front_end_ != nullptr;
  front_end_.reset();
  if (had_terminal && machine_) print_console_log(machine_->console_log());
  report_.exit_status = status;
  if (arena_ && machine_ && host_) {
    report_.tables = read_block_tables(*arena_);
    report_.config = read_block_config(*arena_);
    HostState& hs = host_->state();
    // The logs hold so many entries; the report says how many more there were.
    report_.files_changed = hs.changed_files();
    report_.files_changed_cut = uint32_t(hs.changed_total() - report_.files_changed.size());
    for (size_t i = 0; i < hs.tag_count(); ++i)
      if (hs.untagged(i)) report_.untagged.push_back(parse_tag_record(hs.tag(i)).full_path);
    report_.beeps = machine_->speaker().beeps();
    for (const ExecEntry& e : read_exec_log(*arena_))
      report_.execs.push_back({e.program, e.tail, e.code == 0xFFFF ? -1 : int(e.code & 0xFF)});
    report_.execs_cut = uint32_t(exec_log_total(*arena_) - report_.execs.size());
    const bios::TextScreen& s = machine_->screen();
    ScreenCapture cap;
    cap.rows = s.rows();
    cap.cols = s.columns();
    bios::CursorState c = s.cursor();
    cap.cursor_row = c.row + 1;
    cap.cursor_col = c.col + 1;
    static const char HEX[] = "0123456789ABCDEF";
    for (int r = 0; r < s.rows(); ++r) {
      std::string text, attrs;
      for (int col = 0; col < s.columns(); ++col) {
        bios::append_cp437(text, s.char_at(r, col));
        uint8_t a = s.attr_at(r, col);
        attrs += HEX[a >> 4];
        attrs += HEX[a & 15];
      }
      cap.text.push_back(text);
      cap.attributes.push_back(attrs);
    }
    report_.screen = cap;
    if (o_.screen_out && !write_file(*o_.screen_out, bios::snapshot_text(s))) {
      std::fprintf(stderr, "vxr: cannot write %s\n", o_.screen_out->c_str());
      if (report_.exit_status == 0) report_.exit_status = VXR_EXIT_OUTPUT;
    }
    if (!save_history() && report_.exit_status == 0) report_.exit_status = VXR_EXIT_OUTPUT;
  }
  if (o_.report && !write_file(*o_.report, report_json(report_))) {
    std::fprintf(stderr, "vxr: cannot write %s\n", o_.report->c_str());
    if (report_.exit_status == 0) report_.exit_status = VXR_EXIT_OUTPUT;
  }
  if (!report_.error.empty()) std::fprintf(stderr, "vxr: %s\n", report_.error.c_str());
}

}  // namespace vxr::host
