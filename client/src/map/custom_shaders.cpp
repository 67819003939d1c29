/*
 * Gives map meshes custom shaders chosen by their node names and feeds those shaders their time,
 * frame and viewport values. Loading walks the map once to collect matching nodes, then loads each
 * shader and swaps the materials of the meshes. Shaders are cached by stem, and that cache also
 * serves later requests by name. Each new material is remembered in a list, through which the
 * per-frame and viewport updates reach it. A bad name, a missing or unparsable shader, or a
 * matching node that is not a mesh makes loading fail with a message.
 */
#include "client/map/custom_shaders.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/map/map_walk.hpp"
#include "game/log.hpp"
#include "game/surface_material.hpp"
#include "map/material_access.hpp"
#include "torvu-core/io.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/shader_definition.hpp"

namespace varlen::client {
namespace custom_shaders_detail {

using game::f32;
using game::usize;

constexpr std::string_view kTarget = "client::custom_shaders";

// In order of precedence.
constexpr std::array<std::string_view, 3> kPrefixes = {"shader_no_shadow_", "shader_dynamic_",
                                                       "shader_bake_"};

// A backslash is refused as well because it separates folders on Windows. The NUL check matters
// because a C string interface would end the path there.
bool is_plain_file_name(std::string_view stem) {
  return stem.find('/') == std::string_view::npos && stem.find('\\') == std::string_view::npos &&
         stem.find("..") == std::string_view::npos && stem.find('\0') == std::string_view::npos &&
         !stem.starts_with('.');
}

// Matches a dot and three digits, such as ".001". The casts are needed since std::isdigit is
// undefined for negative char values.
bool is_copy_suffix(std::string_view tail) {
  return tail.size() == 4 && tail[0] == '.' && std::isdigit(static_cast<unsigned char>(tail[1])) &&
         std::isdigit(static_cast<unsigned char>(tail[2])) &&
         std::isdigit(static_cast<unsigned char>(tail[3]));
}

}  // namespace custom_shaders_detail

using namespace custom_shaders_detail;
using game::f32;

std::string custom_shader_path(std::string_view stem) {
  return fmt::format("{}/{}{}", kCustomShaderFolder, stem, kCustomShaderExtension);
}

// The prefix may stand anywhere in the name and in any letter case:
// "Wall_Shader_Dynamic_Water.001" gives "water", so numbered copies of a node share one shader.
std::optional<std::string> custom_shader_stem(std::string_view node_name) {
  const std::string lower = game::ascii_lowercase(node_name);
  // Each prefix is searched in the whole name before the next is tried, so its place in the list
  // counts, not its position in the name.
  for (std::string_view prefix : kPrefixes) {
    const usize at = lower.find(prefix);
    if (at == std::string::npos) continue;
    std::string stem = lower.substr(at + prefix.size());
    // A prefix with nothing after it ends the search; the remaining prefixes are not tried.
    if (stem.empty()) return std::nullopt;
    if (stem.size() >= 4 && is_copy_suffix(std::string_view(stem).substr(stem.size() - 4)))
      stem.resize(stem.size() - 4);
    return stem;
  }
  return std::nullopt;
}

// Reads and parses the file on every call and knows nothing of the cache, which is left to the
// callers.
std::expected<torvu::Resource<torvu::Shader>, game::MapError> load_shader_resource(std::string_view stem) {
  const std::string path = custom_shader_path(stem);
  auto bytes = torvu::io::load_file(path);
  if (!bytes) {
    const torvu::io::FileError& error = bytes.error();
    // I/O failures show the text of the system error; other kinds describe themselves.
    const std::string reason = error.kind() == torvu::io::FileError::Kind::Io
                                   ? torvu::io::io_error_text(error.code())
                                   : error.to_string();
    return std::unexpected(game::MapError{
        fmt::format("FATAL: custom shader '{}' missing. Expected {}. IO error: {}", stem, path, reason)});
  }
  const std::string text(bytes->begin(), bytes->end());
  auto definition = torvu::ShaderDefinition::from_str(text);
  if (!definition)
    return std::unexpected(
        game::MapError{fmt::format("FATAL: custom shader '{}' failed to parse record notation at {}: {}",
                                   stem, path, definition.error().debug())});
  return torvu::Resource<torvu::Shader>::new_embedded(torvu::Shader(std::move(*definition)));
}

std::expected<CustomShaderSystem, game::MapError> CustomShaderSystem::load(torvu::Graph& graph,
                                                                           torvu::Handle<torvu::Node> root,
                                                                           Clock::time_point now) {
  CustomShaderSystem system;
  system.start = now;
  std::vector<std::pair<torvu::Handle<torvu::Node>, std::string>> found;
  // The visitor cannot return an error from load, so the first one is kept here. It makes the
  // visitor skip the remaining nodes and is returned after the walk.
  std::optional<game::MapError> refused;
  walk_map_subtree(graph, root, [&](torvu::Handle<torvu::Node> h) {
    if (refused) return;
    const std::string_view name = graph[h].name();
    auto stem = custom_shader_stem(name);
    if (!stem) return;
    // The stem becomes a file name: a node name must not reach outside the shader folder.
    if (!is_plain_file_name(*stem)) {
      refused = game::MapError{
          fmt::format("FATAL: custom shader stem '{}' from node '{}' is not a plain file name", *stem, name)};
      return;
    }
    found.emplace_back(h, std::move(*stem));
  });
  if (refused) return std::unexpected(std::move(*refused));
  // A map without custom shaders is not an error: the system is returned with an empty material
  // list and the updates have nothing to do.
  if (found.empty()) {
    VLOG_INFO(kTarget, "CUSTOM_SHADER: no shader_* meshes in map");
    return system;
  }
  // Meshes are changed only after the walk, so a refused name leaves the graph untouched.
  for (const auto& [handle, stem] : found) {
    auto cached = system.shaders_by_stem.find(stem);
    // Nodes with the same stem share one shader, which is read from disk once.
    if (cached == system.shaders_by_stem.end()) {
      auto shader = load_shader_resource(stem);
      if (!shader) return std::unexpected(std::move(shader.error()));
      VLOG_INFO(kTarget, "CUSTOM_SHADER: '{}' compiled", stem);
      cached = system.shaders_by_stem.emplace(stem, std::move(*shader)).first;
    }
    // The name alone decided the match, so the node may be of another kind, such as a light or an
    // empty group.
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(handle);
    if (mesh == nullptr)
      return std::unexpected(
          game::MapError{fmt::format("FATAL: node matched shader_* substring but is not a Mesh: node name "
                                     "'{}'. Only mesh nodes can carry a "
                                     "surface material; rename the node or fix the export.",
                                     graph[handle].name())});
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    for (torvu::Surface& surface : mesh->surfaces_mut()) {
      // Each surface gets a material of its own. The bindings of the old one are copied over by
      // name, so the textures set in the map stay available to the custom shader.
      torvu::Material fresh = torvu::Material::from_shader(cached->second);
      map_detail::with_material(surface.material.get(), [&](const torvu::Material& source) {
        for (const auto& [binding_name, binding] : source.bindings())
          fresh.bind(binding_name.as_str(), binding);
      });
      torvu::UntypedResource made = map_detail::embed(std::move(fresh));
      // Has to come before the move below, which gives the handle away. The list refers to the
      // same material as the surface, so later updates show on the mesh.
      system.animated.emplace_back(made);
      surface.material.replace_and_mark(std::move(made));
    }
  }
  return system;
}

// A failed load is not cached, so the next request for the stem tries the file again.
std::expected<torvu::Resource<torvu::Shader>, game::MapError> CustomShaderSystem::get_or_load_shader(
    std::string_view stem) {
  if (auto it = shaders_by_stem.find(std::string(stem)); it != shaders_by_stem.end()) return it->second;
  auto shader = load_shader_resource(stem);
  if (!shader) return std::unexpected(std::move(shader.error()));
  VLOG_INFO(kTarget, "CUSTOM_SHADER: '{}' compiled (registered for hot reload)", stem);
  // The cache takes a copy of the handle first, as the return below moves the original out.
  shaders_by_stem.emplace(std::string(stem), *shader);
  return std::move(*shader);
}

void CustomShaderSystem::update_per_frame(Clock::time_point now) {
  f32 t = 0.0f;
  // A time before the start counts as 0, so shaders never see a negative time.
  if (now > start) {
    const auto since = now - start;
    // Splits the span into whole seconds and a rest below one second, which are converted
    // separately.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    t = static_cast<f32>(seconds.count()) + static_cast<f32>(nanos.count()) / 1'000'000'000.0f;
    // The time starts over every hour: 3725.5 s is passed on as 125.5.
    t = std::fmod(t, 3600.0f);
  }
  // The names are interned once: interning takes the global table's lock.
  static const torvu::ImmutableString time_key("time");
  static const torvu::ImmutableString frame_counter_key("frameCounter");
  for (const torvu::Resource<torvu::Material>& material : animated) {
    auto guard = material.untyped.lock();
    torvu::Material* data = map_detail::loaded_as_mut<torvu::Material>(guard);
    // A material whose data is not loaded is skipped in this frame and tried again in the next.
    if (data == nullptr) continue;
    torvu::MaterialPropertyGroup& group =
        data->try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup);
    // Overwrites the value of the previous frame, or adds it on the first one.
    group.properties.insert_or_assign(time_key, torvu::MaterialProperty(t));
    group.properties.insert_or_assign(frame_counter_key, torvu::MaterialProperty(frame_counter));
  }
  // Raised after the loop, so all materials get the same number within a frame.
  ++frame_counter;
}

// Writes to the materials known at the time of the call, and update_per_frame does not repeat it.
// It has to be called after load and again whenever the size changes.
void CustomShaderSystem::set_viewport(game::f32 width, game::f32 height) {
  static const torvu::ImmutableString viewport_key("viewport");
  for (const torvu::Resource<torvu::Material>& material : animated) {
    auto guard = material.untyped.lock();
    torvu::Material* data = map_detail::loaded_as_mut<torvu::Material>(guard);
    if (data == nullptr) continue;
    data->try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
        .properties.insert_or_assign(viewport_key, torvu::MaterialProperty(glm::vec2(width, height)));
  }
}

// No shader system and a failed load both give an empty result, and the error text is dropped, so
// the caller has to manage without the shader.
std::optional<torvu::Resource<torvu::Shader>> glass_window_shader(CustomShaderSystem* shaders) {
  if (shaders == nullptr) return std::nullopt;
  auto shader = shaders->get_or_load_shader("glass_window");
  if (!shader) return std::nullopt;
  return *shader;
}

}  // namespace varlen::client
