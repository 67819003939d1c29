#pragma once

// What an explosion leaves for a moment: fragment streaks flying out of it, a scorch patch laid
// on the ground below it, and a translucent shell growing out of the blast point.
#include <optional>
#include <string_view>
#include <vector>

#include "client/fx/effect_mesh.hpp"
#include "client/fx/impact_vfx.hpp"

namespace varlen::client {

// A scorch patch left by an explosion or fire; it fades over 30 s.
using CharPatch = FadingDecal;

inline constexpr game::f32 kCharPatchLife = 30.0f;
// One frame of a patch: its alpha fades over the whole 30 s and it shrinks in the ground plane in
// its last 6 s; then its node goes (false: the record is done).
bool step_char_patch(torvu::Graph& graph, CharPatch& patch, game::f32 dt);

enum class BlastCurve : game::u8 { Linear = 0, BombShockWave = 1 };

struct BlastIndicator {
  torvu::Handle<torvu::Node> node;
  EffectMaterial material;
  game::f32 age = 0.0f;
  game::f32 duration = 0.0f;
  game::f32 target_radius = 0.0f;
  game::f32 peak_alpha = 0.55f;
  BlastCurve curve = BlastCurve::Linear;
};

// The unit direction of fragment `index` of `count` about `centre`: a spiral from top to bottom
// with jitter hashed from the centre's bits, the same on every client.
glm::vec3 fragment_direction(glm::vec3 centre, game::u32 index, game::u32 count);
// One "FragmentStreak" per fragment (rods of the given length and widths), each flying as far as
// the way is clear up to `reach` in `duration`; they age with the bullet tracers.
std::vector<BulletTracer> spawn_fragment_streaks(torvu::Graph& graph, glm::vec3 centre, game::u32 count,
                                                 torvu::Color color, game::f32 reach, game::f32 duration,
                                                 glm::vec2 length_and_width_x, game::f32 width_z);

// The turn laying a patch on ground of normal `n` at point `p`: onto the normal, then a turn
// about it fixed by the spot's bits.
glm::quat char_patch_rotation(glm::vec3 p, glm::vec3 n);
// A "CharPatch" disc on the first ground below `point`; none when there is none within 99 m.
std::optional<CharPatch> spawn_char_patch_below(torvu::Graph& graph, glm::vec3 point, game::f32 size,
                                                torvu::Color color);

// A growing shell on the shared blast sphere; its node's scale is its radius.
BlastIndicator spawn_blast_indicator(torvu::Graph& graph, const torvu::Resource<torvu::Shader>& shader,
                                     const torvu::Resource<torvu::SurfaceData>& sphere, glm::vec3 position,
                                     std::string_view name, BlastCurve curve, game::f32 target_radius,
                                     game::f32 duration, glm::vec3 color);
// The radius and opacity of an indicator at its age.
struct BlastShape {
  game::f32 radius = 0.0f;
  game::f32 alpha = 0.0f;
};
BlastShape blast_shape(const BlastIndicator& indicator);

}  // namespace varlen::client
