#pragma once

// Ways of walking the value lists of glTF animation samplers: every M-th item (the weights of
// one morph target among M), and the (in-tangent, value, out-tangent) triples of cubic spline
// keys paired with their times.
#include <algorithm>
#include <span>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu::gltf {

// Items first, first + step, first + 2·step, ... of `items`; a step of 0 yields nothing.
template <class T>
std::vector<T> select_items(std::span<const T> items, usize first, usize step) {
  std::vector<T> out;
  if (step == 0) return out;
  out.reserve(items.size() / step + 1);
  for (usize i = first; i < items.size(); i += step) out.push_back(items[i]);
  return out;
}

template <class T>
struct CubicItem {
  f32 time = 0.0f;
  T in_tangent{};
  T value{};
  T out_tangent{};
};

// Each key time takes the next three items; the walk stops at the first time without all three.
template <class T>
std::vector<CubicItem<T>> cubic_items(std::span<const f32> times, std::span<const T> items) {
  std::vector<CubicItem<T>> out;
  const usize keys = std::min(times.size(), items.size() / 3);
  out.reserve(keys);
  for (usize k = 0; k < keys; ++k) out.push_back({times[k], items[3 * k], items[3 * k + 1], items[3 * k + 2]});
  return out;
}

}  // namespace torvu::gltf
