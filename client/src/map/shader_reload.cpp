/*
 * Reloads the map's shaders while the game runs, without changing the resources that meshes and
 * materials point to. The cached custom shaders first get freshly compiled definitions written
 * into them, then each given map material is rebuilt on `map_default` and its data swapped inside
 * the same resource. The order matters, as the materials must be built from the new definition. A
 * shader that fails to load ends in a panic.
 */
#include "client/map/shader_reload.hpp"

#include <array>

#include <fmt/format.h>

#include "map/material_access.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {
namespace shader_reload_cpp {

// These two lists match the textures and properties that map conversion writes. A name added there
// must be added here as well, or its value is lost on the first reload and falls back to what the
// new shader gives.
constexpr std::array<std::string_view, 4> kCarriedTextures = {"diffuseTexture", "lightmapTexture", "normalTexture",
                                                              "metallicRoughnessTexture"};
constexpr std::array<std::string_view, 7> kCarriedProperties = {
    "sunDirection", "sunColor", "specStrength", "normalScale", "diffuseColor", "metallicFactor", "roughnessFactor"};

// Turns a load error into a panic with its message, so callers can use the result unchecked.
torvu::Resource<torvu::Shader> must(std::expected<torvu::Resource<torvu::Shader>, game::MapError> shader) {
  if (!shader) torvu::panic(shader.error().message);
  return std::move(*shader);
}

// The definition of `fresh` put into `cached`, which every material holding it keeps.
void replace_definition(std::string_view stem, const torvu::Resource<torvu::Shader>& cached,
                        const torvu::Resource<torvu::Shader>& fresh) {
  // The new data is moved out through a local so that the two locks are never held together. If
  // both handles named the same resource, nested locking would take one lock twice.
  std::optional<torvu::Shader> taken;
  {
    auto guard = fresh.untyped.lock();
    const torvu::Shader* shader = map_detail::loaded_as<torvu::Shader>(guard);
    if (shader == nullptr)
      torvu::panic(fmt::format(
          "FATAL: shader '{}' freshly compiled but inner data missing — load_shader_resource contract broken.", stem));
    taken.emplace(shader->definition);
    taken->cache_index = shader->cache_index;
  }
  auto guard = cached.untyped.lock();
  torvu::Shader* shader = map_detail::loaded_as_mut<torvu::Shader>(guard);
  if (shader == nullptr)
    torvu::panic(fmt::format(
        "FATAL: shader '{}' ShaderResource has no inner data during reload. Resource was unloaded out from under us.",
        stem));
  // Definition and cache index are replaced as a pair under one lock, so no other holder of the
  // lock sees the new one beside the old.
  shader->definition = std::move(taken->definition);
  shader->cache_index = std::move(taken->cache_index);
}

// The material rebuilt on `shader` with only the carried bindings, read under the lock and
// built without it; none when it is not a loaded material.
std::optional<torvu::Material> rebuilt(const torvu::Resource<torvu::Material>& material,
                                       const torvu::Resource<torvu::Shader>& shader) {
  // The names are views into the constant lists above, so they outlive the lock; the textures and
  // values are copies for the same reason.
  std::vector<std::pair<std::string_view, torvu::Resource<torvu::Texture>>> textures;
  std::vector<std::pair<std::string_view, torvu::MaterialProperty>> properties;
  const bool loaded = map_detail::with_material(material.untyped, [&](const torvu::Material& old) {
    for (std::string_view name : kCarriedTextures)
      if (auto texture = old.texture(name)) textures.emplace_back(name, std::move(*texture));
    const torvu::MaterialResourceBinding* group = old.binding_ref(torvu::kMaterialPropertiesGroup);
    const torvu::MaterialPropertyGroup* values = group ? group->as_property_group() : nullptr;
    // Leaves only the lambda: the material still counts as loaded and is rebuilt with its textures
    // alone.
    if (values == nullptr) return;
    for (std::string_view name : kCarriedProperties)
      if (const torvu::MaterialProperty* value = values->property(name)) properties.emplace_back(name, *value);
  });
  if (!loaded) return std::nullopt;
  torvu::Material fresh = torvu::Material::from_shader(shader);
  for (auto& [name, texture] : textures) fresh.bind(name, torvu::MaterialResourceBinding(std::move(texture)));
  for (auto& [name, value] : properties)
    fresh.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup).set_property(name, std::move(value));
  return fresh;
}

}  // namespace shader_reload_cpp

using namespace shader_reload_cpp;

// Returns the number of custom shaders reloaded and of materials rebuilt. Without a system the
// first is 0, and `map_default` is loaded directly.
std::pair<usize, usize> reload_map_shaders(CustomShaderSystem* system,
                                           std::span<const torvu::Resource<torvu::Material>> map_default_materials) {
  usize custom = 0;
  if (system != nullptr) {
    for (const auto& [stem, cached] : system->shaders_by_stem) {
      const torvu::Resource<torvu::Shader> fresh = must(load_shader_resource(stem));
      replace_definition(stem, cached, fresh);
    }
    // Counted before get_or_load_shader below, so a `map_default` entry it might add is not
    // reported as reloaded.
    custom = system->shaders_by_stem.size();
  }
  // With a system this goes through the cache, where an existing `map_default` entry was refreshed
  // by the loop above. Fetching it earlier would not change the handle, but materials built from
  // it then would carry the old definition.
  const torvu::Resource<torvu::Shader> map_default =
      must(system != nullptr ? system->get_or_load_shader("map_default") : load_shader_resource("map_default"));

  usize rebuilt_count = 0;
  for (const torvu::Resource<torvu::Material>& material : map_default_materials) {
    // Built with the lock released, then swapped in under it.
    std::optional<torvu::Material> fresh = rebuilt(material, map_default);
    if (!fresh) continue;
    auto guard = material.untyped.lock();
    torvu::Material* data = map_detail::loaded_as_mut<torvu::Material>(guard);
    // Checked again because the lock was free while the new material was built, and the resource
    // may have changed state in between. Such a material is left alone and not counted.
    if (data == nullptr) continue;
    *data = std::move(*fresh);
    ++rebuilt_count;
  }
  return {custom, rebuilt_count};
}

}  // namespace varlen::client
