// VXR_CFG, the configuration editor.
#include "config/config_program.h"

int main(int argc, char** argv) { return vxr::config::cfg_main(argc, argv); }
