#pragma once

// The outline of a remote player: an inverted hull for each skinned mesh of its character, a
// shell that shares the mesh's geometry and skin but is drawn by the outline shader (pushed out
// along the normals in world space, front faces culled, no depth test), so that the solid ally or
// enemy colour shows through walls.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Material;
class Node;
class Shader;
}  // namespace torvu

namespace varlen::client {

namespace player_outline {
// The ejected cartridge case is a `Shell` too: the outline's keeps to its namespace.
struct Shell {
  torvu::Resource<torvu::Material> material;
  torvu::Handle<torvu::Node> node;
};
}  // namespace player_outline

struct PlayerOutline {
  std::vector<player_outline::Shell> shells;
  torvu::Resource<torvu::Shader> _shader;
  // The character model the outline was built for; a character without skinned meshes keeps an
  // outline without shells, so that it is not tried again until the character changes.
  torvu::Handle<torvu::Node> character_root;
  // The colour and thickness every shell's material holds, once a refresh wrote them to all.
  std::optional<std::pair<torvu::Color, game::f32>> written;
};

namespace player_outline {

// The shader definition, parsed each time an outline is built.
extern const std::string_view kShaderText;
inline constexpr torvu::Color kSpawnColour{255, 80, 80, 255};
inline constexpr game::f32 kSpawnThickness = 0.02f;
inline constexpr game::f32 kMinThickness = 0.005f;
inline constexpr game::f32 kMaxThickness = 0.05f;

// The shells of one character, under each skinned mesh's parent, red and 0.02 m thick until the
// first refresh; none when the model has no skinned mesh. A shader text that does not parse stops
// the program.
std::optional<PlayerOutline> spawn(torvu::Graph& graph, torvu::Handle<torvu::Node> character_root);

// What the settings ask of the outlines.
struct OutlineSettings {
  bool ally_enabled = false;
  bool enemy_enabled = false;
  std::array<game::u8, 3> ally_color{};
  std::array<game::u8, 3> enemy_color{};
  game::f32 thickness = 0.0f;
};
struct OutlineStyle {
  torvu::Color color;
  game::f32 thickness = 0.0f;
  bool shown = false;
};
// A player is an ally when it is Red exactly when the local player is (so a spectator sees Blue
// as allies); the colour is opaque, the thickness limited to 0.005..0.05.
OutlineStyle outline_style(bool player_is_red, bool local_is_red, const OutlineSettings& settings);

// Shows or hides every shell still in the scene and writes the colour and thickness into every
// loaded shell material (nothing to write when they already hold them).
void refresh(torvu::Graph& graph, PlayerOutline& outline, const OutlineStyle& style);
// Removes the shell nodes still in the scene.
void remove(torvu::Graph& graph, const PlayerOutline& outline);

}  // namespace player_outline

}  // namespace varlen::client
