// The f key: the file specification prompt, with the refused text offered
// again for correcting after message 21.
#pragma once
#include "lib/line_editor.h"
#include "zip/manager/archive_tree.h"
#include "zip/manager/file_spec.h"
#include "zip/manager/message_box.h"

namespace vxr::zip {

inline constexpr std::string_view FILESPEC_HISTORY = "fs=";
inline constexpr uint16_t MSG_INVALID_FILESPEC = 21;

// True when a new specification was taken and applied to every record
// (the caller recounts the totals and rebuilds the window list).
bool filespec_command(host::HostServices& host, lib::LineEditor& editor, MessageBox& box, FileSpec& spec,
                      ArchiveTree& tree);

}  // namespace vxr::zip
