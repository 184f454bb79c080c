// vxr_glbm: the IFF ILBM and PBM picture viewer.
#include "picture/iff/iff_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::iff::decode_ilbm); }
