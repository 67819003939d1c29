#pragma once

// The engine's scalar aliases, spoken in the game's namespace.
#include "torvu-core/types.hpp"

namespace varlen::game {

using torvu::f32;
using torvu::f64;
using torvu::i16;
using torvu::i32;
using torvu::i64;
using torvu::i8;
using torvu::isize;
using torvu::u16;
using torvu::u32;
using torvu::u64;
using torvu::u8;
using torvu::usize;

}  // namespace varlen::game
