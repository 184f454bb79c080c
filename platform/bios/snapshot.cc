#include "platform/bios/snapshot.h"

#include <fcntl.h>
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

int write_snapshot_file(const TextScreen& screen, const std::string& dir, const std::string& name) {
  std::string text = snapshot_text(screen);
  std::string path = dir + "/" + name + ".txt";
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : EIO;
      close(fd);
      unlink(tmp.c_str());
      return e;
    }
    done += size_t(n);
  }
  if (close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    unlink(tmp.c_str());
    return e;
  }
  return 0;
}

}  // namespace vxr::bios
