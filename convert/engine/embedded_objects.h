// Objects embedded in a document: handed over as bytes or named by file,
// converted by a sibling converter from the converter's own directory when
// one is there and wanted, else written raw as hexadecimal data or as a
// reference. Each build line has its own rules for them (ObjectRules of
// the profile): the table in embedded_objects.cc.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/engine/profile.h"

namespace vxr::conv {

class Engine;

// The nine 16-bit fields a reader fills in.
struct EmbeddedObject {
  int16_t type = 0;        // 1, 2, a sibling converter number, or -1; 0 after a conversion
  uint16_t variant = 0;    // the sibling's /V digit ("0" is added)
  uint16_t values[3] = {};
  uint16_t width = 0, height = 0;  // scaled, twips
  uint16_t extra[2] = {};
};

// The next byte of the object, or -1 after its last.
using ByteSource = std::function<int()>;

inline constexpr int SIBLING_READER = 0, SIBLING_WRITER = 1;
// Object settings (/G options).
inline constexpr uint16_t OBJECT_CONVERSION = 0x0001;  // objects given as bytes are converted (off with /G1)
inline constexpr uint16_t OBJECT_KEEP_FILES = 0x0002;  // /GD
inline constexpr uint16_t OBJECT_BY_REFERENCE = 0x0010;  // /GRR: an object named by file is a reference
inline constexpr uint16_t OBJECT_BY_RAW_DATA = 0x0040;   // /GRER: its bytes are embedded as they are

// The sibling converters a converter may start: the ones of the set. A
// number a document asks for that is not among them is never started.
inline constexpr int KNOWN_SIBLINGS[] = {602, 606, 610, 611, 614};
bool isKnownSibling(int number);

// The sibling converter number of an object type under a build line's rules
// (0: none).
int getObjectConverter(ObjectRules rules, int type);
int getObjectConverter(const Engine& engine, int type);
// The directory of argument 0, then "LXV", the number and "F.EXE" or "T.EXE".
std::string makeConverterPath(const Engine& engine, int number, int direction);
// 0 when the sibling's program file exists, else -1.
int siblingConverterExists(Engine& engine, int number, int direction);
// The sibling's exit code, or -1 when it cannot be started.
int runSiblingConverter(Engine& engine, int number, int direction, const std::string& document,
                        const std::string& output, const std::string& variant);
// The number of the converter the recognition program "qorvant.exe" of the
// converter's directory finds for the file (0: none, or no program).
int runRecognizer(Engine& engine, const std::string& fileName);

int writeObjectHeader(Engine& engine, const EmbeddedObject& object);
// -1 when the raw bytes were written (or, where the line writes none,
// passed over), else the sibling's exit code.
int writeEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag);
// The raw path of the 57 and 58 lines: pictures and type 1 only.
int writeEmbeddedObjectV57(Engine& engine, EmbeddedObject& object, const ByteSource& source);
int convertEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag);
// An object named by file: 0 when written, -1 when not possible.
int writeFileObject(Engine& engine, EmbeddedObject& object, const std::string& fileName, int headerFlag);
// The text and CR LF at the end of the object log (/RL=), when there is one.
int logLine(Engine& engine, std::string_view text);

}  // namespace vxr::conv
