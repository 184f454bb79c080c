// The four levels' fixed parameters.
#pragma once
#include <cstdint>

#include "zip/deflate/deflate.h"

namespace vxr::deflate {

struct LevelParams {
  uint32_t history;      // bytes kept behind the parse when the window slides
  uint32_t step;         // bytes read per slide; history + step = 32768
  uint16_t chain_text;   // longest chain followed (0: two-entry buckets instead)
  uint16_t chain_binary;
  uint16_t lazy;         // matches this long are taken without looking one byte on
  uint16_t flag_bits;
};

const LevelParams& level_params(DeflateLevel level);

}  // namespace vxr::deflate
