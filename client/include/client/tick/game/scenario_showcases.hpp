#pragma once

// The scenario showcases spawned once in the living player's frame, the HRTF left/right test and
// the spatial audio probe's step, over the showcase record.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/audio/sound_class.hpp"
#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Material;
class Node;
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct ShowcaseState;

// What the one-time showcases leave behind: that each was spawned, and the foliage's materials,
// kept with the map's so the frame's clock sways them too.
struct ShowcaseSpawns {
  bool& axis_test_spawned;
  bool& foliage_showcase_spawned;
  std::vector<torvu::Resource<torvu::Material>>& foliage_materials;
};

// What the showcases read of the frame besides their own record.
struct ShowcaseView {
  const std::optional<std::string>& scenario;  // the scripted scenario's name, none when unscripted
  const game::PlayerState& state;
  torvu::Handle<torvu::Node> camera;
  SoundTracker& sounds;
  const std::function<std::chrono::steady_clock::time_point()>& clock;  // read only by the HRTF test
};

// The named scenario's showcase, spawned once, and the HRTF test's shots as its clock reaches them.
void run_scenario_showcases(ShowcaseState& showcases, const ShowcaseSpawns& spawns, const ShowcaseView& view,
                            torvu::Scene& scene, const torvu::ResourceManager& resources);
// The spatial audio probe's step of the frame, while it is on (armed once by its scenario).
void update_spatial_audio_probe(ShowcaseState& showcases, const ShowcaseView& view, torvu::Scene& scene,
                                const torvu::ResourceManager& resources, game::f32 dt);
// The mix values a switched-off probe had changed, put back.
void restore_probe_layers(ShowcaseState& showcases, torvu::Scene& scene);

}  // namespace varlen::client
