// Font names of WordPerfect documents, cut down to the family words the
// output pass recognises ("ITC Avant Garde Gothic Book" -> "AvantGarde Book").
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr::wp {

std::string normaliseFontName(std::string_view name);

// The Windows language number of a WordPerfect two-letter language code;
// 1033 (US English) for a code the table does not know.
uint16_t languageNumber(char first, char second);

}  // namespace vxr::wp
