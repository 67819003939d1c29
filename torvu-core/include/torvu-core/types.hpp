#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Scalar aliases used by every reflected and saved field. `usize`/`isize` stay distinct
// types from `u64`/`i64` so that reflection and saving can tell them apart (their type
// names and saved kinds differ) even on LP64, where size_t and uint64_t coincide.
namespace torvu {

using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = long long;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = unsigned long long;
using usize = std::size_t;
using isize = std::ptrdiff_t;
using f32 = float;
using f64 = double;

static_assert(sizeof(i64) == 8 && sizeof(u64) == 8);
static_assert(sizeof(usize) == 8 && sizeof(isize) == 8, "64-bit targets only");
static_assert(!std::is_same_v<u64, usize>, "u64 and usize must be distinct types");
static_assert(!std::is_same_v<i64, isize>, "i64 and isize must be distinct types");

}  // namespace torvu
