/*
 * Gives the decoder tests their common ground: it runs a conversion, reads the result back through
 * the same store, and turns it into plain RGB that can be compared with a peer program's output or
 * a PNG snapshot. The usual path is decode_file, then to_rgb, then first_difference against
 * peer_image. Other helpers make test pictures, write them as PPM or PBM, and start the viewer
 * through the host program. A conversion failure shows in Decoded::result, and an unreadable peer
 * picture or snapshot comes back as an empty Image.
 */
#include "picture/shell/tests/picture_check.h"

#include <png.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vxr::picture::testing_support {

namespace fs = std::filesystem;

Decoded decode_file(const fs::path& picture, DecoderEntry decoder, const fs::path& dir, size_t memory,
                    const ConsoleHooks& hooks) {
  Decoded d;
  fs::path tmp = dir / "vxr_view.tmp";
  // A file left by an earlier run must not be mistaken for this conversion's output.
  fs::remove(tmp);
  ConvertedPictureStore store;
  ProgressBox box(hooks, 7);
  d.result = convert_picture(picture.string(), tmp.string(), decoder, store, box, memory);
  // Taken before the store is reopened and even when the conversion failed, so a test can tell
  // whether the picture stayed in memory or went to the file.
  d.on_disk = store.on_disk();
  if (d.result != 0) return d;
  uint8_t head[CP_HEADER_SIZE];
  // The header is read first because the rows follow it directly and its total_bytes says how many
  // to ask for. A short read of either one turns a successful conversion into PV_TEMP_OPEN.
  if (store.temp_open_for_display(tmp.string()) != 0 || store.temp_read(head, sizeof head) != sizeof head) {
    d.result = PV_TEMP_OPEN;
    return d;
  }
  d.header.unpack(head);
  d.rows.resize(d.header.total_bytes);
  if (store.temp_read(d.rows.data(), d.rows.size()) != d.rows.size()) d.result = PV_TEMP_OPEN;
  store.temp_finish();
  fs::remove(tmp);
  return d;
}

Image to_rgb(const Decoded& d, const uint8_t ink[3], const uint8_t paper[3]) {
  static const uint8_t BLACK[3] = {0, 0, 0}, WHITE[3] = {255, 255, 255};
  if (!ink) ink = BLACK;
  if (!paper) paper = WHITE;
  Image img{d.header.width, d.header.height, {}};
  // The header's sizes are signed; a negative one would become a huge count in the size_t casts
  // below.
  if (img.width <= 0 || img.height <= 0) return img;
  img.rgb.reserve(size_t(img.width) * size_t(img.height) * 3);
  for (int y = 0; y < img.height; y++) {
    // Rows are found by the stored bytes_per_row and not by the width, as a row may be longer than
    // its pixels need.
    const uint8_t* row = d.rows.data() + size_t(y) * size_t(d.header.bytes_per_row);
    for (int x = 0; x < img.width; x++) {
      const uint8_t* px;
      // In 1-bit rows the leftmost pixel is the top bit: x = 10 lies in byte 1, shifted right by 7
      // - 2 = 5. Otherwise the byte is a palette index, and index 5 starts at palette byte 15.
      if (d.header.storage == 1)
        px = (row[x >> 3] >> (7 - (x & 7))) & 1 ? ink : paper;
      else
        px = d.header.palette + 3 * row[x];
      img.rgb.insert(img.rgb.end(), px, px + 3);
    }
  }
  return img;
}

Image peer_image(const std::string& command) {
  Image img;
  // The parentheses make the redirection and the pipe apply to the whole command, even if it is a
  // pipeline itself. pamdepth brings the samples to maxval 255 and ppmtoppm settles the format as
  // PPM.
  std::string cmd = "(" + command + ") 2>/dev/null | pamdepth 255 2>/dev/null | ppmtoppm 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return img;
  std::vector<uint8_t> b;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) b.insert(b.end(), buf, buf + n);
  // The shell reports the status of the last program in the pipe only, so the header and length
  // checks below are needed too.
  if (pclose(p) != 0) return img;
  size_t at = 0;
  // Skips white space and # comments, then collects up to the next white space and leaves `at` on
  // that byte.
  auto token = [&]() {
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') at++;
      else
        at++;
    }
    std::string t;
    while (at < b.size() && !std::isspace(b[at])) t += char(b[at++]);
    return t;
  };
  if (token() != "P6") return img;
  int w = std::stoi(token()), h = std::stoi(token());
  if (token() != "255") return img;
  // Exactly one white space byte ends the header. Skipping more could swallow pixels whose values
  // look like white space.
  at++;
  if (b.size() - at != size_t(w) * size_t(h) * 3) return img;
  img.width = w;
  img.height = h;
  img.rgb.assign(b.begin() + long(at), b.end());
  return img;
}

std::string first_difference(const Image& ours, const Image& peer) {
  // Sizes are compared first because the loop below indexes both pictures by the length of ours.
  // Two empty images count as equal, so a caller must check separately that a picture was read.
  if (ours.width != peer.width || ours.height != peer.height)
    return "size " + std::to_string(ours.width) + "x" + std::to_string(ours.height) + " against " +
           std::to_string(peer.width) + "x" + std::to_string(peer.height);
  for (size_t i = 0; i < ours.rgb.size(); i += 3)
    if (ours.rgb[i] != peer.rgb[i] || ours.rgb[i + 1] != peer.rgb[i + 1] || ours.rgb[i + 2] != peer.rgb[i + 2]) {
      // With a width of 10, byte 69 belongs to pixel 23, reported as (3, 2).
      size_t px = i / 3;
      char text[160];
      std::snprintf(text, sizeof text, "pixel (%zu, %zu): ours %u,%u,%u, peer %u,%u,%u", px % size_t(ours.width),
                    px / size_t(ours.width), ours.rgb[i], ours.rgb[i + 1], ours.rgb[i + 2], peer.rgb[i],
                    peer.rgb[i + 1], peer.rgb[i + 2]);
      return text;
    }
  return "";
}

Image read_png(const fs::path& p) {
  Image out;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return out;
  // The format has to be set between the two read calls, since PNG_IMAGE_SIZE computes the buffer
  // from it. The stride of 0 below asks for rows without padding.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return out;
  out.width = int(img.width);
  out.height = int(img.height);
  out.rgb = std::move(rgb);
  return out;
}

int run_viewer_from_host(const fs::path& dir, const std::string& viewer, const std::string& picture,
                         const std::string& script) {
  const std::string bin = VXR_BIN_DIR;
  fs::create_directories(dir / "snap");
  // The cd makes the relative name vxr_view.tmp land in `dir`, so runs in different directories
  // keep their files apart.
  std::string cmd = "cd '" + dir.string() + "' && '" + bin + "/vxr' --keys-text '" + script + "' --snap-dir '" +
                    (dir / "snap").string() + "' --t1 '" + picture + " vxr_view.tmp " + bin +
                    "/vxr_gdrv.vxp' --t2 " + viewer + " --t3 80 testmod_b.vxp </dev/null >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int pixel_index(const Decoded& d, int x, int y) {
  const uint8_t* row = d.rows.data() + size_t(y) * size_t(d.header.bytes_per_row);
  if (d.header.storage == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 1;
  return row[x];
}

// `w` must not exceed the picture's width, because each row is copied for `w` pixels without a
// check.
Image crop(const Image& img, int w, int h) {
  Image out{w, h, {}};
  for (int y = 0; y < h && y < img.height; y++) {
    const uint8_t* row = img.rgb.data() + size_t(y) * size_t(img.width) * 3;
    out.rgb.insert(out.rgb.end(), row, row + size_t(w) * 3);
  }
  return out;
}

Image pattern(int w, int h, int colours, uint32_t seed) {
  Image img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The generator has no other state than `seed`, so the same arguments give the same picture
      // in every run.
      seed = seed * 1103515245u + 12345u;
      // Without noise a colour holds for three pixels across and two rows down; about a third of
      // the pixels get a random offset. For x = 7, y = 4 and 16 colours, c is 2 + 2 = 4, which
      // gives the pixel 148, 211, 145.
      int c = ((x / 3 + y / 2) + ((seed >> 16) % 3 == 0 ? int(seed >> 20) : 0)) % colours;
      uint8_t* px = &img.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      px[0] = uint8_t(c * 37);
      px[1] = uint8_t(255 - c * 11);
      px[2] = uint8_t(c * 97 + 13);
    }
  return img;
}

std::vector<std::string> screen_rows(const fs::path& snap) {
  std::ifstream f(snap);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// A missing file gives an empty vector, just as an empty file does.
std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_ppm(const fs::path& p, const Image& img) {
  std::string head = "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
  std::vector<uint8_t> b(head.begin(), head.end());
  b.insert(b.end(), img.rgb.begin(), img.rgb.end());
  spit(p, b);
}

void write_pbm(const fs::path& p, const Image& img) {
  std::string head = "P4\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n";
  std::vector<uint8_t> b(head.begin(), head.end());
  // PBM rows are padded to whole bytes: 9 pixels take 2 bytes, and pixel 9 of a wider row is bit
  // 40h of the second.
  size_t row_bytes = (size_t(img.width) + 7) / 8;
  for (int y = 0; y < img.height; y++) {
    std::vector<uint8_t> row(row_bytes, 0);
    for (int x = 0; x < img.width; x++)
      if (img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3] == 0) row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
    b.insert(b.end(), row.begin(), row.end());
  }
  spit(p, b);
}

}  // namespace vxr::picture::testing_support
