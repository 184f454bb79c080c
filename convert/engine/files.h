// The engine's file layer: files by DOS handle, opened in the four ways a
// converter needs, with the link-mode pseudo file as handle 0. Names are
// DOS names ("C:\WORK\vxr_view.tmp", any case) or, for a program started
// from a shell, Linux paths (the working directory is the current drive and
// directory); the DOS layer resolves both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::dos {
class Dos;
}

namespace vxr::conv {

class Engine;

// openFile modes.
inline constexpr int OPEN_READ = 1;     // an existing file, read only
inline constexpr int OPEN_CREATE = 2;   // a new empty file; an existing one is replaced at the end
inline constexpr int OPEN_UPDATE = 3;   // read and write, created when missing
inline constexpr int OPEN_APPEND = 4;   // as 3, positioned at the end

class FileLayer {
 public:
  static constexpr int LINK_HANDLE = 0;
  static constexpr int FIRST_HANDLE = 5;  // 0-4 belong to the standard devices

  explicit FileLayer(Engine& engine) : engine_(engine) {}
  ~FileLayer();
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  // A handle, or -1. Any mode but 1-4 fails.
  int openFile(const char* name, int mode);
  int openFileCompat(const char* name, int mode, int /*ignored*/) { return openFile(name, mode); }
  // Bytes read (0 at the end), or -1.
  int32_t readFile(int handle, void* buffer, uint32_t count);
  // Bytes written, or -1. Fewer than asked means the disk is full. A count
  // of 0 writes nothing and returns 0. Handle 0 in link mode goes to the caller.
  int32_t writeFile(int handle, const void* buffer, uint32_t count);
  // The new position, or -1. Origin 0 start, 1 current, 2 end.
  int64_t seekFile(int handle, int64_t offset, int origin);
  // 0 or -1; handle 0 in link mode is never closed. A file that replaces
  // another takes its place now (-1 when it cannot).
  int closeFile(int handle);
  int closeHandle(int handle) { return closeFile(handle); }
  int deleteFile(const char* name);
  // 0, or -1 when the old name is missing or the new one exists.
  int renameFile(const char* from, const char* to);
  // The size of a normal file, 0 when there is none.
  uint32_t getFileSize(const char* name);
  // 0 when a normal file of that name exists, else -1.
  int fileExists(const char* name);

  // Spill files: a new file only (never one that exists, never through a
  // link), 0600. -1 with *exists set when the name is taken.
  int createNewFile(const char* name, bool* exists);
  // An existing file (not a device) for reading and writing.
  int reopenFile(const char* name);
  // Ends the file at its current position. 0 or -1.
  int truncateFile(int handle);

  // Starts a program (a DOS name) through the DOS layer's EXEC, with an
  // argument vector that reaches it word for word, and waits for it: its
  // exit code, or -1 when it could not be started.
  int runProgram(const std::string& program, const std::vector<std::string>& arguments);

  // Whether this run opened a file of that name (any mode, still open or not).
  bool wasOpened(const char* name) const;

  // A file created over an existing one is written under a private name
  // beside it and takes the old one's place when it is closed, so a run that
  // fails on the way (a full disk) leaves the old file whole. At the end of
  // a run that succeeded, what is still open is closed so: 0, or -1 when a
  // file could not take its place (its text is then under the private name).
  int commitReplacements();
  // The end of a run that failed: the new texts go, the old files stay.
  void abandonReplacements();

 private:
  friend class Engine;
  // A handle is a DOS handle, or (numbered from 20 on) a character device
  // of this machine named by its Linux path, such as /dev/null.
  enum class Kind : uint8_t { FREE, DOS, DEVICE };
  struct Entry {
    Kind kind = Kind::FREE;
    int fd = -1;  // DEVICE only
  };

  // The process's DOS unless the run was given one.
  dos::Dos& dos();
  void useDos(dos::Dos* d) { dos_ = d; }
  const Entry* entryOf(int handle) const;
  int adoptDos(uint16_t handle, const char* name, bool recordName = true);
  int createReplacement(const std::string& dosTarget, const char* name);
  int commitReplacement(size_t index);
  int openLinuxDevice(const char* name, int mode);
  bool isDevice(uint16_t handle);
  // Whether a name stands for a file that may be deleted: a regular file
  // (a device or a directory of that name never is).
  bool isPlainFile(const std::string& name);
  // The name for the DOS layer: relative names of a program left at the
  // root are made absolute on the Linux working directory.
  std::string dosName(const char* name) const;

  Engine& engine_;
  dos::Dos* dos_ = nullptr;
  std::string shellDirectory_;            // see dosName
  std::vector<Entry> entries_;            // by handle
  std::vector<std::string> openedNames_;  // the names this run opened, as given
  struct Replacement {
    std::string temp;    // DOS name of the new text while it is written
    std::string target;  // DOS name of the file it replaces
    std::string given;   // the target's name as the caller gave it
    int handle;          // -1 once closed
  };
  std::vector<Replacement> replacements_;
  bool replaceFailed_ = false;
};

// Small helpers the readers share.
inline constexpr int MAX_PATH_LENGTH = 128;
inline int maxPathLength() { return MAX_PATH_LENGTH; }
void reverseString(char* text);
// Parts of a path: the name without extension, the directory (with its
// trailing separator) or the extension (without the dot).
enum class PathPart { NAME, DIRECTORY, EXTENSION };
std::string splitPath(std::string_view path, PathPart part);
// directory + name + "." + extension (no dot when the extension is empty).
std::string joinPath(std::string_view directory, std::string_view name, std::string_view extension);
// Eight bytes from the clock: day of week, year - 1980 (as the low byte of the
// year plus 44h), month, day, hour, minute, second, hundredths.
void makeDateStamp(uint8_t out[8]);

}  // namespace vxr::conv
