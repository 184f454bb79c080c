// Running the Word for DOS converter on a built document, in process.
#pragma once
#include "convert/microsoft/tests/converter_run.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms::test {

inline Conversion convertWordDosDocument(const std::string& document,
                                         const std::vector<std::string>& options = {"/B", "/V0"},
                                         const std::vector<std::pair<std::string, std::string>>& beside = {},
                                         conv::test::TempDir* keep = nullptr) {
  return convertWith({"vxr_v_mw", profile::CC42, &convertMsWordDos, "t.doc"}, document, options, beside, keep);
}

}  // namespace vxr::conv::ms::test
