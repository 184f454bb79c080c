/*
 * Fills in the hooks of a Dos object with lambdas that call a BIOS machine for the time, disk
 * changes and console output. The lambdas keep a pointer to the machine and a reference to the
 * Dos, so both must outlive the hooks. Error output shares the hook of normal output.
 */
#include "platform/dos/machine_link.h"

namespace vxr::dos {

DosDateTime machine_date_time(bios::Machine& m, const DosSystemHeader& h) {
  // A read of the time is a poll, so a program that waits for the time moves it.
  m.clock().ticks();
  const bios::ClockState& c = m.state().clock;
  uint64_t total = c.start_ticks + bios::ticks_in_us(m.clock().now_us());
  DosDate base{h.base_year, h.base_month, h.base_day, 0};
  // The quotient is the number of days past the base date and the remainder the tick within that
  // day, so a run that passes midnight moves to the next date.
  return date_time_after(base, total / mem::TICKS_PER_DAY, uint32_t(total % mem::TICKS_PER_DAY));
}

namespace {

void teletype(bios::Machine& m, const uint8_t* p, size_t n) {
  auto& screen = m.screen();
  for (size_t i = 0; i < n; ++i) screen.teletype(p[i]);
}

}  // namespace

void connect_machine(Dos& dos, bios::Machine& m) {
  bios::Machine* mp = &m;
  // The header is fetched on each call, so a later change to the base date is seen.
  dos.hooks().clock = [mp, &dos] { return machine_date_time(*mp, dos.drives().header()); };
  dos.hooks().media_change = [mp](uint8_t drive, std::string& disk) { return mp->take_media_change(drive, &disk); };
  if (!m.headless()) {
    dos.hooks().console_out = [mp](const uint8_t* p, size_t n) { teletype(*mp, p, n); };
    dos.hooks().console_err = dos.hooks().console_out;
  }
}

void connect_process_machine(Dos& dos, bios::Machine& m) {
  mem::Arena& a = dos.arena();
  // Without an arena header there is no mode to read, and the hooks stay as they were.
  if (!a.has_header()) return;
  bios::Machine* mp = &m;
  m.on_script_exit([&dos] { dos.remove_open_temporaries(); });
  dos.hooks().clock = [mp, &dos] { return machine_date_time(*mp, dos.drives().header()); };
  dos.hooks().media_change = [mp](uint8_t drive, std::string& disk) { return mp->take_media_change(drive, &disk); };
  if (a.header().mode == uint8_t(mem::ArenaMode::INTERACTIVE)) {
    dos.hooks().console_out = [mp](const uint8_t* p, size_t n) {
      // Asked on every write, so output follows the console when it moves on or off the screen
      // during a run.
      if (mp->console_on_screen()) mp->console_write(p, n);
      else teletype(*mp, p, n);
    };
    dos.hooks().console_err = dos.hooks().console_out;
  }
}

}  // namespace vxr::dos
