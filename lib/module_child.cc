/*
 * Runs another program through DOS EXEC with the module's own command tail, storing the tables in
 * the block before the run and reading them back after it.
 */
#include "lib/module_child.h"

#include <string>

#include "platform/dos/dos.h"

namespace vxr::lib {

uint16_t exec_module(ModuleLink& link, std::string_view program, dos::ChildReturn* child) {
  dos::Dos* d = link.dos();
  if (!d) return dos::ERR_INVALID_FUNCTION;
  dos::Status st = d->exec(program, link.command_tail().view());
  dos::ChildReturn ret = st.ok() ? d->child_return() : dos::ChildReturn{};
  if (child) *child = ret;
  return st.error;
}

int run_child_on_block(ModuleLink& link, std::string_view file_name, bool announce) {
  // The tables must be in the block before the child starts; if the detach fails, no child runs.
  if (int rc = link.detach_interface_block(RESULT_RETURN)) return rc;
  if (announce) link.host().host_query_child_run(0);
  std::string path = link.config().program_directory_prefix() + std::string(file_name);
  uint16_t err = exec_module(link, path);
  if (announce) link.host().host_query_child_run(0xFF);
  link.copy_tables_in();
  return err;
}

}  // namespace vxr::lib
