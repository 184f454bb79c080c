// vxr_gimg: the GEM IMG picture viewer.
#include "picture/gem/gem_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::gem::decode_gem_img); }
