// vxr_gmsp: the Microsoft Paint picture viewer.
#include "picture/msp/msp_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::msp::decode_msp); }
