/*
 * Runs files through the compressor, one call per file, with a work area allocated once and
 * reused. Each run starts the output and the window, lets the chain or the bucket parser turn the
 * window into blocks, then finishes the last block and the bit stream. A nonzero status skips the
 * remaining stages and is returned with the byte counts.
 */
#include "zip/deflate/deflate.h"

#include <cstring>
#include <new>

#include "zip/deflate/deflate_work.h"
#include "zip/deflate/parse.h"

namespace vxr::deflate {

std::unique_ptr<Deflater> Deflater::create() {
  auto* work = new (std::nothrow) DeflateWork;
  if (!work) return nullptr;
  std::unique_ptr<Deflater> d(new (std::nothrow) Deflater);
  if (!d) {
    delete work;
    return nullptr;
  }
  // Compares may read the slack past the data: keep it defined.
  std::memset(work->buffer, 0, sizeof work->buffer);
  // new leaves fine_head uninitialised, so its entries must not be read as positions yet.
  work->fine_heads_valid = false;
  d->work_ = work;
  return d;
}

Deflater::~Deflater() { delete work_; }

DeflateResult Deflater::deflate_file(DeflateLevel level, uint64_t file_size, bool is_text,
                                     DeflateInput& in, DeflateSink& out, DeflateTrace* trace) {
  DeflateWork& w = *work_;
  const LevelParams& lp = level_params(level);
  DeflateResult r;
  w.trace = trace;
  w.out.begin(&out);
  const bool chains = lp.chain_text != 0;
  int st = window_begin(w, in, file_size, lp.step, chains);
  if (st == 0) {
    w.blocks.begin(level, is_text, file_size, &w.out, &w.win.bytes_read, trace);
    st = chains ? parse_chains(w, lp, is_text) : parse_buckets(w);
  }
  if (st == 0) {
    w.blocks.finish(w.win.at(w.win.end));
    st = w.out.finish();
  }
  r.status = st;
  r.compressed = w.out.finished_bytes();
  r.consumed = w.win.file_offset(w.win.have);
  return r;
}

uint32_t io_buffer_size(uint32_t free_bytes) {
  constexpr uint32_t LARGEST = 63488, KEPT_FREE = 4096, LEAST = 10240;
  if (free_bytes < LEAST) return 0;
  // 10240 free bytes give (10240 - 4096) / 3 = 2048 each; from 194560 up, the cap of 63488
  // applies.
  uint32_t each = (free_bytes - KEPT_FREE) / 3;
  return each < LARGEST ? each : LARGEST;
}

}  // namespace vxr::deflate
