#pragma once

// The scenario showcases spawned once in the living player's frame, the HRTF left/right test and
// the spatial audio probe's step, over the showcase record.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "client/audio/sound_class.hpp"
#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct MapScene;
struct ScenarioHarness;
struct ShowcaseState;

// What the showcases read of the frame besides their own record.
struct ShowcaseView {
  const std::optional<std::string>& scenario;  // the scripted scenario's name, none when unscripted
  const game::PlayerState& state;
  torvu::Handle<torvu::Node> camera;
  SoundTracker& sounds;
  const std::function<std::chrono::steady_clock::time_point()>& clock;  // read only by the HRTF test
};

// The named scenario's showcase, spawned once (its foliage kept in the map's materials), and the
// HRTF test's shots as its clock reaches them.
void run_scenario_showcases(ShowcaseState& showcases, ScenarioHarness& harness, MapScene& map,
                            const ShowcaseView& view, torvu::Scene& scene, const torvu::ResourceManager& resources);
// The spatial audio probe's step of the frame, while it is on (armed once by its scenario).
void update_spatial_audio_probe(ShowcaseState& showcases, const ShowcaseView& view, torvu::Scene& scene,
                                const torvu::ResourceManager& resources, game::f32 dt);
// The mix values a switched-off probe had changed, put back.
void restore_probe_layers(ShowcaseState& showcases, torvu::Scene& scene);

}  // namespace varlen::client
