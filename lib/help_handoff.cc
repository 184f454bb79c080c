/*
 * Runs the help module as a child on this module's block, then puts back the screen, the cursor
 * and the disk transfer address whatever the child returned. Table 1 carries the request and is
 * not restored.
 */
#include "lib/help_handoff.h"

#include <algorithm>
#include <vector>

#include "lib/module_child.h"
#include "platform/dos/dos.h"

namespace vxr::lib {

int help_handoff(ModuleLink& link, uint16_t topic) {
  host::HostServices& h = link.host();
  auto& t1 = link.tables().table1;
  t1.fill(0);
  t1[0] = uint8_t(topic);
  t1[1] = uint8_t(topic >> 8);
  std::string_view dir = link.config().program_directory();
  // Copying at most size() - 3 characters from byte 2 on leaves the last byte at the zero of the
  // fill, so the directory ends in a NUL even when it is cut.
  std::copy_n(dir.begin(), std::min(dir.size(), t1.size() - 3), t1.begin() + 2);

  dos::Dos* d = link.dos();
  uint8_t* dta = d ? d->dta() : nullptr;
  host::ScreenSize size = h.host_get_screen_size();
  std::vector<uint8_t> screen(size_t(std::min<int>(size.rows, 51)) * 80 * 2);
  h.host_read_cells(0, screen);
  host::CursorState cursor = h.host_get_cursor();

  int rc = run_child_on_block(link, HELP_MODULE, false);

  h.host_write_cells(screen, 0);
  h.host_set_cursor(cursor);
  if (d) d->set_dta(dta);
  return rc;
}

}  // namespace vxr::lib
