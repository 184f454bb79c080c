// What the decoders' tests share: a picture converted with a decoder and read
// back from the converted picture file, its pixels as RGB, and a peer
// program's picture read as PPM, so the two compare byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/shell/conversion.h"

namespace vxr::picture::testing_support {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top down
  bool operator==(const Image&) const = default;
};

struct Decoded {
  int result = 0;
  ConvertedPictureHeader header;
  std::vector<uint8_t> rows;  // total bytes of rows as stored
  int on_disk = 0;
};

// Converts `picture` into `dir`/vxr_view.tmp with the store's memory block at
// most `memory` bytes, reads the converted picture back and removes the file.
Decoded decode_file(const std::filesystem::path& picture, DecoderEntry decoder, const std::filesystem::path& dir,
                    size_t memory = size_t(1) << 22, const ConsoleHooks& hooks = {});

// The pixels through the palette; for 1-bit pictures set bits are `ink`,
// clear bits `paper`.
Image to_rgb(const Decoded& d, const uint8_t ink[3] = nullptr, const uint8_t paper[3] = nullptr);

// The picture a command writes on its standard output in any PNM form, at
// maxval 255 as PPM. An empty image when the command fails.
Image peer_image(const std::string& command);

// Where two pictures first differ, "" when they are equal.
std::string first_difference(const Image& ours, const Image& peer);

// A PNG snapshot's pixels; an empty image when it cannot be read.
Image read_png(const std::filesystem::path& p);

// Runs `viewer` (a program in the bin folder) the way a module's result 4
// has the host stand-in run it: table 1 "picture vxr_view.tmp driver" and
// table 2 the viewer, under a key script, in `dir`, snapshots in `dir`/snap.
// The run's exit status.
int run_viewer_from_host(const std::filesystem::path& dir, const std::string& viewer, const std::string& picture,
                         const std::string& script);

// The palette index of pixel (x, y); in 1-bit rows a set bit (ink) is index 0.
int pixel_index(const Decoded& d, int x, int y);

// The top-left `w` x `h` pixels of a picture.
Image crop(const Image& img, int w, int h);

// A picture of up to `colours` colours in runs and noise, so that rows both
// repeat and vary.
Image pattern(int w, int h, int colours, uint32_t seed);

// The lines of a text screen snapshot: [0] is its header, [r] screen row r.
std::vector<std::string> screen_rows(const std::filesystem::path& snap);

std::vector<uint8_t> slurp(const std::filesystem::path& p);
void spit(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
// A PPM file of the given pixels.
void write_ppm(const std::filesystem::path& p, const Image& img);
// A PBM file of the given pixels: those with a red of 0 are ink.
void write_pbm(const std::filesystem::path& p, const Image& img);

}  // namespace vxr::picture::testing_support
