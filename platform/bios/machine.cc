/*
 * Runs the emulated machine: it sets up or joins a run in the shared arena, feeds scripted input,
 * and handles waiting, terminal loans, the console log and the end of a run. for_program either
 * joins the state it finds or builds one from the environment. In a headless run, poll and
 * idle_wait move the virtual clock and call pump, which applies the script events now due; in an
 * interactive run they sleep briefly on the input counter. The position in the script lives in the
 * shared state, while each process parses its own event list from the shared text.
 */
#include "platform/bios/machine.h"

#include <linux/futex.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/bios/snapshot.h"

namespace vxr::bios {

using namespace vxr::mem;

namespace {

// The arena is shared between processes, so these are process-shared futexes.
void futex_wait(uint32_t* word, uint32_t seen, long timeout_ns) {
  timespec ts{timeout_ns / 1000000000, timeout_ns % 1000000000};
  // The kernel sleeps only if the word still equals `seen`, so a change made between the caller's
  // load and this call ends the wait at once. The timeout is relative, and the result is ignored
  // because callers look at the word again.
  syscall(SYS_futex, word, FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void futex_wake(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, 0x7FFFFFFF, nullptr, nullptr, 0); }

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Ticks since local midnight, as the BIOS would hold them at start.
uint32_t local_ticks_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t t = ts.tv_sec;
  tm lt{};
  localtime_r(&t, &lt);
  // At 01:00:00 this is 3600000000 us, which makes 65543 ticks.
  uint64_t us = uint64_t(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
  // A full 24 hours comes to slightly more than 1573040 ticks, so the last moments before midnight
  // would pass the day's limit without the remainder.
  return uint32_t(ticks_in_us(us) % TICKS_PER_DAY);
}

constexpr uint16_t RING_FIRST = uint16_t(BDA_KEY_BUFFER - BDA);
constexpr uint16_t RING_LIMIT = uint16_t(BDA_KEY_BUFFER_END - BDA);
// One byte is held back for the NUL that start_run writes after the text.
constexpr uint32_t SCRIPT_CAPACITY = SCRIPT_TEXT_END - SCRIPT_TEXT - 1;
constexpr long WAIT_SLICE_NS = 20000000;     // interactive idle wait
constexpr long THROTTLE_NS = 1000000;        // interactive poll loops
constexpr uint32_t THROTTLE_EVERY = 256;
constexpr int LOAN_WAIT_SLICES = 150;        // of WAIT_SLICE_NS: three seconds

// Waits until *word holds `want`, a slice at a time, at most `slices` slices.
void wait_for_word(uint32_t* word, uint32_t want, int slices) {
  // A wake or a changed value also uses up a slice, so the total wait may be shorter than slices
  // times 20 ms. Running out is not reported; the caller simply goes on.
  for (int i = 0; i < slices; ++i) {
    uint32_t seen = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    if (seen == want) return;
    futex_wait(word, seen, WAIT_SLICE_NS);
  }
}

}  // namespace

Machine::Machine(Arena& arena)
    : arena_(arena),
      state_(reinterpret_cast<MachineState*>(arena.at(MACHINE_STATE))),
      screen_(*this),
      keyboard_(*this),
      mouse_(*this),
      clock_(*this),
      speaker_(*this) {}

std::unique_ptr<Machine> Machine::for_program(Arena& a, std::string* error) {
  error->clear();
  auto m = std::make_unique<Machine>(a);
  // A header alone is not enough: join also wants the machine's magic. An arena with a header but
  // no machine is kept, and a run is started in it.
  if (a.has_header() && m->join()) return m;
  // Started on its own: this program sets up a run of its own.
  RunOptions o = options_from_environment(error);
  if (error->empty() && !a.has_header() && a.create(o.interactive ? ArenaMode::INTERACTIVE : ArenaMode::HEADLESS) != 0)
    *error = "cannot create the machine's memory";
  if (error->empty()) m->start_run(o, error);
  if (!error->empty()) return nullptr;
  return m;
}

RunOptions Machine::options_from_environment(std::string* error) {
  RunOptions o;
  bool have_script = false;
  if (const char* k = std::getenv("VXR_KEYS")) {
    o.script = k;
    have_script = true;
  } else if (const char* f = std::getenv("VXR_KEYS_FILE")) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      *error = std::string("cannot read ") + f;
      return o;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    o.script = ss.str();
    have_script = true;
  }
  if (const char* r = std::getenv("VXR_ROWS")) o.rows = std::atoi(r);
  if (const char* v = std::getenv("VXR_MONO")) o.mono = std::strcmp(v, "1") == 0;
  if (const char* v = std::getenv("VXR_EGA")) {
    o.ega = std::strcmp(v, "0") != 0;
    o.ega_only = std::strcmp(v, "ega") == 0;
  }
  if (const char* v = std::getenv("VXR_MOUSE")) {
    if (!std::strcmp(v, "none") || !std::strcmp(v, "off")) o.mouse = MouseVector::NONE;
    else if (!std::strcmp(v, "iret")) o.mouse = MouseVector::IRET;
  }
  // Setting the variables is what counts, not their contents: an empty VXR_KEYS is still a script,
  // and VXR_HEADLESS=0 still asks for a headless run.
  bool asked_headless = have_script || std::getenv("VXR_HEADLESS");
  bool terminals = isatty(0) && isatty(1);
  o.interactive = !asked_headless && terminals;
  // The run goes headless without having been asked to; the reason is kept so that
  // script_exhausted can explain it.
  if (!asked_headless && !terminals) o.no_terminal = NoTerminal::NOT_A_TERMINAL;
  return o;
}

bool Machine::join() {
  state_ = reinterpret_cast<MachineState*>(arena_.at(MACHINE_STATE));
  // The magic is written last in start_run, so a state that is only partly set up is not joined.
  if (std::memcmp(state_->magic, MACHINE_MAGIC, sizeof MACHINE_MAGIC) != 0) return false;
  owner_ = state_->owner_pid == uint32_t(getpid());
  load_script();
  return true;
}

void Machine::load_script() {
  events_.clear();
  const ScriptState& s = state_->script;
  // A text that is not loaded, too long or unparsable leaves an empty event list, and the shared
  // indices are checked against its size before use.
  if (!s.loaded || s.length > SCRIPT_CAPACITY) return;
  std::string text(reinterpret_cast<const char*>(arena_.at(SCRIPT_TEXT)), s.length);
  std::string err;
  if (!parse_script(text, &events_, &err)) events_.clear();
}

bool Machine::start_run(const RunOptions& o, std::string* error) {
  state_ = reinterpret_cast<MachineState*>(arena_.at(MACHINE_STATE));
  std::vector<ScriptEvent> events;
  if (o.script.size() > SCRIPT_CAPACITY) {
    *error = "the key script is longer than " + std::to_string(SCRIPT_CAPACITY) + " bytes";
    return false;
  }
  // The script is parsed before the shared state is touched, so a bad script returns with that
  // state as it was.
  if (!parse_script(o.script, &events, error)) return false;

  MachineState& s = *state_;
  std::memset(&s, 0, sizeof s);
  s.owner_pid = uint32_t(getpid());
  if (!::getcwd(s.run_dir, sizeof s.run_dir)) s.run_dir[0] = 0;
  s.interactive = o.interactive ? 1 : 0;
  s.no_terminal = uint8_t(o.interactive ? NoTerminal::NONE : o.no_terminal);
  owner_ = true;

  // BIOS data area: the key ring empty, no shift flags.
  arena_.wr16(BDA_KEY_HEAD, RING_FIRST);
  arena_.wr16(BDA_KEY_TAIL, RING_FIRST);
  arena_.wr16(BDA_KEY_BUF_START, RING_FIRST);
  arena_.wr16(BDA_KEY_BUF_LIMIT, RING_LIMIT);
  arena_.wr8(BDA_SHIFT_STATE, 0);
  arena_.wr8(BDA_EGA_MISC, o.ega ? 0x60 : 0);

  s.video.ega = o.ega ? 1 : 0;
  s.video.mono = o.mono ? 1 : 0;
  s.video.ega_only = o.ega && o.ega_only ? 1 : 0;
  int rows = o.rows;
  winsize ws{};
  // The window decides only when no row count was given and the run is interactive.
  if (rows == 0 && o.interactive && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) rows = fitting_rows(ws.ws_row);
  // Any count other than 43, 50 or 60 becomes 25, including the 0 that atoi gives for text that is
  // no number.
  s.video.run_rows = uint8_t(rows == 43 || rows == 50 || rows == 60 ? rows : 25);
  screen_.set_mode(o.mono ? 7 : 3);

  s.clock.origin_ns = monotonic_ns();
  s.clock.start_ticks = o.interactive ? local_ticks_now() : o.start_ticks % TICKS_PER_DAY;
  clock_.peek_ticks();
  // The midnight flag is lowered after the first tick count is stored, so the program starts
  // without a rollover pending.
  arena_.wr8(BDA_MIDNIGHT, 0);

  // The int 33h vector: none, an IRET, or a "driver" (any other byte).
  uint32_t entry = linear(MOUSE_ENTRY_SEG, MOUSE_ENTRY_OFF);
  if (o.mouse == MouseVector::NONE) {
    arena_.wr32(ivt_slot(0x33), 0);
  } else {
    arena_.wr8(entry, o.mouse == MouseVector::IRET ? 0xCF : 0xCB);
    // An x86 vector holds the offset word first and the segment two bytes above it.
    arena_.wr16(ivt_slot(0x33), MOUSE_ENTRY_OFF);
    arena_.wr16(ivt_slot(0x33) + 2, MOUSE_ENTRY_SEG);
  }
  s.mouse.vector = uint8_t(o.mouse);
  s.mouse.present = o.mouse == MouseVector::DRIVER ? 1 : 0;
  mouse_.reset();

  s.speaker.port61 = 0x30;

  arena_.wr32(CONSOLE_LOG, 0);
  arena_.write(SCRIPT_TEXT, o.script.data(), o.script.size());
  arena_.wr8(SCRIPT_TEXT + uint32_t(o.script.size()), 0);
  s.script.loaded = 1;
  s.script.length = uint32_t(o.script.size());
  // The virtual clock starts at 0, so the first event falls due one step into the run.
  s.script.available_us = SCRIPT_STEP_US;
  events_ = std::move(events);

  // Written once everything else is in place, since join takes the magic as proof of a complete
  // state.
  std::memcpy(s.magic, MACHINE_MAGIC, sizeof s.magic);
  return true;
}

bool Machine::script_done() const {
  // A trailing wait still gives the program its idle time.
  const ScriptState& s = state_->script;
  return s.next >= events_.size() && !s.waiting_take && clock_.now_us() >= s.available_us;
}

void Machine::notify_input() {
  // The counter changes before the wake, so a process about to sleep on the old value returns at
  // once instead of losing the input.
  bump_shared(state_->keys.input_seq);
  if (!headless()) futex_wake(&state_->keys.input_seq);
}

void Machine::key_taken() {
  // Taking a key restarts the count towards the next throttling sleep in poll.
  polls_ = 0;
  ScriptState& s = state_->script;
  // Only the last key of a batch starts the next step: after an AHEAD event with three keys, the
  // first two takes change nothing here.
  if (headless() && s.waiting_take && keyboard_.empty()) {
    s.waiting_take = 0;
    s.available_us = clock_.now_us() + SCRIPT_STEP_US;
  }
}

// Applies every script event that is due now. Keys wait in the buffer until
// the program has read them; the next event comes a step after that.
void Machine::pump() {
  ScriptState& s = state_->script;
  uint64_t now = clock_.now_us();
  // Several events can run in one call: SHIFT and SNAP leave available_us alone, so the event
  // after them is due at the same time.
  while (s.next < events_.size()) {
    if (s.waiting_take) {
      // Also notices a ring that became empty without key_taken being called, and starts the step
      // from now.
      if (!keyboard_.empty()) return;
      s.waiting_take = 0;
      s.available_us = now + SCRIPT_STEP_US;
    }
    if (now < s.available_us) return;
    const ScriptEvent& e = events_[s.next++];
    switch (e.op) {
      case ScriptOp::KEY:
        keyboard_.push(KeyWord(e.value));
        s.waiting_take = 1;
        break;
      case ScriptOp::AHEAD:
        for (KeyWord k : e.keys) keyboard_.push(k);
        s.waiting_take = 1;
        break;
      case ScriptOp::MOVE:
        mouse_.move_to_cell(e.row, e.col);
        s.available_us = now + SCRIPT_STEP_US;
        break;
      case ScriptOp::DOWN:
      case ScriptOp::UP:
        mouse_.set_button(MouseButton(e.button), e.op == ScriptOp::DOWN);
        s.available_us = now + SCRIPT_STEP_US;
        break;
      case ScriptOp::SHIFT:
        keyboard_.set_shift_state(uint8_t(e.value));
        break;
      case ScriptOp::WAIT:
        // us_for_ticks rounds up so that the full number of ticks really passes: 18 ticks become
        // 988658 us.
        s.available_us = now + us_for_ticks(e.value);
        break;
      case ScriptOp::SNAP:
        if (int err = snapshot(e.name); err > 0)
          std::fprintf(stderr, "cannot write the snapshot %s: %s\n", e.name.c_str(), std::strerror(err));
        break;
      case ScriptOp::PICKDIR:
        // next has already moved past e, which leaves 0 free to mean that no directory is pending.
        s.pick_event = s.next;  // 1 + the index of e
        s.available_us = now + SCRIPT_STEP_US;
        break;
      case ScriptOp::HOSTCMD:
        s.host_command = e.value;
        s.available_us = now + SCRIPT_STEP_US;
        break;
      case ScriptOp::MEDIA:
        // The row field carries the drive number here, and the remainder keeps it inside the 26
        // slots.
        s.media_event[e.row % 26] = s.next;  // 1 + the index of e
        s.available_us = now + SCRIPT_STEP_US;
        break;
    }
  }
}

void Machine::poll() {
  if (!headless()) {
    // Every 256th poll sleeps for up to 1 ms, so a program that polls in a tight loop does not
    // hold the processor; new input ends the sleep early.
    if (++polls_ % THROTTLE_EVERY == 0)
      futex_wait(&state_->keys.input_seq, load_shared(state_->keys.input_seq), THROTTLE_NS);
    return;
  }
  clock_.advance_us(POLL_COST_US);
  pump();
  ScriptState& s = state_->script;
  if (script_done() && keyboard_.empty()) {
    uint64_t now = clock_.now_us();
    // The first poll that finds the script done and the ring empty only notes the time. The run
    // ends when a later one finds more than SCRIPT_IDLE_LIMIT_US gone since then, which leaves the
    // program time to finish its work.
    if (s.exhausted_us == 0) s.exhausted_us = now;
    else if (now - s.exhausted_us > SCRIPT_IDLE_LIMIT_US) script_exhausted();
  }
}

uint16_t Machine::take_host_command() {
  // Polling first lets a command that is due now be seen in this call; 0 means none is waiting.
  poll();
  ScriptState& s = state_->script;
  uint16_t v = uint16_t(s.host_command);
  s.host_command = 0;
  return v;
}

bool Machine::take_pick_directory(std::string* path) {
  if (!headless()) return false;
  ScriptState& s = state_->script;
  pump();
  // If the directory is the very next event but not yet due, the clock jumps to it, so the
  // question gets its answer without further polls. Keys still unread hold it back, as they would
  // in pump.
  if (s.pick_event == 0 && s.next < events_.size() && events_[s.next].op == ScriptOp::PICKDIR && !s.waiting_take) {
    clock_.advance_to_us(s.available_us);
    pump();
  }
  if (s.pick_event == 0 || s.pick_event > events_.size()) return false;
  *path = events_[s.pick_event - 1].name;
  s.pick_event = 0;
  return true;
}

bool Machine::request_media_change(uint8_t drive, const std::string& disk) {
  MediaRequest& r = state_->media;
  // An embedded NUL is refused because the taker reads the path only up to the first NUL.
  if (drive >= 26 || disk.size() > MEDIA_PATH_MAX || disk.find('\0') != std::string::npos) return false;
  std::memset(r.path, 0, sizeof r.path);
  std::memcpy(r.path, disk.data(), disk.size());
  r.drive = drive;
  // pending is raised after the path and drive are stored, so a taker that sees it reads a whole
  // request. There is one slot: a new request replaces one not yet taken.
  store_shared(r.pending, 1u);
  return true;
}

bool Machine::take_media_change(uint8_t drive, std::string* disk) {
  if (drive >= 26) return false;
  MediaRequest& r = state_->media;
  // A posted request comes before the script and works in interactive runs too; one for another
  // drive stays pending.
  if (load_shared(r.pending) && r.drive == drive) {
    *disk = std::string(r.path, strnlen(r.path, sizeof r.path));
    store_shared(r.pending, 0u);
    return true;
  }
  if (!headless()) return false;
  ScriptState& s = state_->script;
  uint32_t at = s.media_event[drive];
  if (at == 0 || at > events_.size()) return false;
  s.media_event[drive] = 0;
  *disk = events_[at - 1].name;
  // Programs of the run stand in other directories: a relative name means
  // the run's own.
  if (!disk->empty() && (*disk)[0] != '/' && state_->run_dir[0])
    *disk = std::string(state_->run_dir, strnlen(state_->run_dir, sizeof state_->run_dir)) + "/" + *disk;
  return true;
}

void Machine::idle_wait() {
  if (!headless()) {
    // Read before sleeping, so input that arrives in between changes the counter and the wait
    // returns at once. Keyboard::read calls this again until a key is there.
    uint32_t seen = load_shared(state_->keys.input_seq);
    futex_wait(&state_->keys.input_seq, seen, WAIT_SLICE_NS);
    return;
  }
  ScriptState& s = state_->script;
  // Whoever waits here is not reading the keys the script left: count them
  // as taken so the script goes on.
  if (s.waiting_take) {
    s.waiting_take = 0;
    s.available_us = clock_.now_us() + SCRIPT_STEP_US;
  }
  // This does not return, which keeps a read from waiting forever. After the last event one wait
  // still jumps over the time left, and the following one ends the run.
  if (script_done()) script_exhausted();
  clock_.advance_to_us(s.available_us);
  pump();
}

int fitting_rows(int terminal_lines) {
  // The largest fitting count wins: 60 lines give 50 rows, 45 give 43 and 42 give 25. A screen of
  // 60 rows has to be asked for.
  for (int rows : {50, 43})
    if (terminal_lines >= rows) return rows;
  return 25;
}

void Machine::borrow_terminal() {
  // The owner already holds the terminal and would otherwise wait for itself.
  if (headless() || owner_) return;
  store_shared(state_->loan.wanted, 1u);
  notify_input();  // the owner's front end looks between reads
  // Waits at most about three seconds for the owner to answer through terminal_lent, then carries
  // on either way.
  wait_for_word(&state_->loan.lent, 1, LOAN_WAIT_SLICES);
}

void Machine::give_back_terminal() {
  if (headless() || !load_shared(state_->loan.wanted)) return;
  store_shared(state_->loan.wanted, 0u);
  // A borrower waits until the owner has marked the loan as ended; the owner only withdraws the
  // wish.
  if (!owner_) wait_for_word(&state_->loan.lent, 0, LOAN_WAIT_SLICES);
}

bool Machine::terminal_wanted() const { return load_shared(state_->loan.wanted) != 0; }

void Machine::terminal_lent(bool lent) {
  store_shared(state_->loan.lent, lent ? 1u : 0u);
  futex_wake(&state_->loan.lent);
}

void Machine::console_write(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) screen_.teletype(p[i]);
  constexpr uint32_t CAPACITY = CONSOLE_LOG_END - CONSOLE_LOG - 4;
  // The log is a 4-byte length followed by the text. Capping the stored length keeps the writes
  // below within the area even if the count is too large.
  uint32_t have = std::min(arena_.rd32(CONSOLE_LOG), CAPACITY);
  if (n >= CAPACITY) {
    // Text that fills the log by itself replaces it, and only its last CAPACITY bytes are kept.
    arena_.write(CONSOLE_LOG + 4, p + n - CAPACITY, CAPACITY);
    have = CAPACITY;
  } else {
    if (have + n > CAPACITY) {
      // Keep the latest: the oldest bytes make room.
      uint32_t drop = have + uint32_t(n) - CAPACITY;
      std::memmove(arena_.at(CONSOLE_LOG + 4), arena_.at(CONSOLE_LOG + 4 + drop), have - drop);
      // With a capacity of 100, 90 bytes held and 20 new, 10 are dropped, 80 move down and the log
      // ends exactly full.
      have -= drop;
    }
    arena_.write(CONSOLE_LOG + 4 + have, p, n);
    have += uint32_t(n);
  }
  arena_.wr32(CONSOLE_LOG, have);
}

std::string Machine::console_log() const {
  uint32_t have = std::min(arena_.rd32(CONSOLE_LOG), CONSOLE_LOG_END - CONSOLE_LOG - 4);
  std::string text(have, '\0');
  arena_.read(CONSOLE_LOG + 4, text.data(), have);
  return text;
}

const char* no_terminal_text(NoTerminal why) {
  switch (why) {
    case NoTerminal::NO_CURSOR:
      return "this terminal cannot move the cursor; needs a full terminal or a key script (VXR_KEYS, vxr --keys)";
    case NoTerminal::CANNOT_START:
      return "the terminal could not be set up; needs a terminal or a key script (VXR_KEYS, vxr --keys)";
    default:
      return "needs a terminal, or a key script (VXR_KEYS, vxr --keys)";
  }
}

void Machine::lose_terminal(NoTerminal why) {
  if (!state_->interactive) return;
  // The clock goes virtual from now on, as in any headless run.
  store_shared(state_->clock.virtual_us, uint64_t(0));
  // The clock and the reason are set before the interactive flag falls, because that flag is what
  // switches the other methods to headless behaviour.
  state_->no_terminal = uint8_t(why);
  store_shared(state_->interactive, uint8_t(0));
}

void Machine::script_exhausted() {
  // The hooks run before anything is printed, on both ways out.
  for (auto& hook : exit_hooks_) hook();
  if (NoTerminal why = NoTerminal(state_->no_terminal); why != NoTerminal::NONE) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, no_terminal_text(why));
    std::fflush(nullptr);
    std::exit(EXIT_NO_TERMINAL);
  }
  // Any result but 0 means no file was written, whether no directory is set or the write failed,
  // so the screen goes to stderr instead.
  if (snapshot("exhausted") != 0) std::fputs(snapshot_text(screen_).c_str(), stderr);
  std::fputs("key script exhausted\n", stderr);
  std::fflush(nullptr);
  std::exit(EXIT_SCRIPT_EXHAUSTED);
}

int Machine::snapshot(const std::string& name) {
  const char* dir = std::getenv("VXR_SNAP_DIR");
  // Returns -1 when no directory is set, which pump passes over in silence; it reports only
  // positive results, as error numbers.
  if (!dir || !*dir) return -1;
  if (!valid_snapshot_name(name)) return EINVAL;
  if (!screen_.is_text() && graphics_snap_) return graphics_snap_(std::string(dir) + "/" + name);
  return write_snapshot_file(screen_, dir, name);
}

}  // namespace vxr::bios
