// The viewed file through the host's file services, as the readers see it.
#pragma once
#include "dataview/shell/record_window.h"
#include "lib/host_services.h"

namespace vxr::dataview {

class HostFile : public SheetFile {
 public:
  HostFile(host::HostServices& h, uint16_t handle) : h_(h), handle_(handle) {}
  uint32_t size() override {
    auto s = h_.host_file_size(handle_);
    return s.ok() ? s.value : 0;
  }
  bool seek(uint32_t position) override {
    auto r = h_.host_seek_file(handle_, position);
    return r.ok() && r.value == position;
  }
  long read(uint8_t* buffer, uint32_t count) override {
    auto r = h_.host_read_file(handle_, {buffer, count});
    return r.ok() ? long(r.value) : -1;
  }

 private:
  host::HostServices& h_;
  uint16_t handle_;
};

}  // namespace vxr::dataview
