#include <cstring>

#include "zip/deflate/deflate_work.h"

namespace vxr::deflate {
namespace {

// Reads until the buffer holds target or the file has ended.
void fill(Window& w, uint32_t target) {
  while (w.have < target && !w.input_done) {
    if (target - w.origin > BUFFER_BYTES) {
      std::memmove(w.buf, w.at(w.base), w.have - w.base);
      w.origin = w.base;
    }
    uint64_t want = BUFFER_BYTES - (w.have - w.origin);
    if (want > w.remaining) want = w.remaining;
    if (want == 0) {
      w.input_done = true;
      break;
    }
    long got = w.in->read(w.buf + (w.have - w.origin), size_t(want));
    if (got < 0) w.status = int(got);
    if (got <= 0) {
      w.input_done = true;
      break;
    }
    if (uint64_t(got) > want) got = long(want);  // never trust an input past what was asked
    w.have += uint32_t(got);
    w.remaining -= uint64_t(got);
  }
  // One byte past the window tells whether the file goes on.
  w.more = w.have > w.base + WINDOW_BYTES;
  w.end = w.more ? w.base + WINDOW_BYTES : w.have;
  w.limit = w.more ? w.end - MAX_MATCH : w.end;
  w.bytes_read = w.slid + (w.end - w.base);
}

void insert_hashes(DeflateWork& w) {
  if (w.win.end < w.win.base + 2) return;
  const uint32_t upto = w.win.end - 2;
  const uint8_t* s = w.win.at(w.inserted);
  for (uint32_t j = w.inserted; j < upto; ++j, ++s) {
    unsigned h = hash3(s);
    uint32_t d = j - w.head[h];
    w.delta[j & RING_MASK] = d < LINK_RING ? uint16_t(d) : 0;
    w.head[h] = j;
  }
  if (upto > w.inserted) w.inserted = upto;
}

void rebase(DeflateWork& w, uint32_t& pos) {
  Window& v = w.win;
  v.origin -= REBASE_BY;
  v.base -= REBASE_BY;
  v.end -= REBASE_BY;
  v.limit -= REBASE_BY;
  v.have -= REBASE_BY;
  v.rebased += REBASE_BY;
  w.inserted -= REBASE_BY;
  pos -= REBASE_BY;
  auto lower = [](uint32_t& x) { x = x > REBASE_BY ? x - REBASE_BY : 0; };
  for (auto& h : w.head) lower(h);
  for (auto& b : w.buckets) lower(b[0]), lower(b[1]);
}

}  // namespace

int window_begin(DeflateWork& w, DeflateInput& in, uint64_t file_size, uint32_t step, bool chains) {
  Window& v = w.win;
  v.in = &in;
  v.buf = w.buffer;
  v.origin = v.base = v.have = POS_START;
  v.step = step;
  v.input_done = false;
  v.status = 0;
  v.remaining = file_size;
  v.slid = 0;
  v.rebased = 0;
  w.chains = chains;
  w.inserted = POS_START;
  if (chains) std::memset(w.head, 0, sizeof w.head);
  else std::memset(w.buckets, 0, sizeof w.buckets);
  fill(v, v.base + WINDOW_BYTES + 1);
  if (chains) insert_hashes(w);
  return v.status;
}

int window_slide(DeflateWork& w, uint32_t& pos) {
  Window& v = w.win;
  v.base += v.step;
  v.slid += v.step;
  fill(v, v.base + WINDOW_BYTES + 1);
  if (v.base >= REBASE_AT) rebase(w, pos);
  if (w.chains) insert_hashes(w);
  return v.status;
}

}  // namespace vxr::deflate
