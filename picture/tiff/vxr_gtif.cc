// vxr_gtif: the TIFF and EPS preview picture viewer.
#include "picture/shell/viewer_program.h"
#include "picture/tiff/tiff_decoder.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::tiff::decode_tiff); }
