#pragma once

// Discrete echoes of loud positional sounds: up to six quieter copies at the nearest surfaces
// around the source (axis rays), each delayed by its extra path to the listener and queued as an
// `EarlyReflection` one-shot.
#include <array>
#include <string_view>
#include <unordered_map>

#include "client/audio/scheduled_audio.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/pool/handle.hpp"

namespace varlen::client {

// The "high" absorption coefficient of each surface material, in material order; a collider
// without a material absorbs 0.10. The room estimation reads the same column.
inline constexpr std::array<game::f32, game::kSurfaceMaterialCount> kHighAbsorption = {
    0.04f, 0.55f, 0.10f, 0.02f, 0.02f, 0.03f, 0.03f, 0.65f, 0.75f, 0.80f, 0.75f, 0.80f, 0.45f};
inline constexpr game::f32 kUntaggedAbsorption = 0.10f;
// The "mid" column, which only the room estimation reads.
inline constexpr std::array<game::f32, game::kSurfaceMaterialCount> kMidAbsorption = {
    0.02f, 0.40f, 0.10f, 0.04f, 0.03f, 0.05f, 0.02f, 0.45f, 0.55f, 0.65f, 0.50f, 0.65f, 0.30f};

using SurfaceColliders = std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>;

// `now` is when the echoed sound starts; `gain` the gain it was started with.
void schedule_for_source(ScheduledAudio& scheduled_audio, const torvu::Graph& graph,
                         const SurfaceColliders& surface_colliders, AudioInstant now,
                         const torvu::Resource<torvu::sound::SoundBuffer>& buffer, glm::vec3 source,
                         glm::vec3 listener, game::f32 gain, std::string_view tag);

}  // namespace varlen::client
