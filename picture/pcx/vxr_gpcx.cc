// vxr_gpcx: the PCX picture viewer.
#include "picture/pcx/pcx_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::pcx::decode_pcx); }
