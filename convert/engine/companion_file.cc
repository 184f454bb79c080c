#include "convert/engine/companion_file.h"

namespace vxr::conv {

std::string documentDirectory(std::string_view document) {
  const size_t cut = document.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(document.substr(0, cut + 1));
}

bool isBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string_view::npos;
}

int openCompanionFile(FileLayer& files, std::string_view document, std::string_view name) {
  if (!isBareFileName(name)) return -1;
  const std::string path = documentDirectory(document) + std::string(name);
  // fileExists answers for regular files alone, so a device name (AUX, CON)
  // or a directory is never opened.
  if (files.fileExists(path.c_str()) != 0) return -1;
  return files.openFile(path.c_str(), OPEN_READ);
}

}  // namespace vxr::conv
