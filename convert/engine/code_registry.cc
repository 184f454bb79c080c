/*
 * Finds a role by linear scan, as the sorted index orders code numbers.
 */
#include "convert/engine/code_registry.h"

namespace vxr::conv {

const CodeInfo* findCodeByRole(std::string_view role) {
  for (const CodeInfo& c : CODE_REGISTRY)
    if (role == c.role) return &c;
  return nullptr;
}

}  // namespace vxr::conv
