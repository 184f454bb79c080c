// vxr_gico: the Windows icon picture viewer.
#include "picture/icon/icon_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::icon::decode_icon); }
