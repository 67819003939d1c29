#pragma once

// How a map marker's zone rises towards its centre, shared by the ambience and the light-probe
// markers. A zone is the sphere around its box's centre whose radius is the largest half extent,
// not the box itself.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

// The order is the discriminant. `Default` marks a map-wide fallback marker.
enum class Easing : game::u8 { Soft, Medium, Hard, Instant, Default };

// "soft", "medium", "hard", "instant", "default" (as marker names spell them).
constexpr std::string_view easing_word(Easing easing) {
  constexpr std::string_view kWords[] = {"soft", "medium", "hard", "instant", "default"};
  return kWords[static_cast<game::u8>(easing)];
}
// "Soft", "Medium", ... as the log lines name them.
constexpr std::string_view easing_name(Easing easing) {
  constexpr std::string_view kNames[] = {"Soft", "Medium", "Hard", "Instant", "Default"};
  return kNames[static_cast<game::u8>(easing)];
}
// The easing a marker name spells exactly (lower case), or none.
constexpr std::optional<Easing> parse_easing(std::string_view word) {
  for (game::u8 i = 0; i < 5; ++i)
    if (easing_word(static_cast<Easing>(i)) == word) return static_cast<Easing>(i);
  return std::nullopt;
}

// The name without a modelling tool's copy suffix: a last "." followed by one or more ASCII
// digits only.
constexpr std::string_view strip_copy_suffix(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return name;
  for (const char c : name.substr(dot + 1))
    if (c < '0' || c > '9') return name;
  return name.substr(0, dot);
}

// How deep `point` is in the zone of a box: 1 at its centre, 0 at or beyond its radius.
inline game::f32 zone_depth(glm::vec3 point, glm::vec3 box_min, glm::vec3 box_max) {
  const glm::vec3 centre = (box_min + box_max) * 0.5f;
  const glm::vec3 half = (box_max - box_min) * 0.5f;
  const game::f32 radius = std::max(std::max(half.x, std::max(half.y, half.z)), 0.001f);
  return std::clamp(1.0f - glm::length(point - centre) / radius, 0.0f, 1.0f);
}

// The weight of a zone at depth `t` (0 for `Default`, which has no zone).
constexpr game::f32 zone_weight(Easing easing, game::f32 t) {
  switch (easing) {
    case Easing::Soft:
      return t * t * (3.0f - 2.0f * t);
    case Easing::Medium:
      return t;
    case Easing::Hard:
      return t * t;
    case Easing::Instant:
      return t > 0.0f ? 1.0f : 0.0f;
    case Easing::Default:
      break;
  }
  return 0.0f;
}

// round(weight × 20), saturating, NaN giving 0: the step a fading weight is logged at.
inline game::i32 weight_log_step(game::f32 weight) {
  const game::f32 q = std::round(weight * 20.0f);
  if (!(q == q)) return 0;
  return static_cast<game::i32>(std::clamp(q, -2147483648.0f, 2147483520.0f));
}

}  // namespace varlen::client
