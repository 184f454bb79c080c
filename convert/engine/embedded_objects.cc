#include "convert/engine/embedded_objects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "convert/engine/companion_file.h"
#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {

namespace {

constexpr uint32_t OBJECT_CHUNK = 5000;
constexpr int16_t TYPE_OBJECT = 1, TYPE_PICTURE = 2;
constexpr int FIRST_CONVERTER = 500, LAST_CONVERTER = 699;

struct TypeNumber {
  int16_t type;
  int16_t number;
};

// What each build line does with objects.
struct LineRules {
  ObjectRules rules;
  bool converts;          // sibling converters for objects given as bytes
  bool fileObjects;       // objects named by file, the recognition program, the object log
  bool headerFlag;        // OBJECT_HEADER starts with 1 for type 1, 0 for any other
  bool rawKnownKindsOnly; // raw: pictures and type 1 only; other objects are not written
  bool typeIsNumber;      // a type not in the list is its own converter number
  TypeNumber numbers[5];  // types and their converters; number 0 ends the list
};

constexpr LineRules LINES[] = {
    // 39-43, 53 and 54: no object routines; what a reader hands over is
    // written raw.
    {ObjectRules::NONE, false, false, false, false, false, {}},
    {ObjectRules::LINE_57, true, false, true, true, false, {{0, 606}, {1, 610}, {2, 602}, {3, 611}}},
    {ObjectRules::LINE_58, true, true, true, true, false, {{0, 606}, {1, 610}, {2, 602}, {3, 611}, {4, 614}}},
    {ObjectRules::NEWEST, true, true, false, false, true, {{1, 610}, {2, 602}}},
};

const LineRules& rulesOf(ObjectRules rules) {
  for (const LineRules& l : LINES)
    if (l.rules == rules) return l;
  return LINES[0];
}

const LineRules& rulesOf(const Engine& engine) { return rulesOf(engine.profile().objects); }

bool keepsFiles(const Engine& engine) { return (engine.options.objectSettings & OBJECT_KEEP_FILES) != 0; }

// A spill file that holds an object's bytes or a sibling's output. It goes
// when the routine ends, by any way (a fatal error unwinds through here
// too), unless the settings keep it.
struct ObjectFile {
  Engine& engine;
  std::string name;
  ~ObjectFile() {
    if (!name.empty() && !keepsFiles(engine)) engine.files.deleteFile(name.c_str());
  }
  bool make() {
    if (engine.buffers.makeTempName(engine.options.targetName.c_str(), name) == 0) return true;
    name.clear();
    return false;
  }
};

// Every byte of the file as hex pairs; false when it cannot be opened.
bool copyFileAsHex(Engine& engine, const std::string& name) {
  const int h = engine.files.openFile(name.c_str(), OPEN_READ);
  if (h < 0) return false;
  std::vector<uint8_t> chunk(OBJECT_CHUNK);
  for (int32_t got; (got = engine.files.readFile(h, chunk.data(), OBJECT_CHUNK)) > 0;)
    for (int32_t i = 0; i < got; ++i) writeHexPair(engine.io, chunk[static_cast<size_t>(i)]);
  engine.files.closeFile(h);
  return true;
}

// The header and OBJECT_DATA around a file's bytes (steps 5 and 6 of an
// object's conversion).
void embedFile(Engine& engine, const EmbeddedObject& object, const std::string& name, int headerFlag) {
  Streams& io = engine.io;
  if (headerFlag != 0) {
    writeObjectHeader(engine, object);
    beginCode(io, Code::OBJECT_DATA);
    if (object.type == TYPE_OBJECT) writeDecimalParam(io, 0);
  }
  copyFileAsHex(engine, name);
  if (headerFlag != 0) {
    io.putByte(IDF_US);
    endCode(io);
  }
}

void writePicture(Engine& engine, const EmbeddedObject& object, const ByteSource& source) {
  Streams& io = engine.io;
  beginCode(io, Code::PICTURE);
  for (const uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{0}, static_cast<uint16_t>(object.height / 20),
                           static_cast<uint16_t>(object.width / 20), uint16_t{0}})
    writeDecimalParam(io, v);
  for (int b; (b = source()) >= 0;) writeHexByteParam(io, static_cast<uint8_t>(b));
  endCode(io);
}

void writeObjectData(Engine& engine, const EmbeddedObject& object, const ByteSource& source) {
  Streams& io = engine.io;
  writeObjectHeader(engine, object);
  beginCode(io, Code::OBJECT_DATA);
  if (object.type == TYPE_OBJECT) writeDecimalParam(io, 0);
  for (int b; (b = source()) >= 0;) writeHexPair(io, static_cast<uint8_t>(b));
  io.putByte(IDF_US);
  endCode(io);
}

std::string converterDirectory(const Engine& engine) {
  const std::string& self = engine.options.modulePath;
  const size_t cut = self.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : self.substr(0, cut + 1);
}

}  // namespace

bool isKnownSibling(int number) {
  return std::find(std::begin(KNOWN_SIBLINGS), std::end(KNOWN_SIBLINGS), number) != std::end(KNOWN_SIBLINGS);
}

int getObjectConverter(ObjectRules rules, int type) {
  const LineRules& line = rulesOf(rules);
  if (!line.converts) return 0;
  int number = line.typeIsNumber && type > 0 ? type : 0;
  for (const TypeNumber& t : line.numbers) {
    if (t.number == 0) break;
    if (t.type == type) number = t.number;
  }
  // A document's data never chooses a program outside the set.
  return isKnownSibling(number) ? number : 0;
}

int getObjectConverter(const Engine& engine, int type) { return getObjectConverter(engine.profile().objects, type); }

std::string makeConverterPath(const Engine& engine, int number, int direction) {
  return converterDirectory(engine) + "LXV" + std::to_string(number) + (direction == SIBLING_WRITER ? "T.EXE" : "F.EXE");
}

int siblingConverterExists(Engine& engine, int number, int direction) {
  if (!isKnownSibling(number)) return -1;
  std::string path = makeConverterPath(engine, number, direction);
  if (engine.files.fileExists(path.c_str()) == 0) return 0;
  // A program built without an extension is found by its DOS name.
  path.erase(path.size() - 4);
  return engine.files.fileExists(path.c_str()) == 0 ? 0 : -1;
}

int runSiblingConverter(Engine& engine, int number, int direction, const std::string& document,
                        const std::string& output, const std::string& variant) {
  if (!isKnownSibling(number)) return -1;
  // A reader takes the document first and its output with /T=; a writer the other way round.
  const bool writer = direction == SIBLING_WRITER;
  return engine.files.runProgram(makeConverterPath(engine, number, direction),
                                 {writer ? output : document, "/T=" + (writer ? document : output), "/V" + variant,
                                  "/TWIRL"});
}

// The result word is a file here: the recognition program writes the
// converter's number into the file named after -F, in decimal.
int runRecognizer(Engine& engine, const std::string& fileName) {
  if (!rulesOf(engine).fileObjects) return 0;
  const std::string program = converterDirectory(engine) + "qorvant.exe";
  if (engine.files.fileExists(program.c_str()) != 0) return 0;
  ObjectFile result{engine, {}};
  if (!result.make()) return 0;
  if (engine.files.runProgram(program, {fileName, "-F" + result.name, "-V00000000"}) < 0) return 0;
  const int h = engine.files.openFile(result.name.c_str(), OPEN_READ);
  if (h < 0) return 0;
  char text[8] = {};
  const int32_t got = engine.files.readFile(h, text, sizeof text - 1);
  engine.files.closeFile(h);
  int number = 0;
  for (int32_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
  return number & 0xFFFF;
}

int writeObjectHeader(Engine& engine, const EmbeddedObject& o) {
  Streams& io = engine.io;
  const uint16_t first = rulesOf(engine).headerFlag ? (o.type == TYPE_OBJECT ? 1 : 0) : static_cast<uint16_t>(o.type);
  beginCode(io, Code::OBJECT_HEADER);
  for (const uint16_t v : {first, o.values[0], o.values[1], o.values[2], o.width, o.height, o.extra[0], o.extra[1]})
    writeDecimalParam(io, v);
  endCode(io);
  return 0;
}

int writeEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag) {
  const LineRules& line = rulesOf(engine);
  const bool refused = !line.converts || !(engine.options.objectSettings & OBJECT_CONVERSION) ||
                       (engine.options.objectKeepType >= 0 && object.type == engine.options.objectKeepType);
  const int result = refused ? -1 : convertEmbeddedObject(engine, object, source, headerFlag);
  if (result != -1) return result;
  if (line.rawKnownKindsOnly) return writeEmbeddedObjectV57(engine, object, source);
  if (object.type == TYPE_PICTURE) writePicture(engine, object, source);
  else writeObjectData(engine, object, source);
  return -1;
}

int writeEmbeddedObjectV57(Engine& engine, EmbeddedObject& object, const ByteSource& source) {
  if (object.type == TYPE_PICTURE) writePicture(engine, object, source);
  else if (object.type == TYPE_OBJECT) writeObjectData(engine, object, source);
  else while (source() >= 0) {
    }
  return -1;
}

int convertEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag) {
  const int number = getObjectConverter(engine, object.type);
  if (siblingConverterExists(engine, number, SIBLING_READER) != 0) return -1;
  ObjectFile input{engine, {}}, output{engine, {}};
  if (!input.make()) return -1;
  bool exists = false;
  const int h = engine.files.createNewFile(input.name.c_str(), &exists);
  if (h < 0) {
    input.name.clear();
    return -1;
  }
  std::vector<uint8_t> chunk;
  chunk.reserve(OBJECT_CHUNK);
  bool written = true;
  auto flush = [&] {
    if (!chunk.empty() && engine.files.writeFile(h, chunk.data(), static_cast<uint32_t>(chunk.size())) <= 0) written = false;
    chunk.clear();
  };
  for (int b; written && (b = source()) >= 0;) {
    chunk.push_back(static_cast<uint8_t>(b));
    if (chunk.size() == OBJECT_CHUNK) flush();
  }
  flush();
  engine.files.closeFile(h);
  // A write that wrote nothing: the bytes go the raw way (what the source still has).
  if (!written) return -1;
  const int code = output.make() ? runSiblingConverter(engine, number, SIBLING_READER, input.name, output.name,
                                                       std::string(1, static_cast<char>('0' + object.variant % 10)))
                                 : -1;
  if (code == 0) object.type = 0;
  embedFile(engine, object, code == 0 ? output.name : input.name, headerFlag);
  // The bytes are in the output now: a sibling that could not be started
  // must not make the caller write them a second time.
  return code < 0 ? 1 : code;
}

int writeFileObject(Engine& engine, EmbeddedObject& object, const std::string& fileName, int headerFlag) {
  if (!rulesOf(engine).fileObjects) return -1;
  logLine(engine, fileName);
  Streams& io = engine.io;
  const uint16_t settings = engine.options.objectSettings;
  // The name comes from the document: only a regular file beside it is
  // read or handed to a program; any other name stays a reference.
  const std::string path = documentDirectory(engine.options.document) + fileName;
  const bool beside = isBareFileName(fileName) && engine.files.fileExists(path.c_str()) == 0;
  if ((settings & OBJECT_BY_REFERENCE) || !beside) {
    beginCode(io, Code::FILE_REFERENCE);
    writeTextParam(io, fileName);
    writeDecimalParam(io, object.width);
    writeDecimalParam(io, object.height);
    endCode(io);
    return 0;
  }
  if (settings & OBJECT_BY_RAW_DATA) {
    if (engine.files.fileExists(path.c_str()) != 0) return -1;
    beginCode(io, Code::FILE_OBJECT);
    writeTextParam(io, fileName);
    writeDecimalParam(io, object.width);
    writeDecimalParam(io, object.height);
    if (!copyFileAsHex(engine, path)) return -1;
    io.putByte(IDF_US);
    endCode(io);
    return 0;
  }
  const int number = object.type == -1 ? runRecognizer(engine, path) : getObjectConverter(engine, object.type);
  if (number < FIRST_CONVERTER || number > LAST_CONVERTER || !isKnownSibling(number)) return -1;
  const int keptNumber =
      engine.options.objectKeepType >= 0 ? getObjectConverter(engine, engine.options.objectKeepType) : -1;
  if (number == keptNumber) {
    embedFile(engine, object, path, headerFlag);
    return 0;
  }
  if (siblingConverterExists(engine, number, SIBLING_READER) != 0) return -1;
  ObjectFile output{engine, {}};
  if (!output.make()) return -1;
  if (runSiblingConverter(engine, number, SIBLING_READER, path, output.name,
                          std::string(1, static_cast<char>('0' + object.variant % 10))) != 0)
    return -1;
  object.type = 0;
  embedFile(engine, object, output.name, headerFlag);
  return 0;
}

int logLine(Engine& engine, std::string_view text) {
  const std::string& log = engine.options.objectLog;
  if (log.empty() || !rulesOf(engine).fileObjects) return 0;
  const int h = engine.files.openFile(log.c_str(), OPEN_APPEND);
  if (h < 0) return 0;
  std::string line(text);
  line += "\r\n";
  engine.files.writeFile(h, line.data(), static_cast<uint32_t>(line.size()));
  engine.files.closeFile(h);
  return 0;
}

}  // namespace vxr::conv
