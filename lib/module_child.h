// Starting another program on the module's own block: the child gets this
// module's command tail, so it attaches to the same interface block.
#pragma once
#include <cstdint>
#include <string_view>

#include "lib/module_link.h"
#include "platform/dos/dos_types.h"

namespace vxr::lib {

// DOS EXEC of `program` with this module's own tail. Returns 0 or the DOS
// error of the EXEC (8 too little memory, 2 not found, ...). DOS hands the
// child's return code out once: it is read here, into `child`. (The host's
// report lists every EXEC a module makes, this one or any other.)
uint16_t exec_module(ModuleLink& link, std::string_view program, dos::ChildReturn* child = nullptr);

// The whole hand-over: the tables as the caller prepared them go to the
// block with result 0; the child (a file name in the program directory)
// runs; its tables come back. `announce` wraps the run in QUERY_CHILD_RUN
// (the viewer hand-off). Returns 0, the EXEC's DOS error, or EXIT_BAD_BLOCK
// when the block was mangled (the mangle message is printed then).
int run_child_on_block(ModuleLink& link, std::string_view file_name, bool announce);

}  // namespace vxr::lib
