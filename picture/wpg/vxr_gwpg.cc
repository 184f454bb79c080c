// vxr_gwpg: the WordPerfect Graphics picture viewer.
#include "picture/shell/viewer_program.h"
#include "picture/wpg/wpg_decoder.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::wpg::decode_wpg); }
