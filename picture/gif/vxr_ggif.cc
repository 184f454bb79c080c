// vxr_ggif: the GIF picture viewer.
#include "picture/gif/gif_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::gif::decode_picture); }
