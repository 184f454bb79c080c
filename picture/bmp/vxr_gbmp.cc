// vxr_gbmp: the Windows BMP picture viewer.
#include "picture/bmp/bmp_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::bmp::decode_bmp); }
