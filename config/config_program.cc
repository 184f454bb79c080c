/*
 * Edits the configuration record through dialogs, either stand-alone or as a module inside a host.
 * cfg_main picks the mode from the form of the arguments, working is loaded from the file, the
 * factory settings or the host, and run_screens opens the screen and enters main_menu. The pages
 * change working, and apply_record carries it to the screen library before each turn of the menu.
 * The changed flag decides whether quitting asks first and which mark a save hands to the host.
 */
#include "config/config_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "config/config_file.h"
#include "host/module_main.h"
#include "lib/module_link.h"
#include "platform/bios/keys.h"
#include "platform/dos/run_context.h"
#include "platform/terminal/front_end.h"

extern const unsigned char vxr_dialogs_cfgmenus[];
extern const std::size_t vxr_dialogs_cfgmenus_size;

namespace vxr::config {

namespace {

constexpr const char* USAGE_LINES = "Error in command line.\nProper syntax is:\n"
                                    "    VXR_CFG  {/U<directory containing config file>}\n";
// With 47 characters in 48 columns the cursor still has a cell after a full text, so edit_field
// never has to scroll here.
constexpr size_t SAVE_PATH_ROOM = 47, SAVE_PATH_COLUMNS = 48;
// Compared with what run_dialog returns, which is the value of the chosen item and not a
// keystroke.
constexpr uint16_t KEY_CHANGE_PATH = 0x1001;

// The main menu's key words.
enum MainKey : uint16_t { MAIN_ITEMS = 1, MAIN_COLOURS = 2, MAIN_READ = 3, MAIN_RESTORE = 5, MAIN_SAVE = 6, MAIN_QUIT = 7 };

// Takes one word apart. Letters can share a switch character: /IUC:\CFG sets i, then U takes the
// rest, C:\CFG, as its directory. A word from the variable never fails: one without a switch
// character is passed over, and so are letters other than U and H, while H swallows the rest of
// its word without effect.
bool option_word(const std::string& w, CfgOptions* o, bool from_variable) {
  if (w.empty() || (w[0] != '-' && w[0] != '/')) return from_variable;
  for (size_t i = 1; i < w.size(); ++i) {
    char c = char(ScreenLibrary::to_upper(uint8_t(w[i])));
    if (c == 'U' || c == 'H') {
      std::string rest = w.substr(i + 1);
      if (!rest.empty()) {
        if (c == 'U') {
          o->config_dir = rest;
          o->u = true;
        } else if (!from_variable) {
          o->h_dir = rest;
          o->h = true;
        }
      }
      return true;  // the rest of the argument was the directory
    }
    if (from_variable) continue;  // the variable gives /U only
    if (c == 'I') o->i = true;
    else return false;
  }
  return true;
}

// The text of an upper-cased directory field, cut to the field.
bool fits(std::string_view dir, size_t field) { return dir.size() < field; }

}  // namespace

bool parse_cfg_options(const std::string& vexrum, const std::vector<std::string>& args, CfgOptions* out) {
  std::istringstream words(vexrum);
  // The variable goes first, so a /U argument replaces its directory.
  for (std::string w; words >> w;) option_word(w, out, true);
  for (const std::string& a : args)
    if (!option_word(a, out, false)) return false;
  // A directory that does not fit its record field is refused whole.
  if (out->h && (!fits(out->h_dir, lib::CFG_PROGRAM_DIR_SIZE) || !fits(out->h_dir, lib::CFG_WORK_DIR_SIZE))) return false;
  if (out->u && !fits(out->config_dir, lib::CFG_WORK_DIR_SIZE)) return false;
  return true;
}

// Accepts "12:34" and "12:" but not ":34" or "1:2:3", since only the first colon is exempt from
// the digit test.
bool is_module_argument(const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  const std::string& a = args[0];
  size_t colon = a.find(':');
  if (colon == 0 || colon == std::string::npos) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (i != colon && (a[i] < '0' || a[i] > '9')) return false;
  return true;
}

ConfigProgram::ConfigProgram(ScreenLibrary& s, dos::Dos& d)
    : screen(s), engine(s), dos(d), dialogs(vxr_dialogs_cfgmenus, vxr_dialogs_cfgmenus + vxr_dialogs_cfgmenus_size),
      factory(lib::factory_configuration_record()) {}

// The first 64 bytes of the record are the colour table; main_menu copies them the other way after
// the colour page. A zero at 105h turns the snow check on.
void ConfigProgram::apply_record() {
  std::copy_n(working.bytes.begin(), 64, screen.colour_table().begin());
  screen.set_colour_set_wanted(working.byte(lib::CFG_MONITOR_TYPE) ? COLOUR_SET_COLOUR : COLOUR_SET_MONO);
  screen.set_snow_check(working.byte(0x105) == 0);
  screen.set_mouse_ratio(working.byte(0x101), working.byte(0x102));
  if (module_mode) {
    screen.use_colour(1);
    screen.clear_screen();
  }
}

// Esc also gives 0, so a caller cannot tell a missing dialog from a cancelled one.
uint16_t ConfigProgram::show(std::string_view name) {
  std::optional<uint16_t> r = engine.show_dialog(dialogs, name);
  return r.value_or(0);
}

void ConfigProgram::message(std::string_view name) {
  screen.beep();
  show(name);
}

// After a failure working still holds the settings being edited, because read_config_file fills it
// only on success. A short file gets the same message as a wrong version.
bool ConfigProgram::read_settings() {
  int rc = read_config_file(dos, config_file_path(config_dir), &working);
  if (rc == READ_NO_FILE) message("OPENERR");
  else if (rc != READ_OK) message("BADVER1");
  return rc == READ_OK;
}

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = char(ScreenLibrary::to_upper(uint8_t(c)));
  return s;
}

// Does nothing without a link, as when stand-alone. The mark is part of the record, so it has to
// be set before the record is put.
void hand_back(ConfigProgram& p, bool mark) {
  if (!p.link) return;
  p.working.set_byte(lib::CFG_CHANGED_MARK, mark ? 0xFF : 0);
  p.link->put_configuration_record(p.working.bytes);
}

// The save dialog; true when the file was written (the program then ends).
bool save(ConfigProgram& p) {
  std::string path = p.config_dir;
  if (path.empty()) {
    auto cwd = p.dos.getcwd(0);
    path = std::string(1, char('A' + p.dos.current_drive())) + ":\\" + (cwd.ok() ? cwd.value : "");
  }
  for (;;) {
    std::optional<lib::WindowRecord> d = find_dialog(p.dialogs, "SAVE");
    if (!d) return false;
    p.engine.draw_dialog(*d);
    lib::WindowItem field = d->item(2);
    p.screen.use_colour(0);
    p.screen.goto_row_col(d->top() + field.row, d->left() + field.column);
    p.screen.write_padded(path.substr(0, SAVE_PATH_COLUMNS), int(SAVE_PATH_COLUMNS));
    uint16_t k = p.engine.run_dialog(*d);
    if (k == KEY_CHANGE_PATH) {
      p.screen.goto_row_col(d->top() + field.row, d->left() + field.column);
      std::string edited = path;
      // The editor works on a copy, so Esc, which gives 1, leaves path as it was.
      if (p.engine.edit_field(edited, SAVE_PATH_ROOM, int(SAVE_PATH_COLUMNS), 0) == 0) path = upper(edited);
      p.screen.hide_cursor();
      continue;
    }
    if (k != DLG_KEY_YES) return false;
    int rc = write_config_file(p.dos, path, p.working);
    if (rc == WRITE_NO_FILE) p.message("OPENERR");
    if (rc == WRITE_FAILED) p.message("WRITERR1");
    // A failed write goes back to the main menu with the edits still in working.
    if (rc != WRITE_OK) return false;
    if (p.module_mode) hand_back(p, p.changed);
    return true;
  }
}

void restore_factory(ConfigProgram& p) {
  // Saved first, because the fields that survive the restore are read from previous once working
  // has been overwritten.
  p.previous = p.working;
  p.working = p.factory;
  p.working.set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, p.previous.program_directory());
  if (p.module_mode) {
    p.working.set_byte(0x106, p.previous.byte(0x106));
    p.working.set_byte(0x107, p.previous.byte(0x107));
    p.working.set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, p.config_dir);
  }
  p.changed = true;
}

}  // namespace

void ConfigProgram::main_menu() {
  for (;;) {
    apply_record();
    // Armed just for the MAIN dialog and cleared before any page runs. A 0 switches the exit key
    // off in run_dialog.
    engine.exit_hot_key = module_mode ? KEY_ALT_F10 : 0;
    engine.exit_flag = false;
    uint16_t k = show("MAIN");
    engine.exit_hot_key = 0;
    if (engine.exit_flag) {  // Alt+F10 in module mode: the record goes back as it is
      changed = true;
      hand_back(*this, true);
      return;
    }
    // Esc gives 0 and counts as quit. Alt+F10 gives 0 as well, so the flag has to be tested before
    // this.
    if (k == 0) k = MAIN_QUIT;
    switch (k) {
      case MAIN_ITEMS:
        edit_item_pages(*this);
        break;
      case MAIN_COLOURS:
        engine.exit_flag = false;
        if (colour_page(*this)) {
          // Must happen before the next turn, where apply_record would load the old colours over
          // the new ones. It also precedes the hand-back below, so the host receives them.
          std::copy_n(screen.colour_table().begin(), 64, working.bytes.begin());
          changed = true;
        }
        if (module_mode && engine.exit_flag) {
          hand_back(*this, true);
          return;
        }
        break;
      case MAIN_READ:
        if (ask_yes("READFILE")) {
          // In module mode the host's security bytes stay what they are.
          lib::ConfigurationRecord before = working;
          if (read_settings()) {
            if (module_mode) {
              working.set_byte(0x106, before.byte(0x106));
              working.set_byte(0x107, before.byte(0x107));
            }
            changed = true;
          }
        }
        break;
      case MAIN_RESTORE:
        if (ask_yes("RESTORE")) restore_factory(*this);
        break;
      case MAIN_SAVE:
        if (save(*this)) return;
        break;
      case MAIN_QUIT:
        // With nothing changed there is no question. This way out calls no hand_back, so unsaved
        // edits are dropped.
        if (!changed || ask_yes("QUIT")) return;
        break;
      default:
        break;
    }
  }
}

namespace {

// Steps 3 to 5 of the start and the menu; the record is already loaded.
void run_screens(ConfigProgram& p, bool warn) {
  ScreenLibrary& s = p.screen;
  s.swap_tall_screen_flag(true);
  // Saved before the text screen opens, so that end_screens can restore the earlier state.
  s.save_video_state();
  s.open_text_screen();
  s.set_snow_check(false);
  s.hide_cursor();
  s.init_mouse(p.working.byte(0x101), p.working.byte(0x102));
  s.poll_mouse();
  s.clear_mouse_events();
  s.hide_mouse_pointer();
  p.apply_record();
  // Comes after apply_record, so the warning appears in the colours of the loaded record.
  if (warn) p.message("OPNWARN");
  p.main_menu();
}

// Stand-alone only; module mode just hides the pointer when it returns.
void end_screens(ConfigProgram& p) {
  ScreenLibrary& s = p.screen;
  s.hide_mouse_pointer();
  s.set_write_attribute(7);
  s.clear_screen();
  s.goto_row_col(1, 1);
  s.show_cursor_normal();
  s.restore_video_state();
}

int standalone(int argc, char** argv, const std::vector<std::string>& args) {
  CfgOptions o;
  const char* v = std::getenv("VEXRUM");
  if (!parse_cfg_options(v ? v : "", args, &o)) {
    std::fputs(USAGE_LINES, stdout);
    return CFG_USAGE_ERROR;
  }
  dos::ProcessParts run = dos::start_process(argc, argv);
  ScreenLibrary screen(run.machine);
  ConfigProgram p(screen, run.dos);
  // Changes the factory record alone, so it reaches working through each later copy: the defaults
  // at the start, the RESTORE choice and the /H write.
  if (o.i) p.factory.set_byte(lib::CFG_INTERNATIONAL, 7);
  p.config_dir = o.config_dir;
  if (o.h) {  // an installation's silent write of the factory settings
    p.working = p.factory;
    p.working.set_text(lib::CFG_PROGRAM_DIR, lib::CFG_PROGRAM_DIR_SIZE, o.h_dir);
    p.working.set_text(lib::CFG_WORK_DIR, lib::CFG_WORK_DIR_SIZE, o.h_dir);
    // Ends before the front end starts. The exit code is the write result: 0, 1 or 2.
    return write_config_file(run.dos, o.h_dir, p.working);
  }
  std::unique_ptr<terminal::FrontEnd> front_end = terminal::start_front_end(run.machine, run.display);
  p.working = p.factory;
  // Any failure, a missing file included, starts the editor on the factory settings with a
  // warning.
  bool warn = read_config_file(run.dos, config_file_path(o.u ? o.config_dir : ""), &p.working) != READ_OK;
  if (warn) p.working = p.factory;
  run_screens(p, warn);
  end_screens(p);
  return 0;
}

}  // namespace

int cfg_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Caught ahead of the parser, which would take a bare -h as an H option without a directory and
  // go on.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: vxr_cfg [/U<directory>] [/I] [/H<directory>]\n"
                "  the configuration editor: /U the directory of VEXRUM.CFG (else the current one),\n"
                "  /I international formats in the factory settings, /H<directory> writes the\n"
                "  factory settings there and ends; under vxr (vxr config) it edits the host's record\n");
    return 0;
  }
  if (!is_module_argument(args)) return standalone(argc, argv, args);
  return host::module_main(argc, argv, {lib::StartupForm::OWN, true}, [](lib::ModuleLink& link) -> uint16_t {
    bios::Machine& m = dos::run_context().machine();
    ScreenLibrary screen(m);
    ConfigProgram p(screen, *link.dos());
    p.module_mode = true;
    p.link = &link;
    // The pointer starts where the host's is.
    link.call_host(0x10);
    // DX packs two bytes: 0A14h passes 10 and 20 to set_mouse_cell.
    host::CommandRegs r = link.last_host_command();
    screen.set_mouse_cell(r.dx >> 8, r.dx & 0xFF);
    p.working = link.config();
    // This is the path the save dialog first offers.
    p.config_dir = std::string(p.working.work_directory().empty() ? p.working.program_directory()
                                                                   : p.working.work_directory());
    run_screens(p, false);
    screen.hide_mouse_pointer();
    return lib::RESULT_RETURN;
  });
}

}  // namespace vxr::config
