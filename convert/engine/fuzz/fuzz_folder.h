// The converters' fuzz targets name the shared fuzz folder here.
#pragma once
#include "tests/support/fuzz_folder.h"

namespace vxr::conv::fuzz {
using FuzzFolder = vxr::test_support::FuzzFolder;
}  // namespace vxr::conv::fuzz
