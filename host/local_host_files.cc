// The host's file, date and hook services: straight to the process's DOS, so
// they share its handle table with the module's own DOS calls.
#include <algorithm>
#include <string>

#include "host/host_strings.h"
#include "host/local_host.h"
#include "lib/number_text.h"
#include "platform/dos/dos.h"

namespace vxr::host {

namespace {
constexpr uint16_t NO_DOS = dos::ERR_INVALID_FUNCTION;
// Service paths are NUL-terminated texts in the caller's data.
std::string path_of(std::string_view p) { return std::string(until_nul(p)); }
}  // namespace

HostResult<bool> LocalHost::host_close_file(uint16_t handle) {
  if (!dos_) return {NO_DOS, false};
  dos::Status st = dos_->close(handle);
  return {st.error, st.ok()};
}

HostResult<uint16_t> LocalHost::host_create_file(std::string_view path) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->create(path_of(path), 0);
  return {r.error, r.value};
}

HostResult<bool> LocalHost::host_delete_file(std::string_view path) {
  if (!dos_) return {NO_DOS, false};
  dos::Status st = dos_->remove(path_of(path));
  return {st.error, st.ok()};
}

bool LocalHost::host_file_exists(std::string_view path) {
  if (!dos_) return false;
  auto a = dos_->get_attributes(path_of(path));
  return a.ok() && !(a.value & (dos::ATTR_DIRECTORY | dos::ATTR_VOLUME));
}

void LocalHost::host_prepare_overwrite(std::string_view) {}

HostResult<uint16_t> LocalHost::host_open_file_rw(std::string_view path) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->open(path_of(path), 2);
  return {r.error, r.value};
}

HostResult<uint16_t> LocalHost::host_open_file(std::string_view path) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->open(path_of(path), 0);
  return {r.error, r.value};
}

HostResult<uint16_t> LocalHost::host_read_file(uint16_t handle, std::span<uint8_t> buffer) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->read(handle, buffer.data(), uint32_t(std::min<size_t>(buffer.size(), 0xFFFF)));
  return {r.error, uint16_t(r.value)};
}

HostResult<uint32_t> LocalHost::host_seek_file(uint16_t handle, uint32_t position) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->seek(handle, int32_t(position), 0);
  return {r.error, r.value};
}

HostResult<uint32_t> LocalHost::host_file_size(uint16_t handle) {
  if (!dos_) return {NO_DOS, 0};
  auto cur = dos_->seek(handle, 0, 1);
  if (!cur.ok()) return {cur.error, 0};
  auto end = dos_->seek(handle, 0, 2);
  dos_->seek(handle, int32_t(cur.value), 0);
  return {end.error, end.value};
}

HostResult<uint16_t> LocalHost::host_write_file(uint16_t handle, std::span<const uint8_t> data) {
  if (!dos_) return {NO_DOS, 0};
  auto r = dos_->write(handle, data.data(), uint32_t(std::min<size_t>(data.size(), 0xFFFF)));
  return {r.error, uint16_t(r.value)};
}

std::string LocalHost::host_get_current_dir() { return state_.current_directory(); }

bool LocalHost::host_is_directory(std::string_view path) {
  if (!dos_) return false;
  auto a = dos_->get_attributes(path_of(path));
  if (a.ok()) return a.value & dos::ATTR_DIRECTORY;
  // DOS keeps no attributes for a root, which is a directory all the same.
  auto t = dos_->truename(path_of(path));
  return t.ok() && t.value.size() == 3 && t.value[1] == ':' && t.value[2] == '\\';
}

HostDateTime LocalHost::host_get_date_time() {
  HostDateTime t;
  if (!dos_) return t;
  dos::DosDate d = dos_->get_date();
  dos::DosTime tm = dos_->get_time();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  t.weekday = d.weekday;
  t.hour = tm.hour;
  t.minute = tm.minute;
  t.second = tm.second;
  t.hundredths = tm.hundredths;
  return t;
}

// The host's date and time texts are the library's, in the forms the
// configuration's international byte chooses.
std::string LocalHost::host_format_date(const HostDateTime& w) {
  unsigned year = std::clamp<unsigned>(w.year, 1980, 2107) - 1980;
  return lib::format_dos_date(uint16_t(year << 9 | (w.month & 15) << 5 | (w.day & 31)),
                              config_byte(lib::CFG_INTERNATIONAL));
}

std::string LocalHost::host_format_time(const HostDateTime& w) {
  return lib::format_dos_time(uint16_t((w.hour & 31) << 11 | (w.minute & 63) << 5 | (w.second & 63) / 2),
                              config_byte(lib::CFG_INTERNATIONAL));
}

// The hook routes the interrupt to the module's handler through the DOS
// layer's vector, remembering the old one in the record, as the host does;
// so hooks nest: a probe's quiet handler over the module's box handler
// comes off in the reverse order.
void LocalHost::host_hook_interrupt(InterruptHookRecord& record) {
  if (!dos_ || record.hooked) return;
  uint8_t n = uint8_t(record.interrupt_number);
  dos::IntVector old = dos_->get_vector(n);
  record.old_vector = old.far;
  record.old_handler = old.handler;
  record.hooked = true;
  dos_->set_vector(n, dos::IntVector{uint32_t(record.handler_offset), record.handler});
}

void LocalHost::host_unhook_interrupt(InterruptHookRecord& record) {
  if (!dos_ || !record.hooked) return;
  dos_->set_vector(uint8_t(record.interrupt_number), dos::IntVector{record.old_vector, record.old_handler});
  record.old_handler = nullptr;
  record.hooked = false;
}

void LocalHost::host_set_hook_segment(uint16_t) {}

// Printing goes to the DOS printer device, which the run maps to a file (or
// which is not ready).
PrintJob LocalHost::host_query_print_begin(std::string_view) {
  PrintJob job;
  if (!dos_ || print_handle_ != 0xFFFF) return job;
  auto h = dos_->open("PRN", 1);
  if (!h.ok()) return job;
  print_handle_ = h.value;
  job.ax = h.value;
  job.dx = 66;  // lines a page
  job.bl = 0;
  return job;
}

void LocalHost::host_query_print_end() {
  if (dos_ && print_handle_ != 0xFFFF) dos_->close(print_handle_);
  print_handle_ = 0xFFFF;
}

}  // namespace vxr::host
