// The member decoders: Shrunk, Reduced, Imploded and Deflated. Each reads the
// compressed bytes from a ByteSource and passes the decoded bytes to a
// ByteSink; each returns 0, 67 "Bad decode table in extract file" (51 when a
// table cannot get its memory). Running out of compressed data ends a decoder
// quietly: the CRC then decides. Failures of DOS inside the source or the
// sink leave through them, not through these results.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zip/engine/member_stream.h"
#include "zip/engine/zip_io.h"

namespace vxr::zip {

inline constexpr size_t WINDOW_HISTORY = 32768;  // the largest window (Deflate)
inline constexpr size_t WINDOW_PIECE = 65536;    // new bytes passed on per slide
inline constexpr size_t WINDOW_MARGIN = 512;     // a longest match and word-copy overrun
inline constexpr size_t WINDOW_SIZE = WINDOW_HISTORY + WINDOW_PIECE + WINDOW_MARGIN;

inline constexpr unsigned LITLEN_ROOT_BITS = 11;
inline constexpr unsigned DIST_ROOT_BITS = 8;
inline constexpr unsigned CODELEN_ROOT_BITS = 7;
inline constexpr size_t LITLEN_TABLE_SIZE = 2048 + 1024;
inline constexpr size_t DIST_TABLE_SIZE = 256 + 768;
inline constexpr unsigned EXPLODE_LIT_ROOT_BITS = 10;
inline constexpr unsigned EXPLODE_ROOT_BITS = 8;
inline constexpr size_t EXPLODE_LIT_TABLE_SIZE = 4096;
inline constexpr size_t EXPLODE_TABLE_SIZE = 2560;

inline constexpr unsigned SHRINK_CODES = 8192;  // 13-bit codes

struct InflateTables {
  uint32_t litlen[LITLEN_TABLE_SIZE];
  uint32_t dist[DIST_TABLE_SIZE];
  uint32_t codelen[1u << CODELEN_ROOT_BITS];
  uint8_t lengths[320];
};

struct ExplodeTables {
  uint32_t lit[EXPLODE_LIT_TABLE_SIZE];
  uint32_t len[EXPLODE_TABLE_SIZE];
  uint32_t dist[EXPLODE_TABLE_SIZE];
};

struct ShrinkTables {
  uint16_t parent[SHRINK_CODES];
  uint8_t value[SHRINK_CODES];
  uint8_t has_child[SHRINK_CODES];
  uint8_t stack[SHRINK_CODES];
};

struct ReduceTables {
  uint8_t followers[256][32];
  uint8_t count[256];
};

// Large buffers of the decoders, owned by the engine (one per run).
struct DecoderWorkspace {
  uint8_t window[WINDOW_SIZE];
  union {
    InflateTables inflate;
    ExplodeTables explode;
    ShrinkTables shrink;
    ReduceTables reduce;
  };
};

// Deflate (RFC 1951). `blocks` gives the temporary memory of each code table
// (nullptr: tables need none); its failure is 51.
uint16_t inflate_member(ByteSource& in, ByteSink& out, MemoryBlocks* blocks, DecoderWorkspace& ws);

// Shrink: LZW with 9- to 13-bit codes and partial clearing; ends after `size`
// bytes. Never 67 unless the code table itself is impossible (a loop).
uint16_t unshrink_member(ByteSource& in, ByteSink& out, uint32_t size, DecoderWorkspace& ws);

// Reduce with compression factor 1-4: follower sets, then a 4 KB window.
uint16_t unreduce_member(ByteSource& in, ByteSink& out, uint32_t size, unsigned factor,
                         DecoderWorkspace& ws);

// Implode: `flags` bit 1 = 8 KB window, bit 2 = three Shannon-Fano trees.
uint16_t explode_member(ByteSource& in, ByteSink& out, uint32_t size, uint16_t flags,
                        DecoderWorkspace& ws);

}  // namespace vxr::zip
