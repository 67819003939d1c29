#pragma once

// The map's custom shaders: meshes named "shader_no_shadow_<stem>", "shader_dynamic_<stem>" or
// "shader_bake_<stem>" are drawn with the definition data/shaders/<stem>.shaderdef, keeping
// their imported bindings, and the system is the client's cache of such shaders by stem
// ("map_default", "shadow_blocker" and the map's own), which the hot reload rebuilds.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/map_error.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Node;
class Material;
class Shader;
}  // namespace torvu

namespace varlen::client {

using game::u32;

// The folder of the definitions and their extension (not ".shader", which the engine's own
// resource watcher would take).
inline constexpr std::string_view kCustomShaderFolder = "data/shaders";
inline constexpr std::string_view kCustomShaderExtension = ".shaderdef";

// "data/shaders/<stem>.shaderdef".
std::string custom_shader_path(std::string_view stem);

// The stem a node's name asks for (lower case, one ".NNN" copy suffix dropped), or none when the
// name carries no prefix or nothing follows it.
std::optional<std::string> custom_shader_stem(std::string_view node_name);

// Reads and parses one definition into a new embedded shader, uncached. A missing or unreadable
// file and a definition that does not parse are map errors with their "FATAL: ..." texts.
std::expected<torvu::Resource<torvu::Shader>, game::MapError> load_shader_resource(std::string_view stem);

struct CustomShaderSystem {
  using Clock = std::chrono::steady_clock;

  // Every material made for a surface of a prefixed mesh, in the order made; they get "time"
  // and "frameCounter" each drawn frame.
  std::vector<torvu::Resource<torvu::Material>> animated;
  std::unordered_map<std::string, torvu::Resource<torvu::Shader>> shaders_by_stem;
  Clock::time_point start{};
  u32 frame_counter = 0;

  // Scans the map subtree, loads each named shader once and gives every surface of a prefixed
  // mesh a new material of it. A stem that is not a plain file name, a prefixed node that is not
  // a mesh and a shader that does not load are map errors.
  static std::expected<CustomShaderSystem, game::MapError> load(torvu::Graph& graph,
                                                                torvu::Handle<torvu::Node> root,
                                                                Clock::time_point now = Clock::now());

  // The cached shader of the stem, loaded and cached on first use.
  std::expected<torvu::Resource<torvu::Shader>, game::MapError> get_or_load_shader(std::string_view stem);

  // Once per drawn frame: "time" (seconds since `start`, wrapping at 3600) and "frameCounter"
  // into every loaded material of `animated`, then the counter advances.
  void update_per_frame(Clock::time_point now);
  // "viewport" (the window's size in pixels) into every loaded material of `animated`.
  void set_viewport(game::f32 width, game::f32 height);
};

// The map's "glass_window" shader, or none without custom shaders or when it does not load.
std::optional<torvu::Resource<torvu::Shader>> glass_window_shader(CustomShaderSystem* shaders);

}  // namespace varlen::client
