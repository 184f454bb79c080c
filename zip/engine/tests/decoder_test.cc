// The decoders on their own: Inflate against zlib's streams, the legacy
// methods against the test encoders and the real archives of the corpus,
// and hostile tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <zlib.h>

#include "zip/engine/decoders.h"
#include "zip/engine/tests/legacy_encoders.h"
#include "zip/engine/tests/test_support.h"
#include "zip/engine/zip_io_posix.h"

using namespace vxr::zip;
using namespace vxr::zip::test;

namespace {

struct Decoded {
  uint16_t status;
  Bytes out;
};

Decoded run_inflate(const Bytes& stream, size_t piece = 65536, MemoryBlocks* blocks = nullptr) {
  static DecoderWorkspace ws;
  MemorySource src(stream, piece);
  VectorSink sink;
  sink.limit = 64u << 20;
  uint16_t st = inflate_member(src, sink, blocks, ws);
  return {st, std::move(sink.out)};
}

Decoded run_legacy(uint16_t method, uint16_t flags, const Bytes& stream, uint32_t size, size_t piece = 4096) {
  static DecoderWorkspace ws;
  MemorySource src(stream, piece);
  VectorSink sink;
  uint16_t st;
  if (method == 1) st = unshrink_member(src, sink, size, ws);
  else if (method <= 5) st = unreduce_member(src, sink, size, method - 1u, ws);
  else st = explode_member(src, sink, size, flags, ws);
  return {st, std::move(sink.out)};
}

// zlib with a full flush every `flush_every` bytes: many blocks, empty
// stored blocks between them.
Bytes zlib_deflate_flushed(const Bytes& in, int level, size_t flush_every) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, uLong(in.size())) + in.size() / flush_every * 16 + 64);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  for (size_t off = 0; off < in.size() || off == 0; off += flush_every) {
    size_t n = std::min(flush_every, in.size() - off);
    z.next_in = const_cast<Bytef*>(in.data() + off);
    z.avail_in = uInt(n);
    bool last = off + n >= in.size();
    deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    if (last) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes random_bytes(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed | 1;
  for (auto& c : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = uint8_t(x >> 24);
  }
  return b;
}

}  // namespace

// Every level and strategy of zlib, sizes from nothing to 2 MB, text,
// binary and incompressible data, read in pieces of several sizes.
TEST(Inflate, DecodesWhatZlibWrites) {
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const size_t sizes[] = {0, 1, 258, 5000, 70001};
  for (unsigned kind = 0; kind < 3; ++kind) {
    for (size_t size : sizes) {
      Bytes in = kind < 2 ? sample_data(size, kind, uint32_t(size)) : random_bytes(size, 9);
      for (int level = 0; level <= 9; ++level) {
        for (int strategy : strategies) {
          Bytes z = zlib_deflate(in, level, strategy);
          for (size_t piece : {size_t(65536), size_t(7)}) {
            if (piece == 7 && size > 5000) continue;
            Decoded d = run_inflate(z, piece);
            ASSERT_EQ(d.status, 0) << kind << " " << size << " " << level << " " << strategy;
            ASSERT_EQ(d.out, in) << kind << " " << size << " " << level << " " << strategy << " " << piece;
          }
        }
      }
    }
  }
}

TEST(Inflate, DecodesLargeAndFlushedStreams) {
  Bytes text = sample_data(2u << 20, 0);
  Bytes bin = sample_data(2u << 20, 1, 5);
  for (const Bytes* in : {&text, &bin}) {
    for (int level : {1, 6, 9}) {
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
        Decoded d = run_inflate(zlib_deflate(*in, level, strategy));
        ASSERT_EQ(d.status, 0);
        ASSERT_TRUE(d.out == *in) << level << " " << strategy;
      }
    }
    Decoded d = run_inflate(zlib_deflate_flushed(*in, 6, 10000), 4096);
    ASSERT_EQ(d.status, 0);
    ASSERT_TRUE(d.out == *in);
  }
  Bytes rnd = random_bytes(2u << 20, 3);
  Decoded d = run_inflate(zlib_deflate(rnd, 6));
  ASSERT_TRUE(d.status == 0 && d.out == rnd);
}

// Each code table takes a temporary block of (2 x symbols + 15) / 16
// paragraphs; with none left the member fails with 51.
TEST(Inflate, TableMemoryFailureIs51) {
  Bytes in = sample_data(20000, 0);
  PosixZipIo io;
  io.set_free_paragraphs(100);
  EXPECT_EQ(run_inflate(zlib_deflate(in, 6), 65536, &io).status, 0);
  EXPECT_EQ(io.free_paragraphs(), 100u);  // every block went back
  io.set_free_paragraphs(3);
  EXPECT_EQ(run_inflate(zlib_deflate(in, 6), 65536, &io).status, 51);
  EXPECT_EQ(run_inflate(zlib_deflate(in, 6, Z_FIXED), 65536, &io).status, 51);
  EXPECT_EQ(run_inflate(zlib_deflate(in, 0), 65536, &io).status, 0);  // stored blocks need no table
}

// A stream cut anywhere ends quietly with what it decoded so far, a prefix
// of the true output; garbage never loops or overruns.
TEST(Inflate, CutAndDamagedStreamsEndCleanly) {
  Bytes in = sample_data(100000, 0);
  Bytes z = zlib_deflate(in, 9);
  for (size_t cut = 0; cut < z.size(); cut += 997) {
    Bytes part(z.begin(), z.begin() + long(cut));
    Decoded d = run_inflate(part, 512);
    ASSERT_EQ(d.status, 0) << cut;
    ASSERT_LE(d.out.size(), in.size());
    ASSERT_TRUE(std::equal(d.out.begin(), d.out.end(), in.begin())) << cut;
  }
  for (uint32_t seed = 1; seed < 200; ++seed) {
    Bytes bad = z;
    bad[seed * 37 % bad.size()] ^= uint8_t(seed);
    Decoded d = run_inflate(bad, 1000);
    ASSERT_TRUE(d.status == 0 || d.status == 67) << seed;
  }
}

TEST(Shrink, RoundTripsWithWidthStepsAndPartialClears) {
  struct Case {
    Bytes in;
    bool clears;
  } cases[] = {
      {{}, false},
      {to_bytes("a"), false},
      {to_bytes("abababababababababab"), false},  // a code used as soon as it is made
      {sample_data(20000, 0), false},
      {sample_data(150000, 1, 3), true},
      {random_bytes(60000, 5), true},
  };
  for (const auto& c : cases) {
    ShrinkStats stats;
    Bytes z = shrink_encode(c.in, &stats);
    EXPECT_EQ(stats.partial_clears > 0, c.clears) << c.in.size();
    if (c.clears) {
      EXPECT_EQ(stats.widest_code, 13u);
    }
    Decoded d = run_legacy(1, 0, z, uint32_t(c.in.size()));
    ASSERT_EQ(d.status, 0);
    ASSERT_TRUE(d.out == c.in) << c.in.size();
  }
}

TEST(Reduce, RoundTripsAtEveryFactor) {
  Bytes inputs[] = {sample_data(30000, 0), sample_data(30000, 1, 7), Bytes(5000, 0x90), {}};
  for (unsigned factor = 1; factor <= 4; ++factor) {
    for (const Bytes& in : inputs) {
      for (bool zero : {false, true}) {
        Bytes z = reduce_encode(in, factor, zero);
        Decoded d = run_legacy(uint16_t(factor + 1), 0, z, uint32_t(in.size()), 333);
        ASSERT_EQ(d.status, 0);
        ASSERT_TRUE(d.out == in) << factor << " " << in.size() << " " << zero;
      }
    }
  }
  // Leading zeros reached through the zero-filled window.
  Bytes zeros(3000, 0);
  zeros.push_back(1);
  Bytes z = reduce_encode(zeros, 4, true);
  EXPECT_LT(z.size(), 400u);
  EXPECT_EQ(run_legacy(5, 0, z, uint32_t(zeros.size())).out, zeros);
}

TEST(Implode, RoundTripsInAllFourVariants) {
  Bytes inputs[] = {sample_data(50000, 0), sample_data(50000, 1, 11), random_bytes(3000, 2), to_bytes("x")};
  for (int v = 0; v < 8; ++v) {
    ImplodeOptions opt{bool(v & 1), bool(v & 2), bool(v & 4)};
    for (const Bytes& in : inputs) {
      Bytes z = implode_encode(in, opt);
      Decoded d = run_legacy(6, implode_flags(opt), z, uint32_t(in.size()), 1000);
      ASSERT_EQ(d.status, 0);
      ASSERT_TRUE(d.out == in) << v << " " << in.size();
    }
  }
}

// Follower sets, Shannon-Fano tree descriptions and follower indexes that
// no encoder writes are 67; so is an impossible Shrink code table.
TEST(LegacyDecoders, BadTablesAre67) {
  using Fields = std::vector<std::pair<uint32_t, unsigned>>;
  auto bits = [](const Fields& fields) {
    Bytes out;
    uint64_t acc = 0;
    unsigned n = 0;
    for (auto [v, w] : fields) {
      acc |= uint64_t(v) << n;
      n += w;
      while (n >= 8) {
        out.push_back(uint8_t(acc));
        acc >>= 8;
        n -= 8;
      }
    }
    if (n) out.push_back(uint8_t(acc));
    return out;
  };
  // Reduce: the first set (for byte 255) claims 33 followers.
  EXPECT_EQ(run_legacy(2, 0, bits({{33, 6}}), 10).status, 67);
  // Reduce: byte 0's set has 3 followers; index 3 (2 bits) is past them.
  {
    Fields f(255, {0, 6});
    Fields rest = {{3, 6}, {'a', 8}, {'b', 8}, {'c', 8}, {0, 1}, {3, 2}, {0, 16}};
    f.insert(f.end(), rest.begin(), rest.end());
    EXPECT_EQ(run_legacy(2, 0, bits(f), 10).status, 67);
  }
  // Implode: a length tree description of 64 bytes (first byte 64).
  EXPECT_EQ(run_legacy(6, 0, bits({{64, 8}}), 10).status, 67);
  // Implode: lengths that run past the 64 entries (5 runs of 16).
  EXPECT_EQ(run_legacy(6, 0, bits({{4, 8}, {0xF5, 8}, {0xF5, 8}, {0xF5, 8}, {0xF5, 8}, {0xF5, 8}}), 10).status,
            67);
  // Implode: lengths that stop short of 64 entries.
  EXPECT_EQ(run_legacy(6, 0, bits({{0, 8}, {0xF5, 8}}), 10).status, 67);
  // Implode: 64 lengths of 5 bits leave half the code space empty.
  EXPECT_EQ(run_legacy(6, 0, bits({{3, 8}, {0xF4, 8}, {0xF4, 8}, {0xF4, 8}, {0xF4, 8}}), 10).status, 67);
  // Shrink: the first code must be a byte; a width past 13 bits is impossible.
  EXPECT_EQ(run_legacy(1, 0, bits({{300, 9}}), 10).status, 67);
  EXPECT_EQ(run_legacy(1, 0, bits({{'a', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11},
                                    {256, 12}, {1, 12}, {256, 13}, {1, 13}}),
                       10)
                .status,
            67);
}

// Archives that old DOS compressors wrote, with their expected contents.
TEST(LegacyDecoders, CorpusArchivesExtract) {
  const std::string corpus = std::string(VXR_CORPUS_DIR) + "/zip";
  std::ifstream probe(corpus + "/sharpcompress_Zip.shrink.zip");
  if (!probe) GTEST_SKIP() << "corpus not present: " << corpus;
  auto slurp = [](const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  };
  const Bytes exe = slurp(corpus + "/expected-sharpcompress/TEST.EXE");
  const Bytes jpg = slurp(corpus + "/expected-sharpcompress/TEST.JPG");
  struct Case {
    const char* file;
    unsigned members;
  } cases[] = {
      {"sharpcompress_Zip.shrink.zip", 3},  {"sharpcompress_Zip.reduce1.zip", 3},
      {"sharpcompress_Zip.reduce3.zip", 3}, {"sharpcompress_Zip.implode.zip", 3},
      {"imploding-4Kdict-2trees.zip", 1},   {"test_read_format_zip_msdos.zip", 6},
  };
  for (const auto& c : cases) {
    EngineRun run;
    ASSERT_EQ(run.open(corpus + "/" + c.file), 0) << c.file;
    std::vector<Bytes> entries;
    ASSERT_EQ(run.walk(&entries), 0) << c.file;
    ASSERT_EQ(entries.size(), c.members) << c.file;
    for (const Bytes& e : entries) {
      Bytes out;
      ASSERT_EQ(run.extract(e, &out), 0) << c.file;
      std::string name(e.begin() + 46, e.end());
      if (name.find("TEST.EXE") != std::string::npos) {
        EXPECT_TRUE(out == exe) << c.file;
      }
      if (name.find("TEST.JPG") != std::string::npos) {
        EXPECT_TRUE(out == jpg) << c.file;
      }
    }
  }
}
