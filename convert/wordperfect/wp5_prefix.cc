// The document header, the prefix index blocks and the packets the reader
// keeps. Every offset and length from the file is checked against the file's
// size before anything is read or taken for it.
#include <cstring>

#include "convert/engine/exit_codes.h"
#include "convert/wordperfect/shared_routines.h"
#include "convert/wordperfect/wp5_internal.h"

namespace vxr::wp::wp5 {
namespace {

constexpr uint32_t READ_CHUNK = 4096;

uint32_t longAt(const uint8_t* p) {
  return static_cast<uint32_t>(readWordAt(p)) | (static_cast<uint32_t>(readWordAt(p + 2)) << 16);
}

// Reads exactly length bytes at offset, 4096 at a time. 0 or 2.
int readAt(conv::FileLayer& files, int handle, uint32_t offset, uint32_t length, Bytes& into) {
  into.resize(length);
  if (files.seekFile(handle, offset, 0) != offset) return conv::ERR_READ;
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min(READ_CHUNK, length - done);
    const int32_t got = files.readFile(handle, into.data() + done, n);
    if (got != static_cast<int32_t>(n)) return conv::ERR_READ;
    done += n;
  }
  return 0;
}

bool isKept(uint16_t type) {
  return type == PACKET_SUMMARY || type == PACKET_INITIAL_CODES || type == PACKET_FONT_NAMES ||
         type == PACKET_PICTURES || type == PACKET_INITIAL_FONT || type == PACKET_FONT_DESCRIPTORS ||
         (type >= PACKET_FIRST_STYLE && type <= PACKET_LAST_STYLE);
}

}  // namespace

int readPrefix(conv::FileLayer& files, int handle, uint32_t fileSize, Prefix& prefix) {
  prefix.fileSize = fileSize;
  uint8_t head[HEADER_SIZE];
  if (files.seekFile(handle, 0, 0) != 0) return conv::ERR_READ;
  const int32_t got = files.readFile(handle, head, HEADER_SIZE);
  if (got < 0) return conv::ERR_READ;
  if (got < static_cast<int32_t>(HEADER_SIZE)) return conv::ERR_INVALID_DOCUMENT;
  if (std::memcmp(head, SIGNATURE, sizeof SIGNATURE) != 0 || head[HEADER_PRODUCT] != PRODUCT_WORDPERFECT ||
      head[HEADER_FILE_TYPE] != FILE_TYPE_DOCUMENT || head[HEADER_MAJOR_VERSION] == MAJOR_VERSION_WP6)
    return conv::ERR_INVALID_DOCUMENT;
  if (readWordAt(head + HEADER_KEY) != 0) return conv::ERR_ENCRYPTED;
  prefix.textOffset = longAt(head + HEADER_TEXT_OFFSET);
  // The text cannot start inside the header or beyond the end of the file.
  if (prefix.textOffset < HEADER_SIZE || prefix.textOffset > fileSize) return conv::ERR_INVALID_DOCUMENT;
  prefix.version = head[HEADER_MINOR_VERSION] == 0 ? 0 : 1;

  // Kept packets together never hold more bytes than the file has: two
  // entries naming the same bytes over and over are a bad packet too.
  uint64_t keptBytes = 0;
  uint32_t block = FIRST_INDEX_BLOCK;
  while (block != 0 && uint64_t{block} + INDEX_BLOCK_SIZE <= fileSize) {
    Bytes b;
    if (const int r = readAt(files, handle, block, INDEX_BLOCK_SIZE, b); r != 0) return r;
    if (readWordAt(b.data()) != INDEX_BLOCK_MARK) break;
    for (int i = 0; i < INDEX_ENTRIES_PER_BLOCK; ++i) {
      const uint8_t* e = b.data() + INDEX_HEAD_SIZE + i * INDEX_ENTRY_SIZE;
      const Packet p{readWordAt(e), longAt(e + 2), longAt(e + 6)};
      if (p.type == PACKET_END) break;
      if (!isKept(p.type)) continue;
      if (uint64_t{p.offset} + p.length > fileSize) return conv::ERR_INVALID_DOCUMENT;
      keptBytes += p.length;
      if (keptBytes > fileSize) return conv::ERR_INVALID_DOCUMENT;
      Bytes* into = nullptr;
      switch (p.type) {
        case PACKET_SUMMARY: prefix.hasSummary = true; into = &prefix.summary; break;
        case PACKET_INITIAL_CODES: into = &prefix.initialCodes; break;
        case PACKET_FONT_NAMES: prefix.hasFontNames = true; into = &prefix.fontNames; break;
        case PACKET_INITIAL_FONT: prefix.hasInitialFont = true; into = &prefix.initialFont; break;
        case PACKET_FONT_DESCRIPTORS:
          // Copied into a file of its own once the target's place is known.
          prefix.hasDescriptors = true;
          prefix.descriptors = p;
          break;
        case PACKET_PICTURES: {
          // Only the table of sizes is read now; the pictures when a box shows one.
          Bytes head;
          const uint32_t n = std::min(p.length, PICTURE_SIZES);
          if (const int r = readAt(files, handle, p.offset, n, head); r != 0) return r;
          const uint32_t count = n == PICTURE_SIZES ? readWordAt(head.data()) : 0;
          const uint32_t tableBytes = std::min<uint32_t>(count * 4, p.length - n);
          Bytes sizes;
          if (const int r = readAt(files, handle, p.offset + n, tableBytes, sizes); r != 0) return r;
          prefix.pictureSizes.clear();
          for (uint32_t i = 0; i + 4 <= sizes.size(); i += 4) prefix.pictureSizes.push_back(longAt(sizes.data() + i));
          prefix.hasPictures = true;
          prefix.pictures = p;
          break;
        }
        default:
          prefix.styles.push_back(p);
          into = &prefix.styleData.emplace_back();
          break;
      }
      if (into != nullptr) {
        if (const int r = readAt(files, handle, p.offset, p.length, *into); r != 0) return r;
      }
    }
    const uint32_t next = longAt(b.data() + 6);
    // Blocks follow one another; one that points back would never end.
    if (next <= block) break;
    block = next;
  }
  return 0;
}

std::vector<FontName> parseFontNames(std::span<const uint8_t> pool) {
  std::vector<FontName> names;
  size_t start = 0;
  while (start < pool.size()) {
    size_t end = start;
    while (end < pool.size() && pool[end] != 0) ++end;
    names.push_back(FontName{std::string(pool.begin() + static_cast<ptrdiff_t>(start),
                                         pool.begin() + static_cast<ptrdiff_t>(end)),
                             static_cast<uint32_t>(start)});
    start = end + 1;
  }
  return names;
}

}  // namespace vxr::wp::wp5
