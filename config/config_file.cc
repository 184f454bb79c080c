#include "config/config_file.h"

#include <vector>

namespace vxr::config {

namespace {

constexpr uint8_t OPEN_READ = 0x00;
constexpr uint32_t EXTRA_MAX = 0xFFFF;  // bytes past the record that are carried over

// The bytes of the old file past the record; false when it is there but
// cannot be read (a write would lose them).
bool old_tail(dos::Dos& d, const std::string& path, std::vector<uint8_t>* tail) {
  auto f = d.open(path, OPEN_READ);
  if (!f.ok()) return f.error == dos::ERR_FILE_NOT_FOUND || f.error == dos::ERR_PATH_NOT_FOUND;
  bool ok = d.seek(f.value, int32_t(lib::CONFIG_RECORD_SIZE), dos::SEEK_FROM_START).ok();
  std::vector<uint8_t> buf(4096);
  while (ok) {
    auto r = d.read(f.value, buf.data(), uint32_t(buf.size()));
    if (!r.ok()) ok = false;
    else if (r.value == 0) break;
    else tail->insert(tail->end(), buf.begin(), buf.begin() + r.value);
    if (tail->size() > EXTRA_MAX) ok = false;
  }
  d.close(f.value);
  return ok;
}

}  // namespace

std::string config_file_path(std::string_view directory, std::string_view name) {
  std::string p(directory);
  if (!p.empty() && p.back() != '\\') p += '\\';
  p += name;
  return p;
}

uint16_t find_config_file(dos::Dos& d, std::string_view search_list, std::string_view name, std::string* found_dir,
                          uint16_t* handle) {
  auto opened = [&](const std::string& path) {
    auto f = d.open(path, OPEN_READ);
    if (!f.ok()) return f.error;
    *handle = f.value;
    size_t slash = path.rfind('\\');
    *found_dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return uint16_t(0);
  };
  uint16_t err = opened(std::string(name));
  if (!err || name.find_first_of(":\\") != std::string_view::npos) return err;
  while (!search_list.empty()) {
    size_t semi = search_list.find(';');
    std::string_view dir = search_list.substr(0, semi);
    search_list.remove_prefix(semi == std::string_view::npos ? search_list.size() : semi + 1);
    if (dir.empty()) continue;
    if (opened(config_file_path(dir, name)) == 0) return 0;
  }
  return err;
}

int read_config_file(dos::Dos& d, std::string_view path, lib::ConfigurationRecord* record) {
  auto f = d.open(path, OPEN_READ);
  if (!f.ok()) return READ_NO_FILE;
  lib::ConfigurationRecord scratch;
  int rc = READ_OK;
  if (!d.seek(f.value, 0, dos::SEEK_FROM_START).ok()) {
    rc = READ_FAILED;
  } else {
    auto r = d.read(f.value, scratch.bytes.data(), uint32_t(scratch.bytes.size()));
    if (!r.ok() || r.value != scratch.bytes.size()) rc = READ_FAILED;
    else if (!scratch.versions_valid()) rc = READ_BAD_VERSION;
  }
  d.close(f.value);
  if (rc == READ_OK) *record = scratch;
  return rc;
}

// The new file is made beside the old one under a fixed name, filled and
// closed, then takes the old one's name. Only a failure to make any file
// there is 1; every later failure is 2, and leaves the old file.
int write_config_file(dos::Dos& d, std::string_view directory, const lib::ConfigurationRecord& record) {
  std::string path = config_file_path(directory), temp = config_file_path(directory, CONFIG_TEMP_NAME);
  std::vector<uint8_t> image(record.bytes.begin(), record.bytes.end());
  if (!old_tail(d, path, &image)) return WRITE_FAILED;
  d.remove(temp);  // a leftover of a write that failed before
  auto f = d.create_new(temp, 0, dos::NewFile::ORDINARY);
  if (!f.ok()) return WRITE_NO_FILE;
  auto w = d.write(f.value, image.data(), uint32_t(image.size()));
  bool ok = w.ok() && w.value == image.size();
  ok = d.close(f.value).ok() && ok;
  if (ok) {
    auto old = d.open(path, OPEN_READ);
    if (old.ok()) {
      d.close(old.value);
      ok = d.remove(path).ok();
    }
  }
  if (!ok) {
    d.remove(temp);
    return WRITE_FAILED;
  }
  // Past the old file's removal the new one is kept whatever happens: a
  // rename that fails leaves the record in VEXRUM.$$$.
  return d.rename(temp, path).ok() ? WRITE_OK : WRITE_FAILED;
}

}  // namespace vxr::config
