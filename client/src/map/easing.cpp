/*
 * Turns easing values into capitalised names, parses lower-case words back and strips numeric
 * suffixes from names. Parsing is case-sensitive, so a string from easing_name does not parse
 * back.
 */
#include "client/map/easing.hpp"

namespace varlen::client {

std::string_view easing_name(Easing easing) {
  switch (easing) {
    case Easing::Soft: return "Soft";
    case Easing::Medium: return "Medium";
    case Easing::Hard: return "Hard";
    case Easing::Instant: return "Instant";
    case Easing::Default: return "Default";
  }
  return "Default";
}

std::optional<Easing> parse_easing(std::string_view word) {
  if (word == "soft") return Easing::Soft;
  if (word == "medium") return Easing::Medium;
  if (word == "hard") return Easing::Hard;
  if (word == "instant") return Easing::Instant;
  if (word == "default") return Easing::Default;
  return std::nullopt;
}

std::string_view strip_copy_suffix(std::string_view name) {
  const auto dot = name.rfind('.');
  // A name with no dot, or ending in one, stays whole: "door.001" gives "door", "a.b.2" gives
  // "a.b", "door.v2" is unchanged.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return name;
  for (char c : name.substr(dot + 1))
    if (c < '0' || c > '9') return name;
  return name.substr(0, dot);
}

}  // namespace varlen::client
