#pragma once

// The loaded map's ambience: every marker named "ambience_<db>_<easing>_<stem>" becomes a
// looping, non-positional sound on the "Ambient" bus whose peak lands at <db> dBFS; each frame
// every zone is weighted by the listener's place in it, the map-wide default fills in where no
// zone reaches, and each loop's gain glides toward its weight with a half-life of 0.2 s.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/ambience_stems.hpp"
#include "client/map/zone_easing.hpp"
#include "game/map_error.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

using game::f32;
using game::i32;

struct AmbientZone {
  std::string name;  // the marker's name without its copy suffix
  std::string stem;
  glm::vec3 zone_min{0.0f};
  glm::vec3 zone_max{0.0f};
  torvu::Handle<torvu::Node> sound;
  f32 base_gain = 0.0f;  // brings the file's peak to the marker's level
  f32 gain = 0.0f;
  i32 logged_step = 0;  // round(gain × 20) at the last log line
  Easing easing = Easing::Default;
  // The target of the last update.
  f32 target = 0.0f;

  std::string debug() const;
};

struct AmbientSoundSystem {
  std::vector<AmbientZone> zones;  // in load order

  // One frame at the listener. Loops whose node is gone are skipped.
  void update(torvu::Graph& graph, glm::vec3 listener, f32 dt);
  // Removes the loops still in `graph`.
  void remove_loops(torvu::Graph& graph) const;

  std::string debug() const;
};

// A map may hold this many ambience markers: each is a loop for the whole map.
inline constexpr game::usize kMaxAmbientMarkers = 64;

struct AmbientMarkerName {
  i32 db = 0;
  Easing easing = Easing::Default;
  std::string stem;
  friend bool operator==(const AmbientMarkerName&, const AmbientMarkerName&) = default;
};

// Parses the text after the first "ambience_" of `name` (copy suffix already stripped); the
// error is the reason of the marker error. A stem must be a known ambience stem (4 to 24 of a-z,
// 0-9, "_" and "-", with a loudness row), so that a name can never reach another file.
std::expected<AmbientMarkerName, std::string> parse_ambient_marker_name(std::string_view name);
// "FATAL: ambient marker '{}': {} (expected ...)".
std::string ambient_marker_error(std::string_view name, std::string_view reason);

// Finds the markers of `graph` (in pool order), checks every one of them, then builds their
// loops and removes the marker nodes. No markers: an empty system. A content error leaves the
// graph as it was. `ambience_dir` holds "<stem>.ogg"; the sound files are requested by their path
// below "data/sounds/ambience".
std::expected<AmbientSoundSystem, game::MapError> load_ambient_sound_system(
    torvu::Graph& graph, const torvu::ResourceManager& resources,
    const std::filesystem::path& ambience_dir = kAmbienceDirectory);

}  // namespace varlen::client
