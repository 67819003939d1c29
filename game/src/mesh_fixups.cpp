/*
 * Repairs the meshes below a scene node: recalculates normals, rebuilds materials on the standard
 * shader, or replaces tangents that are not finite. The three public functions are independent and
 * share one walk over the subtree, which hands each mesh to a callback. Geometry is changed in
 * place through the surface's data, so other surfaces using that data see the change too.
 */
#include "game/mesh_fixups.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::game {
namespace mesh_fixups_detail {

// Every mesh of the subtree, depth first with an explicit stack.
template <class F>
void for_each_mesh(torvu::Graph& graph, NodeHandle root, F&& f) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    // A handle that no longer refers to a node is skipped, the root included, so a stale root
    // simply does nothing.
    if (!graph.try_get_node(h)) continue;
    for (NodeHandle child : graph[h].children()) stack.push_back(child);
    if (torvu::Mesh* mesh = graph.try_get_as_mut<torvu::Mesh>(h)) {
      // Invalidated before the callback and for every mesh, even if the callback then changes
      // nothing.
      mesh->invalidate_local_bounding_box();
      f(*mesh);
    }
  }
}

}  // namespace mesh_fixups_detail

using namespace mesh_fixups_detail;

// A surface whose normals can't be calculated is logged and passed over; the others are still
// processed.
void recalculate_normals_in_subtree(torvu::Graph& graph, NodeHandle root) {
  for_each_mesh(graph, root, [](torvu::Mesh& mesh) {
    for (const torvu::Surface& surface : mesh.surfaces.get()) {
      auto data = surface.data.get().data_ref();
      if (auto done = data.get_mut().calculate_normals(); !done)
        torvu::Log::warn(fmt::format("Failed to recalc normals on surface: {}", done.error().debug()));
    }
  });
}

// Carries over the diffuse texture, the normal texture and the diffuse colour. Whatever else the
// old material held is not copied.
void convert_gltf_materials_to_standard_in_subtree(torvu::Graph& graph, NodeHandle root) {
  for_each_mesh(graph, root, [](torvu::Mesh& mesh) {
    // Applies to every mesh, even if all its surfaces are skipped below.
    mesh.base.set_cast_shadows(false);
    for (torvu::Surface& surface : mesh.surfaces_mut()) {
      // Copied out to here so that the inner block can end, and release the old material's lock,
      // before the surface's material is replaced.
      std::optional<torvu::Resource<torvu::Texture>> diffuse, normal;
      std::optional<torvu::MaterialProperty> colour;
      {
        const torvu::UntypedResource& handle = surface.material.get();
        auto guard = handle.lock();
        const auto* ok = guard->state.as_ok();
        // A material that has not loaded, or a resource of another type, leaves the surface as it
        // was. The type check is also what makes the static_cast below valid.
        if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) continue;
        const auto& old = static_cast<const torvu::Material&>(ok->data.get());
        auto texture = [&](std::string_view name) -> std::optional<torvu::Resource<torvu::Texture>> {
          const auto it = old.bindings().find(torvu::ImmutableString(name));
          if (it == old.bindings().end()) return std::nullopt;
          const torvu::MaterialTextureBinding* binding = it->second.as_texture();
          // A binding that is not a texture, or has none assigned, counts as missing.
          return binding ? binding->value : std::nullopt;
        };
        diffuse = texture("diffuseTexture");
        normal = texture("normalTexture");
        const auto group = old.bindings().find(torvu::ImmutableString(torvu::kMaterialPropertiesGroup));
        if (group != old.bindings().end())
          if (const torvu::MaterialPropertyGroup* properties = group->second.as_property_group())
            if (const torvu::MaterialProperty* p = properties->property("diffuseColor")) colour = *p;
      }
      torvu::Material fresh = torvu::Material::from_shader(torvu::standard_shader().resource);
      // What was missing is not bound, so the new material keeps whatever from_shader gave it.
      if (diffuse) fresh.bind("diffuseTexture", torvu::MaterialResourceBinding(*diffuse));
      if (normal) fresh.bind("normalTexture", torvu::MaterialResourceBinding(*normal));
      if (colour)
        fresh.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
            .set_property("diffuseColor", *colour);
      // Each surface gets a material of its own, even where several shared one before.
      surface.material.replace_and_mark(
          torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(fresh))));
    }
  });
}

void sanitize_tangents_in_subtree(torvu::Graph& graph, NodeHandle root) {
  usize replaced = 0;
  for_each_mesh(graph, root, [&](torvu::Mesh& mesh) {
    for (const torvu::Surface& surface : mesh.surfaces.get()) {
      auto data = surface.data.get().data_ref();
      torvu::VertexBuffer& vertices = data.get_mut().vertex_buffer;
      // `replaced` runs over the whole subtree; the value from before tells whether this
      // particular buffer changed.
      const usize before = replaced;
      if (vertices.attribute(torvu::VertexAttributeUsage::Tangent)) {
        // A unit vector along x with w = 1. It is finite, so a second pass leaves it alone.
        constexpr std::array<f32, 4> kFallback = {1.0f, 0.0f, 0.0f, 1.0f};
        for (u32 i = 0; i < vertices.vertex_count; ++i) {
          std::array<f32, 4> t{};
          if (!vertices.read_f32s(i, torvu::VertexAttributeUsage::Tangent, t)) continue;
          // One bad component is enough to replace all four, since the rest of the vector means
          // little without it.
          if (std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]) && std::isfinite(t[3]))
            continue;
          if (vertices.write_f32s(i, torvu::VertexAttributeUsage::Tangent, kFallback)) ++replaced;
        }
      }
      // Instances share their prefab's geometry and each spawn passes over it again: an unchanged
      // buffer keeps its count, so what was derived from it (the hitbox casts' bounds) holds.
      if (replaced != before) ++vertices.modifications_counter;
    }
  });
  if (replaced > 0)
    torvu::Log::info(fmt::format("sanitize_tangents_in_subtree: replaced {} NaN/Inf tangents", replaced));
}

}  // namespace varlen::game
