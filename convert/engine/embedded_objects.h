// Objects embedded in a document and handed over as bytes: converted by a
// sibling converter from the converter's own directory when one is there
// and wanted, else written raw as hexadecimal data.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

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
inline constexpr uint16_t OBJECT_CONVERSION = 0x0001;  // object settings: objects given as bytes are converted
inline constexpr uint16_t OBJECT_KEEP_FILES = 0x0002;  // /GD

// The sibling converter number of an object type (0: none).
int getObjectConverter(int type);
// The directory of argument 0, then "LXV", the number and "F.EXE" or "T.EXE".
std::string makeConverterPath(const Engine& engine, int number, int direction);
// 0 when the sibling's program file exists, else -1.
int siblingConverterExists(const Engine& engine, int number, int direction);
// The sibling's exit code, or -1 when it cannot be started.
int runSiblingConverter(const Engine& engine, int number, int direction, const std::string& document,
                        const std::string& output, const std::string& variant);
int writeObjectHeader(Engine& engine, const EmbeddedObject& object);
// -1 when the raw bytes were written, else the sibling's exit code.
int writeEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag);
int convertEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag);
// Reads the source to its end, writing nothing.
int drainByteSource(const ByteSource& source);

}  // namespace vxr::conv
