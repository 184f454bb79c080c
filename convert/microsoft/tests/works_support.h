// Running the Works converter on a built document, in process.
#pragma once
#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/works_reader.h"

namespace vxr::conv::ms::test {

inline Conversion convertWorksDocument(const std::string& document,
                                       const std::vector<std::string>& options = {"/B", "/V0"},
                                       conv::test::TempDir* keep = nullptr) {
  return convertWith({"vxr_vwor", profile::CC42, &convertWorks, "t.wps"}, document, options, {}, keep);
}

}  // namespace vxr::conv::ms::test
