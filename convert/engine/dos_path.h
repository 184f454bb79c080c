// Names a converter is given, DOS paths from the viewer ("C:\WORK\vxr_view.tmp")
// or Linux paths from a shell, as Linux paths for calls made outside the DOS
// layer (starting a program). Files are opened through the file layer, which
// resolves names on the run's drives; here every drive is "/".
#pragma once
#include <string>
#include <string_view>

namespace vxr::conv {

// The drive prefix and the separators only: "C:\WORK\A.TMP" -> "/WORK/A.TMP",
// "C:A.TMP" -> "A.TMP" (the current directory), "dir\a" -> "dir/a".
std::string mapDosPath(std::string_view name);

// The path of an existing file or directory of that name, found with the
// exact spelling first and then, as DOS names ignore case, component by
// component without regard to case. When nothing matches, the mapped name
// with its directory part resolved as far as it goes, so that a file can be
// created under the name given.
std::string resolvePath(std::string_view name);

}  // namespace vxr::conv
