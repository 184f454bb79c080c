#include "zip/deflate/levels.h"

namespace vxr::deflate {
namespace {

// In DeflateLevel order: normal, maximum, fast, super fast.
constexpr LevelParams LEVELS[] = {
    {22528, 10240, 78, 78, 11, 0},
    {30720, 2048, 512, 512, 150, 2},
    {12288, 20480, 6, 4, 4, 4},
    {12288, 20480, 0, 0, 0, 6},
};

}  // namespace

const LevelParams& level_params(DeflateLevel level) { return LEVELS[unsigned(level)]; }

uint16_t level_flag_bits(DeflateLevel level) { return level_params(level).flag_bits; }

}  // namespace vxr::deflate
