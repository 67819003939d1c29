#include "torvu-impl/import/gltf/simplify.hpp"

#include <cmath>
#include <utility>

namespace torvu::gltf {

void find_points_in_span(std::span<const CurveKey> keys, std::vector<bool>& keep, usize start, usize end,
                         f32 epsilon) {
  if (end >= keys.size() || keep.size() < keys.size()) return;
  // Smooth curves split near the middle and cost about n·log n; a file can order its values so
  // that every split peels off one key, which costs n² / 2. Past this much work the spans still
  // pending keep all their keys: a larger curve, never a wrong one.
  usize budget = kSimplifyWorkPerKey * (end - start + 1);
  // Each pending span is split at its worst key: the left part is walked before the right one,
  // as the recursive formulation does, so the marks come out the same.
  std::vector<std::pair<usize, usize>> pending{{start, end}};
  while (!pending.empty()) {
    const auto [s, e] = pending.back();
    pending.pop_back();
    if (e <= s + 1) continue;
    if (e - s - 1 > budget) {
      for (usize k = s + 1; k < e; ++k) keep[k] = true;
      budget = 0;
      continue;
    }
    budget -= e - s - 1;
    const f32 t0 = keys[s].location;
    const f32 v0 = keys[s].value;
    const f32 slope = (keys[e].value - v0) / (keys[e].location - t0);
    usize candidate = 0;
    f32 distance = 0.0f;
    for (usize k = s + 1; k < e; ++k) {
      const f32 d = std::fabs(keys[k].value - (v0 + slope * (keys[k].location - t0)));
      // NaN distances never win: only a distance above the best so far (and above 0) counts.
      if (d > distance) {
        distance = d;
        candidate = k;
      }
    }
    if (candidate == 0 || distance < epsilon) continue;
    keep[candidate] = true;
    pending.emplace_back(candidate, e);
    pending.emplace_back(s, candidate);
  }
}

std::vector<CurveKey> simplify_keys(std::span<const CurveKey> keys, f32 epsilon,
                                    std::optional<f32> max_step) {
  const usize n = keys.size();
  if (n == 0) return {};
  std::vector<bool> keep(n, false);
  keep[0] = true;
  keep[n - 1] = true;
  find_points_in_span(keys, keep, 0, n - 1, epsilon);

  if (max_step && n >= 3) {
    usize i = 1;
    while (i + 1 < n) {
      if (keep[i]) {
        ++i;
        continue;
      }
      const f32 reference = keys[i - 1].value;
      usize k = i;
      while (k < n && !keep[k] && std::fabs(keys[k].value - reference) <= *max_step) ++k;
      if (k < n && !keep[k]) {
        // Key k drifts too far: the key before it is kept (k itself when it is the first).
        const usize marked = std::max(k - 1, i);
        keep[marked] = true;
        i = marked + 1;
      } else {
        // A kept key came first (the last key always is one).
        i = k + 1;
      }
    }
  }

  std::vector<CurveKey> out;
  for (usize i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(keys[i]);
  }
  if (out.size() == 2 && std::fabs(out[0].value - out[1].value) < epsilon) out.pop_back();
  return out;
}

}  // namespace torvu::gltf
