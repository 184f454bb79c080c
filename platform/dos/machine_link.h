// The DOS layer on the run's BIOS machine: DOS time from the machine's clock
// (virtual when headless, so runs repeat), and console output as teletype on
// the virtual screen when the run is interactive (the terminal belongs to
// the top program), and the disks a key script puts in drives. Without a
// run the Linux clock and stdout serve.
#pragma once
#include "platform/bios/machine.h"
#include "platform/dos/dos.h"

namespace vxr::dos {

// The machine's time: the run's first day (from the DOS state) plus the
// days and ticks the clock has counted.
DosDateTime machine_date_time(bios::Machine& m, const DosSystemHeader& h);

// Binds the clock, the media changer and, for an interactive run, the console to m.
void connect_machine(Dos& dos, bios::Machine& m);
// The same for a program's own DOS and machine (its run context's): binds
// them when the arena belongs to a run, with the console through the machine
// in an interactive run; does nothing otherwise.
void connect_process_machine(Dos& dos, bios::Machine& m);

}  // namespace vxr::dos
