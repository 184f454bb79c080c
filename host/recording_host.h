// A HostServices that logs every call, for tests of call order. It passes
// each call on to an inner host when it has one, else answers with zeros.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lib/host_services.h"

namespace vxr::host {

struct HostCall {
  uint8_t service = 0;   // BP value
  uint16_t command = 0;  // AX of service ACh
  uint16_t item = 0;     // CX of host_query
  std::string name;      // the service's name
  std::string args;      // short text of the arguments
};

class RecordingHost final : public HostServices {
 public:
  explicit RecordingHost(HostServices* inner = nullptr) : inner_(inner) {}

  const std::vector<HostCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  // The names in call order, for compact assertions.
  std::vector<std::string> names() const;
  // How often a command of service ACh was called (typed or numeric).
  size_t count_command(uint16_t command) const;

  CommandRegs host_command(uint16_t command, uint16_t bx, uint16_t cx, uint16_t dx) override;
#define VXR_OVERRIDE_HOST_SERVICE(kind, number, ret, name, params, args) ret name params override;
  VXR_HOST_SERVICES(VXR_OVERRIDE_HOST_SERVICE)
#undef VXR_OVERRIDE_HOST_SERVICE

 private:
  void log(HostCall call) { calls_.push_back(std::move(call)); }

  HostServices* inner_;
  std::vector<HostCall> calls_;
};

}  // namespace vxr::host
