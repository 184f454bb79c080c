// Critical errors: raised inside a DOS call into the int 24h slot, answered
// Retry, Fail, Abort or Ignore. An error while the handler runs, or with no
// handler at all, fails the call.
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/errors.h"

namespace vxr::dos {

CritAnswer Dos::raise_critical(CritInfo info) {
  const IntVector& v = vectors_[0x24];
  if (in_critical_ || !v.handler) return CritAnswer::FAIL;
  // The handler may ask 59h what went wrong.
  last_error_ = extended_error_of(info.ext_error);
  in_critical_ = true;
  CritAnswer a = v.handler(*this, info);
  in_critical_ = false;
  // An answer the frame does not allow becomes the next one DOS takes.
  if (a == CritAnswer::IGNORE && !(info.ah & CRIT_ALLOW_IGNORE)) a = CritAnswer::FAIL;
  if (a == CritAnswer::RETRY && !(info.ah & CRIT_ALLOW_RETRY)) a = CritAnswer::FAIL;
  if (a == CritAnswer::FAIL && !(info.ah & CRIT_ALLOW_FAIL)) a = CritAnswer::ABORT;
  return a;
}

uint16_t Dos::critical_outcome(CritAnswer a) {
  switch (a) {
    case CritAnswer::IGNORE:
      return IGNORED;
    case CritAnswer::ABORT:
      if (hooks_.abort_program) hooks_.abort_program(0xFF);
      return ERR_FAIL_I24;  // a test's hook came back: the call fails
    case CritAnswer::RETRY:
    case CritAnswer::FAIL:
      break;
  }
  return ERR_FAIL_I24;
}

uint16_t Dos::device_ready(Device d, Access access) {
  if (d != Device::PRN && d != Device::LPT1 && d != Device::LPT2 && d != Device::LPT3) return ERR_NONE;
  for (;;) {
    uint8_t state = table_.header().prn_state;
    if (state == PRN_FILE) return ERR_NONE;
    CritInfo ci;
    ci.code = state == PRN_OUT_OF_PAPER ? CRIT_OUT_OF_PAPER : CRIT_NOT_READY;
    ci.ext_error = uint16_t(0x13 + ci.code);
    ci.ah = uint8_t(CRIT_CHAR_DEVICE | CRIT_AREA_DATA | CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY | CRIT_ALLOW_IGNORE |
                    (access == Access::WRITE ? CRIT_WRITE : 0));
    device_header_name(d, ci.device);
    CritAnswer a = raise_critical(ci);
    if (a == CritAnswer::RETRY) continue;
    return critical_outcome(a);
  }
}

}  // namespace vxr::dos
