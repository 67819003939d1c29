/*
 * Rebuilds the materials of a loaded map's meshes: sky domes go onto the engine's standard shader,
 * collision and visual meshes onto the given map shader, and shadow blockers onto one shared
 * material. A source material is read into local values under its lock, and its replacement is
 * built after the lock is dropped and embedded as a new resource. Map conversion, foliage
 * collection and the sun push key on resource UUIDs, so a material used by many surfaces yields
 * one result. Conversion writes the sun into every material it builds, and push_sun later
 * overwrites it in place, but only where those properties already exist.
 */
#include "client/map/map_materials.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "client/map/map_walk.hpp"
#include "game/log.hpp"
#include "game/surface_material.hpp"
#include "map/material_access.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::map_materials {
namespace map_materials_detail {

constexpr std::string_view kTarget = "client::game_map_load";

using torvu::Material;
using torvu::MaterialProperty;
using torvu::UntypedResource;
using TextureRes = torvu::Resource<torvu::Texture>;

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// Empty in three cases: no binding of that name, a binding that is not a texture, or a texture
// slot with nothing in it. Callers can therefore treat an empty result simply as "no texture".
std::optional<TextureRes> source_texture(const Material& material, std::string_view name) {
  const torvu::MaterialResourceBinding* binding = material.binding_ref(name);
  if (binding == nullptr) return std::nullopt;
  const torvu::MaterialTextureBinding* texture = binding->as_texture();
  return texture ? texture->value : std::nullopt;
}

// Callers hold the material's lock and copy the value out before letting go, because the pointer
// must not be used after that.
const MaterialProperty* source_property(const Material& material, std::string_view name) {
  return material.property(name);
}

// Rounds to nearest, where a bare cast would cut the fraction off. The input must lie in 0..1,
// which the callers ensure by clamping; a larger value would not fit the byte.
u8 rounded_byte(f32 unit) { return static_cast<u8>(std::lround(unit * 255.0f)); }

std::string vec_debug(glm::vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

// What the conversion takes of one imported material.
struct Source {
  std::optional<TextureRes> diffuse, emission, normal, metallic_roughness;
  std::optional<MaterialProperty> diffuse_color, normal_scale;
  // The two factors stay at 1.0 when the source lacks the property or holds it as something other
  // than f32.
  f32 metallic = 1.0f;
  f32 roughness = 1.0f;
};

// Copies everything out under the lock, so the result can be used once it is released. A resource
// that is not a loaded material gives the defaults: no textures, no colour, both factors 1.0. The
// map conversion then still builds a material from them.
Source read_source(const UntypedResource& resource) {
  Source s;
  map_detail::with_material(resource, [&](const Material& m) {
    s.diffuse = source_texture(m, "diffuseTexture");
    s.emission = source_texture(m, "emissionTexture");
    s.normal = source_texture(m, "normalTexture");
    s.metallic_roughness = source_texture(m, "metallicRoughnessTexture");
    if (const MaterialProperty* p = source_property(m, "diffuseColor")) s.diffuse_color = *p;
    if (const MaterialProperty* p = source_property(m, "normalScale")) s.normal_scale = *p;
    if (const MaterialProperty* p = source_property(m, "metallicFactor"))
      if (const f32* v = p->as<f32>()) s.metallic = *v;
    if (const MaterialProperty* p = source_property(m, "roughnessFactor"))
      if (const f32* v = p->as<f32>()) s.roughness = *v;
  });
  return s;
}

// Builds the map material from the copied values. The source's emission texture becomes the
// lightmap, and the metallic and roughness numbers travel either as factors beside the source's
// own texture or baked into a one-texel texture, never both.
Material converted(const Source& s, const torvu::Resource<torvu::Shader>& shader, const SunValues& sun) {
  Material m = Material::from_shader(shader);
  if (s.diffuse) m.bind("diffuseTexture", *s.diffuse);
  if (s.emission) m.bind("lightmapTexture", *s.emission);
  std::optional<TextureRes> normal;
  f32 metallic = 1.0f, roughness = 1.0f;
  if (s.metallic_roughness) {
    m.bind("metallicRoughnessTexture", *s.metallic_roughness);
    // May stay empty: with a metallic-roughness texture but no normal map, no normal texture is
    // bound and specStrength below becomes 0.
    normal = s.normal;
    metallic = s.metallic;
    roughness = s.roughness;
  } else {
    // The factors are baked into the texel here, so the properties written below keep their 1.0.
    // Passing the source's factors on as well would hand the shader the same numbers twice.
    m.bind("metallicRoughnessTexture", one_texel_texture(metallic_roughness_texel(s.metallic, s.roughness)));
    // A flat normal stands in for a missing one, so this branch ends with a normal texture bound
    // and specStrength 1.
    normal = s.normal ? s.normal : std::optional<TextureRes>(one_texel_texture(kFlatNormalTexel));
  }
  if (normal) m.bind("normalTexture", *normal);
  torvu::MaterialPropertyGroup& group = m.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup);
  if (s.diffuse_color) group.set_property("diffuseColor", *s.diffuse_color);
  // The stored direction is the negated sun_dir. push_sun negates it the same way, and the two
  // have to agree or the light would flip on the first push.
  group.set_property("sunDirection", MaterialProperty(-sun.sun_dir));
  group.set_property("sunColor", MaterialProperty(sun.color_scaled()));
  group.set_property("specStrength", MaterialProperty(normal ? 1.0f : 0.0f));
  group.set_property("metallicFactor", MaterialProperty(metallic));
  group.set_property("roughnessFactor", MaterialProperty(roughness));
  if (s.normal_scale) group.set_property("normalScale", *s.normal_scale);
  return m;
}

}  // namespace map_materials_detail

using namespace map_materials_detail;

// Roughness goes into green and metallic into blue, clamped to 0.3..1 and 0..0.5. The default
// factors of 1.0 and 1.0 give {128, 255, 128, 255}, since metallic is cut to 0.5 and 127.5 rounds
// up; a roughness of 0.1 is raised to 0.3 and stored as 77.
std::array<u8, 4> metallic_roughness_texel(f32 metallic, f32 roughness) {
  return {128, rounded_byte(std::clamp(roughness, 0.3f, 1.0f)),
          rounded_byte(std::clamp(metallic, 0.0f, 0.5f)), 255};
}

// Each call makes a new embedded resource, so two materials with equal texels still hold separate
// textures. Four bytes are exactly one RGBA8 pixel, so a failure here means a broken assumption
// and panics.
TextureRes one_texel_texture(std::array<u8, 4> texel) {
  auto texture =
      torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8,
                                 std::vector<u8>(texel.begin(), texel.end()));
  if (!texture) torvu::panic("1×1 RGBA8 layout matches a 4-byte buffer");
  return TextureRes::new_embedded(std::move(*texture));
}

// Only scales 0..255 down to 0..1; no gamma curve is applied. A colour of 255, 51, 0 gives 1, 0.2,
// 0, and with intensity 2 color_scaled returns 2, 0.4, 0, so scaled components may exceed 1.
glm::vec3 SunValues::color_linear() const { return glm::vec3(color[0], color[1], color[2]) / 255.0f; }
glm::vec3 SunValues::color_scaled() const { return color_linear() * intensity; }

// Stale handles and nodes that are not meshes are passed over. Unlike the map conversion, this
// builds a new material for each surface, even where surfaces share a source.
void convert_sky_domes(torvu::Graph& graph, const std::vector<NodeHandle>& sky_domes) {
  for (NodeHandle h : sky_domes) {
    if (!graph.try_get_node(h)) continue;
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h);
    if (mesh == nullptr) continue;
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    mesh->base.set_cast_shadows(false);
    // Such domes keep their own materials, but the render path and shadow setting above still
    // apply to them. The name is lowercased first, so the match ignores ASCII case.
    if (contains(game::ascii_lowercase(mesh->base.name_str()), "shader_")) continue;
    for (torvu::Surface& surface : mesh->surfaces_mut()) {
      std::optional<TextureRes> diffuse;
      std::optional<MaterialProperty> colour;
      const bool loaded = map_detail::with_material(surface.material.get(), [&](const Material& m) {
        diffuse = source_texture(m, "diffuseTexture");
        if (const MaterialProperty* p = source_property(m, "diffuseColor")) colour = *p;
      });
      // A surface whose material is not loaded keeps it, while convert_map_meshes would replace it
      // with one built from defaults.
      if (!loaded) continue;
      Material sky = Material::from_shader(torvu::standard_shader().resource);
      if (diffuse) sky.bind("diffuseTexture", *diffuse);
      if (colour) sky.set_property("diffuseColor", *colour);
      surface.material.replace_and_mark(map_detail::embed(std::move(sky)));
    }
  }
}

// Returns each material whose shader definition is named exactly "GLTFFoliageShader" once, in the
// order the walk first meets it. The shader is looked up through the material, so both must be
// loaded for a match.
std::vector<torvu::Resource<Material>> collect_foliage_materials(torvu::Graph& graph, NodeHandle root) {
  std::vector<torvu::Resource<Material>> foliage;
  std::unordered_set<torvu::Uuid> seen;
  walk_map_subtree(graph, root, [&](NodeHandle h) {
    const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(h);
    if (mesh == nullptr) return;
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      const UntypedResource& resource = surface.material.get();
      const torvu::Uuid uuid = resource.resource_uuid();
      if (seen.contains(uuid)) continue;
      bool is_foliage = false;
      map_detail::with_material(resource, [&](const Material& m) {
        // Taken while with_material still holds the material's lock, so the order is material
        // first, then shader. Code that locks both the other way round could deadlock with this.
        auto shader_guard = m.shader().untyped.lock();
        const torvu::Shader* shader = map_detail::loaded_as<torvu::Shader>(shader_guard);
        is_foliage = shader != nullptr && shader->definition.name == "GLTFFoliageShader";
      });
      if (!is_foliage) continue;
      // Only foliage is remembered; another material shared by several surfaces is examined again
      // at each one.
      seen.insert(uuid);
      // The typed handle is sound because is_foliage can only be true when the resource held a
      // loaded material.
      foliage.emplace_back(resource);
    }
  });
  VLOG_INFO(kTarget, "Collected {} foliage materials for per-frame sway updates", foliage.size());
  return foliage;
}

usize configure_shadow_blockers(torvu::Graph& graph, NodeHandle root,
                                const torvu::Resource<torvu::Shader>& shader) {
  // One material serves all the blockers, so a later change to it shows on every one of them. It
  // is made before the walk, even if no blocker turns up.
  const UntypedResource shared = map_detail::embed(Material::from_shader(shader));
  usize count = 0;
  walk_map_subtree(graph, root, [&](NodeHandle h) {
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h);
    // The match is case-sensitive and may sit anywhere in the name.
    if (mesh == nullptr || !contains(mesh->base.name_str(), "shadow_blocker_")) return;
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    mesh->base.set_cast_shadows(true);
    for (torvu::Surface& surface : mesh->surfaces_mut()) surface.material.replace_and_mark(shared);
    ++count;
  });
  VLOG_INFO(kTarget, "Map: configured {} shadow_blocker_* meshes (depth-only forward, cast_shadows=true)",
            count);
  // Runs once after all blockers are set, and starts from the root of the whole graph, not from
  // the subtree that was walked.
  graph.update_hierarchical_data_for_descendants(graph.root());
  return count;
}

// Puts every surface of the listed meshes on a converted material and returns those materials with
// the mesh count. Collision meshes go first, which settles the order of out.materials. Three
// surfaces sharing one source end up sharing one entry.
MapConversion convert_map_meshes(torvu::Graph& graph, const std::vector<NodeHandle>& collision_meshes,
                                 const std::vector<NodeHandle>& visual_meshes,
                                 const torvu::Resource<torvu::Shader>& map_default, const SunValues& sun) {
  MapConversion out;
  // Indices stay valid as out.materials grows, where pointers to its elements might not.
  std::unordered_map<torvu::Uuid, usize> table;  // source UUID → index into out.materials
  auto convert = [&](NodeHandle h) {
    if (!graph.try_get_node(h)) return;
    torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h);
    if (mesh == nullptr) return;
    ++out.meshes;
    mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
    mesh->base.set_cast_shadows(false);
    for (torvu::Surface& surface : mesh->surfaces_mut()) {
      // Has to be read before the surface is rebound below, as the table is keyed by the source's
      // UUID and not by that of its replacement.
      const torvu::Uuid uuid = surface.material.get().resource_uuid();
      auto it = table.find(uuid);
      if (it == table.end()) {
        const Source source = read_source(surface.material.get());
        out.materials.emplace_back(map_detail::embed(converted(source, map_default, sun)));
        it = table.emplace(uuid, out.materials.size() - 1).first;
      }
      surface.material.replace_and_mark(out.materials[it->second].untyped);
    }
  };
  for (NodeHandle h : collision_meshes) convert(h);
  for (NodeHandle h : visual_meshes) convert(h);
  VLOG_INFO(kTarget, "Map mesh conversion: {} meshes → Deferred/map_default ({} unique materials)",
            out.meshes, out.materials.size());
  return out;
}

// Goes through the whole node pool instead of a handle list, so it reaches any mesh in the graph.
// The new values are written into the existing resources, and surfaces need no rebinding.
void push_sun(torvu::Graph& graph, const SunValues& sun) {
  const glm::vec3 direction = -sun.sun_dir;
  const glm::vec3 colour = sun.color_scaled();
  std::unordered_set<torvu::Uuid> seen;
  usize directions = 0, colours = 0;
  for (const torvu::Node& node : graph.pool()) {
    const torvu::Mesh* mesh = node.cast<torvu::Mesh>();
    if (mesh == nullptr) continue;
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      const UntypedResource& resource = surface.material.get();
      // Marked as seen before any other test, so a shared material is locked and counted once.
      if (!seen.insert(resource.resource_uuid()).second) continue;
      auto guard = resource.lock();
      Material* material = map_detail::loaded_as_mut<Material>(guard);
      if (material == nullptr) continue;
      const torvu::MaterialResourceBinding* binding = material->binding_ref(torvu::kMaterialPropertiesGroup);
      // try_get_or_insert_property_group would add a missing group, so its presence is checked
      // first; otherwise the push would alter materials that have no such group.
      if (binding == nullptr || binding->as_property_group() == nullptr) continue;
      torvu::MaterialPropertyGroup& group =
          material->try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup);
      // Each property is written only where it already exists, and the two are counted apart
      // because a material may carry just one of them.
      if (group.property("sunDirection")) {
        group.set_property("sunDirection", MaterialProperty(direction));
        ++directions;
      }
      if (group.property("sunColor")) {
        group.set_property("sunColor", MaterialProperty(colour));
        ++colours;
      }
    }
  }
  VLOG_INFO(kTarget, "Sun push: {} materials took sunDirection={}, {} took sunColor={}", directions,
            vec_debug(direction), colours, vec_debug(colour));
}

}  // namespace varlen::client::map_materials
