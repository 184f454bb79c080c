// Names with wildcards, as DOS treats them: a target name built from a
// source name and a pattern ("*.BAK" on "REPORT.TXT" is "REPORT.BAK"), and
// the check that a typed specification is an 8.3 name with wildcards.
#pragma once
#include <string>
#include <string_view>

namespace vxr::lib {

// "?" takes the source character at its place, "*" the rest of the
// source's name or extension part, other characters are copied; parts are
// cut to 8 and 3 characters.
std::string expand_wildcard_name(std::string_view source, std::string_view pattern);

// True (the carry) when spec is not a name of at most 8 characters and an
// extension of at most 3, wildcards allowed, with at most one ".".
bool check_wildcard_spec(std::string_view spec);

}  // namespace vxr::lib
