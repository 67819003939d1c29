#pragma once

// The engine's scalar aliases, spoken in the store's namespace.
#include "torvu-core/types.hpp"

namespace varlen::stats {

using torvu::f32;
using torvu::f64;
using torvu::i32;
using torvu::i64;
using torvu::u32;
using torvu::u64;
using torvu::u8;
using torvu::usize;

}  // namespace varlen::stats
