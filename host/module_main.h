// The main of a host module as a process: joins the run's machine and DOS,
// makes the process's LocalHost and runs the module's life over them.
#pragma once
#include "lib/module_startup.h"

namespace vxr::host {

int module_main(int argc, char** argv, const lib::StartupOptions& options, const lib::ModuleMain& work);

}  // namespace vxr::host
