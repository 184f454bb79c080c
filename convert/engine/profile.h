// The engine builds. Every converter carries the engine in the build line it
// was made with; the lines differ in a few settled points, kept here as data
// so that one engine serves them all.
#pragma once
#include <cstdint>

namespace vxr::conv {

// The /Z banner: three lines with the kernel number, one line without it, or
// the diagnostic build's form.
enum class BannerStyle : uint8_t { NEWEST, ONE_LINE, DIAGNOSTIC };

// Which entries before the third argument parseCommandLine keeps.
enum class ArgumentRule : uint8_t {
  BY_COUNT,       // module path when the count is -1 or more, document when 0 or more
  BOTH_ALWAYS,    // module path and document, whatever the count
  DOCUMENT_ONLY,  // the document only; no module path
};

// How embedded objects are written (used by the object routines).
enum class ObjectRules : uint8_t { NONE, LINE_57, LINE_58, NEWEST };

// Options beyond the set every line knows (B C F G1 I L W N NR P PC PE R S T V
// X Z), and the quirks of their parsing.
enum OptionFeature : uint32_t {
  OPT_A = 1u << 0,
  OPT_Q = 1u << 1,
  OPT_IF = 1u << 2,     // without it /IF is /I
  OPT_GD = 1u << 3,
  OPT_GTF = 1u << 4,
  OPT_GR = 1u << 5,     // /GRR, /GRE, /GRER
  OPT_RL = 1u << 6,     // without it /RL= is /R with "L=..." as the name
  OPT_TW = 1u << 7,
  OPT_T_THIRD = 1u << 8,      // /T takes the name from the option's third character on
  OPT_GD_ASSIGNS = 1u << 9,   // /GD sets the object settings to 2 instead of adding 2
};

struct EngineProfile {
  uint16_t commonCode;
  uint16_t kernelCode;
  BannerStyle banner;
  const char* defaultTarget;
  const char* defaultExceptionList;
  uint32_t options;             // OptionFeature bits
  ArgumentRule arguments;
  bool blockTable;              // allocMemory records blocks and frees them at exit
  bool linkStores99;            // exitConversion in link mode stores the code (0 as 99), exits 0
  bool entryIsMain;             // the reader's return value is the exit code as it stands
  bool diagnostic;              // console reports, guarded blocks
  ObjectRules objects;
  bool codePageKeepsUnknown;    // mapCodePageChar returns the character for an unknown page
  bool rereadsAtEnd;            // getByte reads the file again on every call after the end
  const char* converterVersion; // the reader's own version text in the banner
};

// A profile with the reader's version text (the CMake converter function uses it).
constexpr EngineProfile withConverterVersion(EngineProfile p, const char* version) {
  p.converterVersion = version;
  return p;
}

namespace profile {

inline constexpr uint16_t KERNEL_CODE = 58;

inline constexpr uint32_t OPTIONS_NEWEST =
    OPT_A | OPT_Q | OPT_IF | OPT_GD | OPT_GTF | OPT_GR | OPT_RL | OPT_TW;
inline constexpr uint32_t OPTIONS_57 = OPT_A | OPT_Q | OPT_IF | OPT_GD | OPT_GTF | OPT_TW | OPT_GD_ASSIGNS;
inline constexpr uint32_t OPTIONS_53 = OPT_GD | OPT_GTF | OPT_TW | OPT_GD_ASSIGNS;
inline constexpr uint32_t OPTIONS_39 = OPT_T_THIRD;

constexpr EngineProfile line39(uint16_t cc, bool rereads) {
  return {cc, KERNEL_CODE, BannerStyle::ONE_LINE, "LXV99INT.TMP", "EXCEPT.LST", OPTIONS_39,
          ArgumentRule::DOCUMENT_ONLY, false, true, true, false, ObjectRules::NONE, true, rereads, "0"};
}
constexpr EngineProfile line53(uint16_t cc) {
  return {cc, KERNEL_CODE, BannerStyle::ONE_LINE, "lxv99int.tmp", "except.lst", OPTIONS_53,
          ArgumentRule::BOTH_ALWAYS, true, false, false, false, ObjectRules::NONE, false, false, "0"};
}

inline constexpr EngineProfile CC39 = line39(39, true);
inline constexpr EngineProfile CC40 = line39(40, true);
inline constexpr EngineProfile CC42 = line39(42, false);
inline constexpr EngineProfile CC43 = line39(43, false);
inline constexpr EngineProfile CC53 = line53(53);
inline constexpr EngineProfile CC54 = line53(54);
inline constexpr EngineProfile CC57 = {57, KERNEL_CODE, BannerStyle::NEWEST, "lxv99int.tmp", "except.lst",
                                       OPTIONS_57, ArgumentRule::BOTH_ALWAYS, true, false, false, false,
                                       ObjectRules::LINE_57, false, false, "0"};
inline constexpr EngineProfile CC57_DIAG = {57, KERNEL_CODE, BannerStyle::DIAGNOSTIC, "lxv99int.tmp",
                                            "except.lst", OPTIONS_57, ArgumentRule::BOTH_ALWAYS, true,
                                            false, false, true, ObjectRules::LINE_57, false, false, "0"};
inline constexpr EngineProfile CC58 = {58, KERNEL_CODE, BannerStyle::NEWEST, "lxv99int.tmp", "except.lst",
                                       OPTIONS_NEWEST, ArgumentRule::BY_COUNT, true, false, false, false,
                                       ObjectRules::LINE_58, false, false, "0"};
inline constexpr EngineProfile CC59 = {59, KERNEL_CODE, BannerStyle::NEWEST, "lxv99int.tmp", "except.lst",
                                       OPTIONS_NEWEST, ArgumentRule::BY_COUNT, true, false, false, false,
                                       ObjectRules::NEWEST, false, false, "0"};

}  // namespace profile
}  // namespace vxr::conv
