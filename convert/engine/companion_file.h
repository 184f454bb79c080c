// Files a document names beside itself (a printer description, a format
// file, a footnote file). The name comes from the document or the reader,
// so only a bare file name is taken, in the document's own directory, and
// only a regular file: never a path out of it, a drive or a device.
#pragma once
#include <string>
#include <string_view>

#include "convert/engine/files.h"

namespace vxr::conv {

// The document's directory with its separator ("C:\DOCS\" of
// "C:\DOCS\A.WS", "" of "A.WS"): up to the last '\', '/' or ':'.
std::string documentDirectory(std::string_view document);

// Whether a name is a bare file name: no separator, drive, "." or "..".
bool isBareFileName(std::string_view name);

// A read handle of the companion file, or -1 when the name is not bare or
// no regular file of that name (in any case) is in the document's directory.
int openCompanionFile(FileLayer& files, std::string_view document, std::string_view name);

}  // namespace vxr::conv
