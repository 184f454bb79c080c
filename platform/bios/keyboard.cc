/*
 * Keeps the keyboard as a ring of key words in the BIOS data area, shared by whoever fills it and
 * whoever reads it. push writes at the tail; take and ready look at the head, and equal offsets
 * mean an empty ring. read loops on take with an idle wait between tries, while ready and
 * shift_state first poll, which lets a due script event put its key in. Taking or clearing reports
 * back through key_taken, which paces the script.
 */
#include "platform/bios/keyboard.h"

#include "platform/bios/machine.h"

namespace vxr::bios {

using namespace vxr::mem;

namespace {

// Ring offsets are kept as the BIOS keeps them: offsets in segment 0040h of
// the next key to read (head) and of the next free slot (tail).
constexpr uint16_t RING_FIRST = uint16_t(BDA_KEY_BUFFER - BDA);
constexpr uint16_t RING_LIMIT = uint16_t(BDA_KEY_BUFFER_END - BDA);

uint16_t& word_at(Arena& a, uint32_t lin) { return *reinterpret_cast<uint16_t*>(a.at(lin)); }

uint16_t next_slot(uint16_t off) {
  off = uint16_t(off + 2);
  return off >= RING_LIMIT || off < RING_FIRST ? RING_FIRST : off;
}

bool valid_slot(uint16_t off) { return off >= RING_FIRST && off < RING_LIMIT && !(off & 1); }

}  // namespace

int Keyboard::count() const {
  Arena& a = m_.arena();
  uint16_t head = load_shared(word_at(a, BDA_KEY_HEAD)), tail = load_shared(word_at(a, BDA_KEY_TAIL));
  if (!valid_slot(head) || !valid_slot(tail)) return 0;
  // Adding the ring size keeps the sum positive after a wrap: a tail 4 bytes below the head gives
  // (-2 + 16) % 16 = 14 keys.
  return ((tail - head) / 2 + CAPACITY + 1) % (CAPACITY + 1);
}

bool Keyboard::push(KeyWord key) {
  Arena& a = m_.arena();
  uint16_t head = load_shared(word_at(a, BDA_KEY_HEAD)), tail = load_shared(word_at(a, BDA_KEY_TAIL));
  if (!valid_slot(tail)) tail = RING_FIRST;
  uint16_t next = next_slot(tail);
  // One slot stays unused, since a tail that caught up with the head would read as empty.
  if (next == head) {
    bump_shared(m_.state().keys.dropped);
    m_.speaker().beep();  // the BIOS beeps on a full buffer
    return false;
  }
  word_at(a, BDA + tail) = key;
  // The tail moves only after the key is stored, so a reader that sees the new tail finds the key
  // there.
  store_shared(word_at(a, BDA_KEY_TAIL), next);
  m_.notify_input();
  return true;
}

bool Keyboard::take(KeyWord* key) {
  Arena& a = m_.arena();
  uint16_t head = load_shared(word_at(a, BDA_KEY_HEAD)), tail = load_shared(word_at(a, BDA_KEY_TAIL));
  if (!valid_slot(head) || !valid_slot(tail) || head == tail) return false;
  *key = word_at(a, BDA + head);
  store_shared(word_at(a, BDA_KEY_HEAD), next_slot(head));
  m_.key_taken();
  return true;
}

void Keyboard::clear() {
  Arena& a = m_.arena();
  store_shared(word_at(a, BDA_KEY_HEAD), load_shared(word_at(a, BDA_KEY_TAIL)));
  m_.key_taken();
}

KeyWord Keyboard::read() {
  KeyWord k = 0;
  while (!take(&k)) m_.idle_wait();
  return k;
}

bool Keyboard::ready(KeyWord* key) {
  m_.poll();
  Arena& a = m_.arena();
  uint16_t head = load_shared(word_at(a, BDA_KEY_HEAD)), tail = load_shared(word_at(a, BDA_KEY_TAIL));
  if (!valid_slot(head) || !valid_slot(tail) || head == tail) return false;
  if (key) *key = word_at(a, BDA + head);
  return true;
}

uint8_t Keyboard::shift_state() {
  m_.poll();
  return m_.arena().rd8(BDA_SHIFT_STATE);
}

void Keyboard::set_shift_state(uint8_t flags) { m_.arena().wr8(BDA_SHIFT_STATE, flags); }

}  // namespace vxr::bios
