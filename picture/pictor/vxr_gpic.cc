// vxr_gpic: the PC Paint / Pictor picture viewer.
#include "picture/pictor/pictor_decoder.h"
#include "picture/shell/viewer_program.h"

int main(int argc, char** argv) { vxr::picture::picture_viewer_main(argc, argv, vxr::picture::pictor::decode_pictor); }
