#pragma once

// How a map marker's influence rises towards its box centre, and the parts of a marker name that
// the probe and ambience markers share.
#include <optional>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

// In this order; `Default` marks the map-wide fallback marker.
enum class Easing : game::u8 { Soft, Medium, Hard, Instant, Default };

// "Soft", "Medium", ... as the log lines print it.
std::string_view easing_name(Easing easing);
// The lower-case word of a marker name ("soft", ..., "default"), exactly.
std::optional<Easing> parse_easing(std::string_view word);

// The name without a Blender copy suffix: a last "." followed by one or more ASCII digits only.
std::string_view strip_copy_suffix(std::string_view name);

}  // namespace varlen::client
