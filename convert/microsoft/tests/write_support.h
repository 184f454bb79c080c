// Running the Write converter on a built document, in process.
#pragma once
#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/write_reader.h"

namespace vxr::conv::ms::test {

inline Conversion convertWrite(const std::string& document, const std::vector<std::string>& options = {"/B", "/V0"},
                               conv::test::TempDir* keep = nullptr) {
  return convertWith({"vxr_vwwr", withConverterVersion(profile::CC59, "16"), &convertWindowsWrite, "t.wri"}, document,
                     options, {}, keep);
}

}  // namespace vxr::conv::ms::test
