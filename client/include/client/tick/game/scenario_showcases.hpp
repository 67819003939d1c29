#pragma once

// The scenario showcases spawned once in the living player's frame, the HRTF left/right test and
// the spatial audio probe's step, over the showcase record.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "client/state/shown/sound_link.hpp"
#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct MapScene;
struct ShowcaseState;

// The named `scenario`'s showcase (none when unscripted), spawned once in front of the player and
// marked spawned in `showcases`; the foliage's materials join the map's so the frame's clock sways
// them too. The HRTF test's shots go off through `sounds` as `clock` reaches them.
void run_scenario_showcases(ShowcaseState& showcases, const MapScene& map_scene, SoundLink sounds,
                            const game::PlayerState& state, const std::optional<std::string>& scenario,
                            const std::function<std::chrono::steady_clock::time_point()>& clock,
                            torvu::Scene& scene);
// The spatial audio probe's step of the frame, while it is on (armed once by its scenario); its
// beacons go off around the `camera`.
void update_spatial_audio_probe(ShowcaseState& showcases, SoundLink sounds,
                                const std::optional<std::string>& scenario, torvu::Handle<torvu::Node> camera,
                                torvu::Scene& scene, game::f32 dt);
// The mix values a switched-off probe had changed, put back.
void restore_probe_layers(ShowcaseState& showcases, torvu::Scene& scene);

}  // namespace varlen::client
