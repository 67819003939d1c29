#pragma once

// What the slice editor's two units share.
#include <limits>
#include <string>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/types.hpp"

namespace torvu::texture_slice_cpp {

inline constexpr u32 kMaxU32 = std::numeric_limits<u32>::max();

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

}  // namespace torvu::texture_slice_cpp
