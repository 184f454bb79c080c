#include "compare/file_access.h"

#include "platform/dos/dos.h"

namespace vxr::compare {

namespace {

dos::Dos& d() { return dos::process_dos(); }

}  // namespace

bool file_opens(const std::string& name) {
  auto h = d().open(name, dos::OPEN_READ);
  if (!h.ok()) return false;
  d().close(h.value);
  return true;
}

bool name_exists(const std::string& name) {
  if (d().get_attributes(name).ok()) return true;
  // 4300h does not answer for a root directory; 60h names it "X:\".
  auto t = d().truename(name);
  return t.ok() && t.value.size() == 3 && t.value[1] == ':';
}

bool same_file(const std::string& a, const std::string& b) {
  auto ha = d().open(a, dos::OPEN_READ);
  auto hb = d().open(b, dos::OPEN_READ);
  dos::Result<bool> same{dos::ERR_INVALID_HANDLE, false};
  if (ha.ok() && hb.ok()) same = d().same_file(ha.value, hb.value);
  if (ha.ok()) d().close(ha.value);
  if (hb.ok()) d().close(hb.value);
  if (same.ok()) return same.value;
  auto ta = d().truename(a);
  auto tb = d().truename(b);
  return (ta.ok() ? ta.value : a) == (tb.ok() ? tb.value : b);
}

unsigned largest_free_kb() {
  // 48h with FFFFh paragraphs fails and tells the largest block there is.
  auto r = d().allocate(0xFFFF);
  if (r.ok()) {
    d().free_block(r.value);
    return 0xFFFF / 64;
  }
  return r.error == dos::ERR_NO_MEMORY ? r.value / 64u : 0;
}

bool write_private_file(const std::string& path, const std::string& text) {
  dos::Status gone = d().remove(path);
  if (!gone.ok() && gone.error != dos::ERR_FILE_NOT_FOUND) return false;
  auto h = d().create_new(path, 0);
  if (!h.ok()) return false;
  bool ok = true;
  // A DOS write of 0 bytes would set the size, not write; there is nothing to write then.
  if (!text.empty()) {
    auto w = d().write(h.value, text.data(), uint32_t(text.size()));
    ok = w.ok() && w.value == text.size();
  }
  ok = d().close(h.value).ok() && ok;
  return ok;
}

void files_changed_outside() { d().drop_caches(); }

bool InputFile::open(const std::string& name) {
  close();
  auto h = d().open(name, dos::OPEN_READ);
  if (!h.ok()) return false;
  handle_ = h.value;
  open_ = true;
  return true;
}

long InputFile::read(void* buffer, size_t size) {
  if (!open_) return -1;
  auto r = d().read(handle_, buffer, uint32_t(size));
  return r.ok() ? long(r.value) : -1;
}

void InputFile::close() {
  if (open_) d().close(handle_);
  open_ = false;
}

}  // namespace vxr::compare
