/*
 * Decides from a file's first eight bytes whether it is a ZIP archive, part of a spanned set or
 * something else. When the bytes settle nothing, the volume label of the drive named in the path
 * is consulted.
 */
#include "zip/front/archive_kind.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"

namespace vxr::zip {

namespace {

constexpr uint8_t LOCAL_HEADER[4] = {'P', 'K', 3, 4};
constexpr uint8_t SPANNING_MARK[4] = {'P', 'K', 7, 8};
constexpr uint8_t NO_MARK[4] = {0, 0, 0, 0};
constexpr std::string_view SPANNED_LABEL = "PKBACK#.";
constexpr size_t DTA_NAME = 0x1E;

bool starts(std::span<const uint8_t> b, size_t at, const uint8_t (&sig)[4]) {
  return b.size() >= at + 4 && std::memcmp(b.data() + at, sig, 4) == 0;
}

}  // namespace

std::optional<ArchiveKind> kind_of_header(std::span<const uint8_t> first) {
  // A file too short to judge is settled as KIND_OTHER, and so is a failed read, which arrives as
  // an empty span; neither reaches the label test.
  if (first.size() < 8) return KIND_OTHER;
  if (starts(first, 0, LOCAL_HEADER)) return KIND_ZIP;
  if (starts(first, 0, SPANNING_MARK)) return KIND_SPANNED;
  // A spanned archive that ended on its first disk has its mark zeroed.
  if (starts(first, 0, NO_MARK) && starts(first, 4, LOCAL_HEADER)) return KIND_ZIP;
  return std::nullopt;
}

// Only the start has to match, so "PKBACK#.001" passes; a shorter label simply compares unequal.
bool is_spanned_label(std::string_view label) { return label.substr(0, SPANNED_LABEL.size()) == SPANNED_LABEL; }

KindResult detect_archive_kind(dos::Dos& d, std::string_view path, KindOpen mode) {
  KindResult r;
  // COMPRESS asks for write access as well, so a file that can only be read fails to open in that
  // mode.
  auto h = d.open(path, mode == KindOpen::COMPRESS ? dos::OPEN_READ_WRITE : dos::OPEN_READ);
  if (!h.ok()) return r;
  r.exists = true;
  std::array<uint8_t, 8> first{};
  auto n = d.read(h.value, first.data(), uint32_t(first.size()));
  d.close(h.value);
  std::optional<ArchiveKind> k = kind_of_header(std::span(first.data(), n.ok() ? n.value : 0));
  if (k) {
    r.kind = *k;
    return r;
  }
  // The label of the file's drive: find-first of "X:*.*" for labels alone.
  if (path.size() < 2 || path[1] != ':') return r;
  std::array<uint8_t, dos::DTA_SIZE> dta{};
  uint8_t* old = d.dta();
  // The search writes its result to the current DTA, so a local one keeps the caller's intact. The
  // old address must be back before returning, since this buffer lives on the stack.
  d.set_dta(dta.data());
  std::string pattern = std::string(1, path[0]) + ":*.*";
  bool found = d.find_first(pattern, dos::ATTR_VOLUME).ok();
  d.set_dta(old);
  if (found) {
    const char* name = reinterpret_cast<const char*>(dta.data() + DTA_NAME);
    if (is_spanned_label(std::string_view(name, strnlen(name, 13)))) r.kind = KIND_SPANNED;
  }
  return r;
}

}  // namespace vxr::zip
