#include "convert/engine/embedded_objects.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert/engine/dos_path.h"
#include "convert/engine/engine.h"
#include "convert/engine/idf_write.h"

extern char** environ;

namespace vxr::conv {

namespace {

constexpr uint32_t OBJECT_CHUNK = 5000;
constexpr uint16_t RAW_PICTURE_TYPE = 2;

// The spill file that holds an object's bytes or a sibling's output; it is
// deleted unless the settings keep it.
struct ObjectFile {
  Engine& engine;
  std::string name;
  ~ObjectFile() {
    if (!name.empty() && !(engine.options.objectSettings & OBJECT_KEEP_FILES)) engine.files.deleteFile(name.c_str());
  }
};

bool newObjectFile(Engine& engine, ObjectFile& file) {
  if (engine.buffers.makeTempName(engine.options.targetName.c_str(), file.name) != 0) {
    file.name.clear();
    return false;
  }
  return true;
}

// Every byte of the file as hex pairs.
bool copyFileAsHex(Engine& engine, const std::string& name) {
  const int h = engine.files.openFile(name.c_str(), OPEN_READ);
  if (h < 0) return false;
  std::vector<uint8_t> chunk(OBJECT_CHUNK);
  for (int32_t got; (got = engine.files.readFile(h, chunk.data(), OBJECT_CHUNK)) > 0;)
    for (int32_t i = 0; i < got; ++i) writeHexPair(engine.io, chunk[i]);
  engine.files.closeFile(h);
  return true;
}

}  // namespace

int getObjectConverter(int type) {
  switch (type) {
    case 1: return 610;
    case 2: return 602;
    case -1: return 0;
    default: return type;
  }
}

std::string makeConverterPath(const Engine& engine, int number, int direction) {
  const std::string& self = engine.options.modulePath;
  const size_t cut = self.find_last_of("\\/:");
  std::string path = cut == std::string::npos ? std::string() : self.substr(0, cut + 1);
  return path + "LXV" + std::to_string(number) + (direction == SIBLING_WRITER ? "T.EXE" : "F.EXE");
}

int siblingConverterExists(const Engine& engine, int number, int direction) {
  if (number <= 0) return -1;
  const std::string path = resolvePath(makeConverterPath(engine, number, direction));
  return access(path.c_str(), X_OK) == 0 ? 0 : -1;
}

int runSiblingConverter(const Engine& engine, int number, int direction, const std::string& document,
                        const std::string& output, const std::string& variant) {
  const std::string path = resolvePath(makeConverterPath(engine, number, direction));
  // A reader takes the document first and its output with /T=; a writer the other way round.
  std::vector<std::string> args = {path, direction == SIBLING_WRITER ? output : document,
                                   "/T=" + (direction == SIBLING_WRITER ? document : output), "/V" + variant, "/TWIRL"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int writeObjectHeader(Engine& engine, const EmbeddedObject& o) {
  Streams& io = engine.io;
  beginCode(io, Code::OBJECT_HEADER);
  for (const uint16_t v : {static_cast<uint16_t>(o.type), o.values[0], o.values[1], o.values[2], o.width, o.height,
                           o.extra[0], o.extra[1]})
    writeDecimalParam(io, v);
  endCode(io);
  return 0;
}

int writeEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag) {
  const bool refused = !(engine.options.objectSettings & OBJECT_CONVERSION) ||
                       (engine.options.objectKeepType >= 0 && object.type == engine.options.objectKeepType);
  const int result = refused ? -1 : convertEmbeddedObject(engine, object, source, headerFlag);
  if (result != -1) return result;
  Streams& io = engine.io;
  if (object.type == RAW_PICTURE_TYPE) {
    beginCode(io, Code::PICTURE);
    for (const uint16_t v : {uint16_t{0}, uint16_t{0}, uint16_t{0}, static_cast<uint16_t>(object.height / 20),
                             static_cast<uint16_t>(object.width / 20), uint16_t{0}})
      writeDecimalParam(io, v);
    for (int b; (b = source()) >= 0;) writeHexByteParam(io, static_cast<uint8_t>(b));
    endCode(io);
    return -1;
  }
  writeObjectHeader(engine, object);
  beginCode(io, Code::OBJECT_DATA);
  if (object.type == 1) writeDecimalParam(io, 0);
  for (int b; (b = source()) >= 0;) writeHexPair(io, static_cast<uint8_t>(b));
  io.putByte(IDF_US);
  endCode(io);
  return -1;
}

int convertEmbeddedObject(Engine& engine, EmbeddedObject& object, const ByteSource& source, int headerFlag) {
  const int number = getObjectConverter(object.type);
  if (siblingConverterExists(engine, number, SIBLING_READER) != 0) return -1;
  ObjectFile input{engine, {}}, output{engine, {}};
  if (!newObjectFile(engine, input)) return -1;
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
  const int code = newObjectFile(engine, output)
                       ? runSiblingConverter(engine, number, SIBLING_READER, input.name, output.name,
                                             std::string(1, static_cast<char>('0' + object.variant)))
                       : -1;
  const std::string& embedded = code == 0 ? output.name : input.name;
  if (code == 0) object.type = 0;
  Streams& io = engine.io;
  if (headerFlag != 0) {
    writeObjectHeader(engine, object);
    beginCode(io, Code::OBJECT_DATA);
    if (object.type == 1) writeDecimalParam(io, 0);
  }
  copyFileAsHex(engine, embedded);
  if (headerFlag != 0) {
    io.putByte(IDF_US);
    endCode(io);
  }
  // The bytes are in the output now: a sibling that could not be started
  // must not make the caller write them a second time.
  return code < 0 ? 1 : code;
}

int drainByteSource(const ByteSource& source) {
  while (source() >= 0) {
  }
  return 0;
}

}  // namespace vxr::conv
