// The engine's option state, set from the command line and option files.
#pragma once
#include <cstdint>
#include <string>

namespace vxr::conv {

// Option word bits.
inline constexpr uint16_t OPTW_BATCH = 0x0001;          // default; /B; /I clears it
inline constexpr uint16_t OPTW_FIXED_PROGRESS = 0x0002; // /I
inline constexpr uint16_t OPTW_EXCEPTIONS = 0x0008;     // /PE
inline constexpr uint16_t OPTW_CODES_IN_TEXT = 0x0020;  // /PC (with 0008h)
inline constexpr uint16_t OPTW_PERCENT = 0x0040;        // /P
inline constexpr uint16_t OPTW_NO_PROGRESS = 0x0080;    // /N; link mode
inline constexpr uint16_t OPTW_REPORT = 0x0100;         // /R
inline constexpr uint16_t OPTW_NO_REPORT = 0x0200;      // /NR
inline constexpr uint16_t OPTW_TURNING_BAR = 0x1000;    // /TW
inline constexpr uint16_t OPTW_IF = 0x2000;             // /IF
inline constexpr uint16_t OPTW_A = 0x4000;              // /A

// Which text a following plain word extends.
inline constexpr int CONTINUE_NONE = 0;
inline constexpr int CONTINUE_EXTRA = 1;   // after /X
inline constexpr int CONTINUE_SEARCH = 2;  // after /S

inline constexpr size_t VARIANT_LENGTH = 9;
// Names longer than this are bad option data (DOS paths are far shorter; a
// Linux path may be longer than DOS allowed, but not without bound).
inline constexpr size_t MAX_OPTION_NAME = 4095;

struct ConverterOptions {
  uint16_t word = OPTW_BATCH;
  std::string modulePath;
  std::string document;
  std::string targetName;
  std::string variant = "0";
  std::string exceptionList;
  std::string fileText;
  bool hasFileText = false;
  int16_t quantity = 0;
  std::string searchText;
  bool hasSearchText = false;
  std::string extraText;
  bool hasExtraText = false;
  std::string reportFile;
  int continuation = CONTINUE_NONE;
  uint16_t objectSettings = 1;  // objects are converted; /G1 0, /GD 2, /GRR 10h, /GRE 20h, /GRER 40h
  int objectKeepType = -1;      // /GTF<n>
  std::string objectLog;        // /RL=
  bool linkRequested = false;   // an /L was met
};

}  // namespace vxr::conv
