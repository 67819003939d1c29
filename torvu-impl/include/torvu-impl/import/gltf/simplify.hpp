#pragma once

// Key reduction of imported animation curves: keys that the straight line between the kept
// keys around them reproduces within a tolerance are dropped, a curve that never leaves its
// value shrinks to one key, and, for rotations, no dropped key strays more than a given step
// from the kept key before it.
#include <optional>
#include <span>
#include <vector>

#include "torvu-math/curve.hpp"

namespace torvu::gltf {

// Keys scanned per key of a list before the reduction stops splitting and keeps the rest.
inline constexpr usize kSimplifyWorkPerKey = 64;

// Marks in `keep` the keys strictly between `start` and `end` that the line from `start` to
// `end` misses by `epsilon` or more, splitting the span at the key it misses most (the first
// of equals). Spans are walked with a stack of their own, so that long key lists cannot
// exhaust the call stack; past `kSimplifyWorkPerKey` scanned keys per key of the span, the
// spans still pending keep all their keys.
void find_points_in_span(std::span<const CurveKey> keys, std::vector<bool>& keep, usize start, usize end,
                         f32 epsilon);

// The kept keys in their order: the first and the last, those `find_points_in_span` marks, and,
// with `max_step`, a key before each run that drifts more than `max_step` from the last kept
// key. Two kept keys whose values differ by less than `epsilon` become the first of them.
std::vector<CurveKey> simplify_keys(std::span<const CurveKey> keys, f32 epsilon, std::optional<f32> max_step);

}  // namespace torvu::gltf
