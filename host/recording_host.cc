/*
 * Logs host calls as a service number, a name and a short argument text, then hands them to the
 * inner host if there is one. The entry is made before the call goes on, so it shows the arguments
 * as the caller passed them and holds nothing of the result. Raw host commands and named services
 * share one log layout, which lets them be counted together.
 */
#include "host/recording_host.h"

#include <cstdio>
#include <type_traits>

namespace vxr::host {

namespace {

// Short argument texts: numbers in hex, texts quoted, buffers by size.
std::string one(std::string_view s) {
  std::string t = "\"";
  // Stops at the first NUL, or takes the whole text if there is none; the cast keeps bytes from
  // 80h up from counting as control characters where char is signed.
  for (char c : s.substr(0, s.find('\0'))) t += (unsigned char)c < 0x20 ? '.' : c;
  return t + "\"";
}
template <class T>
requires std::is_integral_v<T> std::string one(T v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", unsigned(v));
  return b;
}
template <class T, size_t N>
std::string one(std::span<T, N> s) {
  return "[" + std::to_string(s.size()) + "]";
}
std::string one(const TagBuffer&) { return "[288]"; }
std::string one(const ScriptRef& r) { return "@" + one(r.offset); }
std::string one(const BoxArgument& a) { return "@" + one(a.data.offset) + "/" + one(a.field); }
std::string one(const LineInputParams& p) { return one(p.history_list) + "/" + one(p.max_length); }
std::string one(const ProgressRecord& p) { return one(p.done) + "/" + one(p.total); }
std::string one(const InterruptHookRecord& r) { return one(r.interrupt_number); }
std::string one(const CursorState& c) { return one(c.ax) + "," + one(c.cx) + "," + one(c.dx); }
std::string one(const HostDateTime& t) { return one(t.year) + "-" + one(t.month) + "-" + one(t.day); }

// No argument's text is ever empty, so a blank goes before all but the first: 0x1C and "AB" give
// 1C "AB".
template <class... A>
std::string describe(const A&... a) {
  std::string s;
  ((s += (s.empty() ? "" : " ") + one(a)), ...);
  return s;
}

}  // namespace

std::vector<std::string> RecordingHost::names() const {
  std::vector<std::string> v;
  for (const auto& c : calls_) v.push_back(c.name);
  return v;
}

size_t RecordingHost::count_command(uint16_t command) const {
  size_t n = 0;
  for (const auto& c : calls_) n += c.service == SVC_HOST_COMMAND && c.command == command;
  return n;
}

// For a query, cx is the query's number and is logged as call_of logs a named one; for other
// commands that field is 0.
CommandRegs RecordingHost::host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) {
  log({SVC_HOST_COMMAND, command, uint16_t(command == CMD_QUERY ? cx : 0), "host_command",
       describe(command, bx, cx, dx)});
  if (inner_) return inner_->host_command(command, bx, cx, dx);
  return {};
}

namespace {
// A query is stored under CMD_QUERY with its own number in the third field, so
// count_command(CMD_QUERY) counts queries of all numbers.
HostCall call_of(ServiceKind kind, uint16_t number, const char* name, std::string args) {
  switch (kind) {
    case ServiceKind::SERVICE:
      return {uint8_t(number), 0, 0, name, std::move(args)};
    case ServiceKind::COMMAND:
      return {SVC_HOST_COMMAND, number, 0, name, std::move(args)};
    case ServiceKind::QUERY:
      break;
  }
  return {SVC_HOST_COMMAND, CMD_QUERY, number, name, std::move(args)};
}
}  // namespace

// Every service: logged, then passed on (or answered with zeros).
#define VXR_RECORD_HOST_SERVICE(kind, number, ret, name, params, args) \
  ret RecordingHost::name params {                                     \
    log(call_of(ServiceKind::kind, number, #name, describe args));     \
    if (inner_) return inner_->name args;                              \
    return ret();                                                      \
  }
// The args of a service come with their parentheses, so the same list serves both describe and the
// inner call; ret() also works for services that return void.
VXR_HOST_SERVICES(VXR_RECORD_HOST_SERVICE)
#undef VXR_RECORD_HOST_SERVICE

}  // namespace vxr::host
