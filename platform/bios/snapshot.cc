#include "platform/bios/snapshot.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/bios/cp437.h"
#include "platform/bios/text_screen.h"

namespace vxr::bios {

std::string snapshot_text(const TextScreen& screen) {
  CursorState c = screen.cursor();
  char head[128];
  std::snprintf(head, sizeof head, "vxr-screen rows=%d cols=%d mode=%02X cursor=%d,%d shape=%04X visible=%d\n",
                screen.rows(), screen.columns(), screen.mode(), c.row + 1, c.col + 1, c.shape, c.visible ? 1 : 0);
  std::string out = head;
  out.reserve(out.size() + size_t(screen.rows()) * (screen.columns() * 5 + 2));
  for (int r = 0; r < screen.rows(); ++r) {
    for (int col = 0; col < screen.columns(); ++col) append_cp437(out, screen.char_at(r, col));
    out += '\n';
  }
  static const char HEX[] = "0123456789ABCDEF";
  for (int r = 0; r < screen.rows(); ++r) {
    for (int col = 0; col < screen.columns(); ++col) {
      uint8_t a = screen.attr_at(r, col);
      out += HEX[a >> 4];
      out += HEX[a & 15];
    }
    out += '\n';
  }
  return out;
}

int replace_file(const std::string& path, std::string_view data) {
  // A name of our own beside the target: mkostemp creates it with O_EXCL, so
  // a file or link planted there is never opened, and only we can write it.
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int e = 0;
  size_t done = 0;
  while (done < data.size() && !e) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) e = n < 0 ? errno : EIO;
    else done += size_t(n);
  }
  // The mode a new file would get; the temporary was private until now.
  mode_t mask = umask(0);
  umask(mask);
  if (!e && fchmod(fd, 0666 & ~mask) != 0) e = errno;
  if (close(fd) != 0 && !e) e = errno;
  if (!e && rename(tmp.c_str(), path.c_str()) != 0) e = errno;
  if (e) unlink(tmp.c_str());
  return e;
}

int write_snapshot_file(const TextScreen& screen, const std::string& dir, const std::string& name) {
  return replace_file(dir + "/" + name + ".txt", snapshot_text(screen));
}

}  // namespace vxr::bios
