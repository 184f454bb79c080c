/*
 * Maps a drive, directory and name to an alias number in an open-addressed hash table held in
 * arena memory. A slot is 8 bytes, the key first and the 16-bit number at offset 4. Lookup and
 * record probe the same way from the key's home slot, and slots are freed only all together, so
 * the first zero key ends a search.
 */
#include "platform/dos/alias_registry.h"

namespace vxr::dos {

namespace {
uint32_t fnv(uint32_t h, std::string_view s) {
  for (char c : s) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}
}  // namespace

uint32_t AliasRegistry::key_of(uint8_t drive, std::string_view dir, std::string_view name) {
  uint32_t h = fnv(2166136261u, std::string_view(reinterpret_cast<const char*>(&drive), 1));
  // The separator keeps directory "A" with name "BC" apart from "AB" with "C".
  h = fnv(fnv(h, dir), "/");
  h = fnv(h, name);
  return h ? h : 1;  // 0 marks a free slot
}

unsigned AliasRegistry::lookup(uint8_t drive, std::string_view dir, std::string_view name) const {
  uint32_t key = key_of(drive, dir, name);
  for (uint32_t i = 0; i < SLOTS; ++i) {
    uint32_t at = mem::DOS_ALIASES + ((key + i) % SLOTS) * 8;
    uint32_t k = arena_.rd32(at);
    if (k == 0) return 0;
    if (k == key) return arena_.rd16(at + 4);
  }
  return 0;
}

void AliasRegistry::record(uint8_t drive, std::string_view dir, std::string_view name, unsigned n) {
  if (n == 0 || n > 0xFFFF) return;
  uint32_t key = key_of(drive, dir, name);
  for (uint32_t i = 0; i < SLOTS; ++i) {
    uint32_t at = mem::DOS_ALIASES + ((key + i) % SLOTS) * 8;
    uint32_t k = arena_.rd32(at);
    if (k == 0 || k == key) {
      arena_.wr32(at, key);
      arena_.wr16(at + 4, uint16_t(n));
      return;
    }
  }
}

void AliasRegistry::clear() {
  for (uint32_t a = mem::DOS_ALIASES; a < mem::DOS_ALIASES_END; a += 4) arena_.wr32(a, 0);
}

}  // namespace vxr::dos
