/*
 * Turns scene nodes named as ambience markers into looping sounds whose gains follow the listener.
 * Loading finds the markers, parses their names, checks their stems against the folder and the
 * loudness table, and then swaps each marker for a loop node and a zone holding the marker's box.
 * After that, update weighs the zones for the listener's position, gives a default zone whatever
 * weight the others leave, and eases each gain towards its target. remove_loops takes the loop
 * nodes out of the graph again. A bad marker ends loading with a FATAL text before any node is
 * added or removed.
 */
#include "client/audio/ambient_sounds.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "client/audio/audio_gains.hpp"
#include "game/log.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

namespace ambient_sounds_cpp {

constexpr std::string_view kTarget = "client::ambient_sounds";
constexpr std::string_view kTag = "ambience_";

bool is_stem_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// A stem of the loudness table's alphabet that the table knows.
bool is_known_stem(std::string_view stem) {
  if (stem.size() < 4 || stem.size() > 24) return false;
  for (const char c : stem)
    if (!is_stem_char(c)) return false;
  // A stem that passes has a row, which the later audio_peak_dbfs calls rely on, since they panic
  // on an unknown stem.
  return find_audio_gain_row(stem) != nullptr;
}

std::optional<i32> parse_db(std::string_view token) {
  // std::from_chars reads a minus sign but no plus, so one leading plus is dropped first; a second
  // one is refused.
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty() || token.starts_with('+')) return std::nullopt;
  i32 value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The number must fill the whole token: '10x' stops early and is refused, as is a value that
  // overflows i32.
  if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// A marker as found in the scene and parsed.
struct FoundMarker {
  torvu::Handle<torvu::Node> node;
  std::string name;
  torvu::AxisAlignedBoundingBox box;
  AmbientMarkerName parsed;
};

std::string text(f32 v) { return torvu::debug_text::f32_text(v); }

std::string vec_text(glm::vec3 v) { return fmt::format("[{}, {}, {}]", text(v.x), text(v.y), text(v.z)); }

}  // namespace ambient_sounds_cpp

std::expected<AmbientMarkerName, std::string> parse_ambient_marker_name(std::string_view name) {
  using namespace ambient_sounds_cpp;
  // The tag may stand anywhere in the name. What precedes its first occurrence is ignored.
  const auto at = name.find(kTag);
  if (at == std::string_view::npos) return std::unexpected(fmt::format("missing 'ambience_' tag in '{}'", game::log::escape(name)));
  std::vector<std::string_view> tokens;
  std::string_view rest = name.substr(at + kTag.size());
  // Cuts at every underscore and keeps empty tokens, so two underscores in a row shift the later
  // fields by one.
  for (;;) {
    const auto cut = rest.find('_');
    tokens.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (tokens.size() < 3)
    return std::unexpected(
        fmt::format("expected 3+ tokens after 'ambience_' (<db>_<easing>_<stem>), got {}", tokens.size()));
  AmbientMarkerName parsed;
  const std::optional<i32> db = parse_db(tokens[0]);
  if (!db) return std::unexpected(fmt::format("db field '{}' is not a signed integer", tokens[0]));
  if (*db < -80 || *db > 0) return std::unexpected(fmt::format("db {} out of range [-80, 0]", *db));
  parsed.db = *db;
  const std::optional<Easing> easing = parse_easing(tokens[1]);
  if (!easing)
    return std::unexpected(
        fmt::format("unknown easing '{}' (expected: soft | medium | hard | instant | default)", tokens[1]));
  parsed.easing = *easing;
  // A stem may itself contain underscores, so all tokens from the third on are joined again:
  // 'ambience_-10_soft_outdoor_wind' splits into '-10', 'soft', 'outdoor' and 'wind', and the stem
  // becomes 'outdoor_wind'.
  for (std::size_t i = 2; i < tokens.size(); ++i) {
    if (i > 2) parsed.stem += '_';
    parsed.stem += tokens[i];
  }
  if (!is_known_stem(parsed.stem))
    return std::unexpected(fmt::format("stem '{}' is not a known sound stem", game::log::escape(parsed.stem)));
  return parsed;
}

std::string ambient_marker_error(std::string_view name, std::string_view reason) {
  return fmt::format(
      "FATAL: ambient marker '{}': {} (expected ambience_<db>_<easing>_<stem>, e.g. ambience_-10_soft_outdoor_wind)",
      name, reason);
}

namespace ambient_sounds_cpp {

// The markers in pool order, each with its box as it stands now.
std::vector<FoundMarker> find_markers(torvu::Graph& graph) {
  // Must run before world_bounding_box is read below, or the boxes could reflect outdated
  // transforms.
  graph.update_hierarchical_data_for_descendants(graph.root());
  std::vector<FoundMarker> markers;
  for (const auto& [handle, node] : graph.pool().iter_with_handles()) {
    const std::string_view name = node.name();
    // The search ignores case but parse_ambient_marker_name does not, so a marker written
    // 'Ambience_...' is picked up here and then reported as an error instead of being passed over
    // silently.
    if (game::ascii_lowercase(name).find(kTag) == std::string::npos) continue;
    // The last field stays empty until parse_names fills it.
    markers.push_back({handle, std::string(strip_copy_suffix(name)), node->world_bounding_box(), {}});
  }
  return markers;
}

// Each marker's name parsed into it, one map-wide default at most.
std::expected<void, std::string> parse_names(std::vector<FoundMarker>& markers) {
  game::usize defaults = 0;
  for (FoundMarker& m : markers) {
    auto parsed = parse_ambient_marker_name(m.name);
    if (!parsed) return std::unexpected(ambient_marker_error(game::log::escape(m.name), parsed.error()));
    m.parsed = std::move(*parsed);
    // The counter rises only for default markers, because && skips the increment otherwise. The
    // first one brings it to 1 and passes, the second to 2 and fails.
    if (m.parsed.easing == Easing::Default && ++defaults > 1)
      return std::unexpected(std::string(
          "FATAL: more than one `default` ambient marker found; only one map-wide default is allowed per map"));
  }
  return {};
}

// Every marker's stem is a file of the ambience folder, and not a silent one.
std::expected<void, std::string> check_stems(const std::vector<FoundMarker>& markers,
                                             const std::filesystem::path& ambience_dir) {
  for (const FoundMarker& m : markers) {
    const std::filesystem::path file = ambience_dir / (m.parsed.stem + ".ogg");
    std::error_code error;
    // With the error code overload a failed query also returns false, so an unreadable file is
    // reported as missing instead of throwing.
    if (!std::filesystem::exists(file, error)) {
      // The folder is listed only on this failing path, to show which stems would have resolved.
      const std::vector<std::string> stems = list_available_stems(ambience_dir);
      std::string available = "(no .ogg files found in data/sounds/ambience/)";
      if (!stems.empty()) available = fmt::format("available stems: {}", fmt::join(stems, ", "));
      return std::unexpected(fmt::format(
          "FATAL: ambient marker '{}' references missing file '{}' (every ambience_* marker must resolve to an "
          "existing .ogg). {}",
          game::log::escape(m.name), fmt::format("{}/{}.ogg", kAmbienceDirectory, m.parsed.stem), available));
    }
    // Needs the stems already vetted by parse_names, as the lookup panics on one without a row.
    const f32 peak = audio_peak_dbfs(m.parsed.stem);
    // Digital silence has a peak of minus infinity, which the finite test catches along with NaN.
    // Let through, it would give zone_of an infinite gain, clamped to 4.
    if (!std::isfinite(peak) || peak <= -200.0f)
      return std::unexpected(fmt::format(
          "FATAL: ambient stem '{}' measured as silent (peak = {} dBFS); replace the .ogg with a non-silent "
          "recording or drop the marker",
          m.parsed.stem, peak));
  }
  return {};
}

// The stem's loop on the "Ambient" bus, playing silent until its zone is heard.
torvu::Handle<torvu::Node> build_loop(torvu::Graph& graph, const torvu::ResourceManager& resources,
                                      const std::string& stem) {
  const std::string path = fmt::format("{}/{}.ogg", kAmbienceDirectory, stem);
  // The loop starts at gain zero and runs all the time; update changes only its gain. A spatial
  // blend of 0 keeps the node's position out of the mix, so loudness comes from the zone weight
  // alone. The bus name must match the one added in build_client_bus_tree.
  return torvu::SoundBuilder(torvu::BaseBuilder().with_name("ambient_" + stem))
      .with_buffer(resources.request<torvu::sound::SoundBuffer>(path))
      .with_status(torvu::sound::Status::Playing)
      .with_looping(true)
      .with_play_once(false)
      .with_gain(0.0f)
      .with_panning(0.0f)
      .with_pitch(1.0)
      .with_radius(10.0f)
      .with_max_distance(std::numeric_limits<f32>::max())
      .with_rolloff_factor(1.0f)
      .with_lowpass_cutoff_hz(std::numeric_limits<f32>::infinity())
      .with_reverb_send(0.0f)
      .with_spatial_blend(0.0f)
      .with_playback_time(std::chrono::nanoseconds{0})
      .with_audio_bus("Ambient")
      .build(graph);
}

// The marker's zone over its loop, its gain bringing the stem's peak to the marker's level.
AmbientZone zone_of(const FoundMarker& m, torvu::Handle<torvu::Node> sound) {
  const f32 peak = audio_peak_dbfs(m.parsed.stem);
  // The difference in dB becomes a linear factor: a marker at -10 over a stem peaking at -4 gives
  // 10^(-6/20), about 0.5. The upper bound limits the boost to about 12 dB, so a stem peaking at
  // -30 would need a factor of 10 but gets 4 and stays below the marker's level.
  const f32 base_gain = std::clamp(std::pow(10.0f, (static_cast<f32>(m.parsed.db) - peak) / 20.0f), 0.0f, 4.0f);
  const glm::vec3 centre = m.box.center(), half = m.box.half_extents();
  VLOG_INFO(kTarget,
            "AMBIENT: loaded '{}' → stem='{}' easing={} target_peak_dbfs={} gain={:.3f} src_peak_dbfs={:.2f} "
            "aabb_center=[{:.2f},{:.2f},{:.2f}] aabb_half=[{:.2f},{:.2f},{:.2f}]",
            game::log::escape(m.name), m.parsed.stem, easing_name(m.parsed.easing), m.parsed.db, base_gain, peak,
            centre.x, centre.y, centre.z, half.x, half.y, half.z);
  // Fields not set here keep their declared defaults until update first writes them.
  AmbientZone zone;
  zone.name = m.name;
  zone.stem = m.parsed.stem;
  zone.zone_min = m.box.min;
  zone.zone_max = m.box.max;
  zone.sound = sound;
  zone.base_gain = base_gain;
  zone.easing = m.parsed.easing;
  return zone;
}

}  // namespace ambient_sounds_cpp

std::expected<AmbientSoundSystem, game::MapError> load_ambient_sound_system(
    torvu::Graph& graph, const torvu::ResourceManager& resources, const std::filesystem::path& ambience_dir) {
  using namespace ambient_sounds_cpp;
  const auto fail = [](std::string text) { return std::unexpected(game::MapError{std::move(text)}); };
  std::vector<FoundMarker> markers = find_markers(graph);
  // A map without markers is no error: it gets a system with no zones, for which update and
  // remove_loops do nothing.
  if (markers.empty()) {
    VLOG_INFO(kTarget, "AMBIENT: no ambience_* markers in map");
    return AmbientSoundSystem{};
  }
  if (markers.size() > kMaxAmbientMarkers)
    return fail(fmt::format("FATAL: {} ambient markers in map; at most {} are allowed", markers.size(),
                            kMaxAmbientMarkers));
  // Every marker checked before anything is built, so that a fault leaves the scene alone.
  if (auto named = parse_names(markers); !named) return fail(std::move(named.error()));
  // Comes after parse_names because it reads the stems stored there.
  if (auto heard = check_stems(markers, ambience_dir); !heard) return fail(std::move(heard.error()));
  // The loops, then the markers go.
  AmbientSoundSystem system;
  for (const FoundMarker& m : markers) {
    // Markers that share a stem still get a loop each, since every zone drives its own gain.
    system.zones.push_back(zone_of(m, build_loop(graph, resources, m.parsed.stem)));
    // A marker inside another marker's subtree went with the outer one.
    if (graph.try_get_node(m.node)) graph.remove_node(m.node);
  }
  return system;
}

// Works in two passes, because a default zone's weight depends on the strongest of all the others.
// Until the second pass, target holds a bare weight; there it is scaled by base_gain. The caller
// passes the seconds since the last update as dt.
void AmbientSoundSystem::update(torvu::Graph& graph, glm::vec3 listener, f32 dt) {
  using namespace ambient_sounds_cpp;
  f32 strongest = 0.0f;
  for (AmbientZone& z : zones) {
    // Default zones have no weight of their own and must not count towards the strongest.
    if (z.easing == Easing::Default) continue;
    z.target = zone_weight(z.easing, zone_depth(listener, z.zone_min, z.zone_max));
    strongest = std::max(strongest, z.target);
  }
  // Only the strongest zone counts, not the sum: weights of 0.3 and 0.6 leave 0.4 for the default
  // zone.
  const f32 fallback = std::max(1.0f - strongest, 0.0f);
  // The share of the remaining distance covered in this update, with a half-life of 0.2 s: dt =
  // 0.2 gives 0.5, and dt = 0.4 gives 0.75, the same as two updates of 0.2. This keeps fades
  // independent of the frame rate.
  const f32 a = 1.0f - std::exp2(-dt / 0.2f);
  for (AmbientZone& z : zones) {
    z.target = (z.easing == Easing::Default ? fallback : z.target) * z.base_gain;
    z.gain += (z.target - z.gain) * a;
    // If the loop node is gone from the graph, the zone keeps easing but sets nothing.
    if (torvu::Sound* sound = graph.try_get_as_mut<torvu::Sound>(z.sound)) sound->set_gain(z.gain);
    // Logs only when the gain reaches another step, so a slow fade doesn't write a line per
    // update.
    const i32 q = weight_log_step(z.gain);
    if (q != z.logged_step) {
      VLOG_INFO(kTarget, "AMBIENT: '{}' gain={:.3f} target={:.3f}", game::log::escape(z.name), z.gain, z.target);
      z.logged_step = q;
    }
  }
}

// Leaves the zones in place. Handles that no longer resolve are skipped, so loops already removed
// do no harm.
void AmbientSoundSystem::remove_loops(torvu::Graph& graph) const {
  for (const AmbientZone& z : zones)
    if (graph.try_get_node(z.sound)) graph.remove_node(z.sound);
}

std::string AmbientZone::debug() const {
  using namespace ambient_sounds_cpp;
  // The target is left out of the fields; update computes it afresh each time.
  const torvu::debug_text::Field fields[] = {
      {"name", torvu::debug_text::quoted(name)},
      {"stem", torvu::debug_text::quoted(stem)},
      {"zone_min", vec_text(zone_min)},
      {"zone_max", vec_text(zone_max)},
      {"sound", sound.debug()},
      {"base_gain", text(base_gain)},
      {"gain", text(gain)},
      {"logged_step", std::to_string(logged_step)},
      {"easing", std::string(easing_name(easing))},
  };
  return torvu::debug_text::struct_text("AmbientZone", fields, false);
}

std::string AmbientSoundSystem::debug() const {
  std::vector<std::string> items;
  for (const AmbientZone& z : zones) items.push_back(z.debug());
  const torvu::debug_text::Field fields[] = {{"zones", torvu::debug_text::list_text(items, false)}};
  return torvu::debug_text::struct_text("AmbientSoundSystem", fields, false);
}

}  // namespace varlen::client
