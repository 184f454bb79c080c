// vxr_gmac: the MacPaint picture viewer.
#include "picture/macpaint/macpaint_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::macpaint::decode_macpaint); }
