// Screen snapshots: the text screen as a small text file. The first line is
// a header,
//   vxr-screen rows=25 cols=80 mode=03 cursor=1,1 shape=0607 visible=1
// (cursor 1-based), then one line per row with the characters in UTF-8 (00h
// and FFh as blanks), then one line per row with each cell's attribute as two
// hex digits.
#pragma once
#include <string>
#include <string_view>

namespace vxr::bios {

class TextScreen;

std::string snapshot_text(const TextScreen& screen);
// Writes a whole file through a private temporary beside it (created
// exclusively, so nothing planted there is followed) renamed over path: a
// failed write leaves the old file. 0 or errno.
int replace_file(const std::string& path, std::string_view data);
// Writes dir/name.txt that way. 0 or errno.
int write_snapshot_file(const TextScreen& screen, const std::string& dir, const std::string& name);

}  // namespace vxr::bios
