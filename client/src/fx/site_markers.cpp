#include "client/fx/site_markers.hpp"

#include <algorithm>

#include <glm/ext/matrix_transform.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {
namespace site_markers_cpp {

using torvu::f32;

constexpr f32 kLineWidth = 0.15f;
constexpr f32 kLineHeight = 0.02f;
// Above the ground so that the frame is not lost in it.
constexpr f32 kLift = 0.03f;
constexpr f32 kLabelSize = 3.0f;

torvu::Surface bar(const glm::vec3& centre, const glm::vec3& size, const torvu::UntypedResource& material) {
  const glm::mat4 transform = glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
  return torvu::SurfaceBuilder(
             torvu::Resource<torvu::SurfaceData>::new_embedded(torvu::make_cube(transform)))
      .with_material(material)
      .build();
}

}  // namespace site_markers_cpp

using namespace site_markers_cpp;

torvu::Handle<torvu::Node> create_plant_zone_outline(torvu::Graph& graph, const torvu::AxisAlignedBoundingBox& box,
                                                     torvu::Color colour) {
  torvu::Material material = torvu::Material::standard();
  material.set_property("diffuseColor", torvu::MaterialProperty(colour));
  const torvu::UntypedResource shared =
      torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material)));
  const f32 y = box.min.y + kLift;
  const f32 dx = std::max(box.max.x - box.min.x, 0.0f), dz = std::max(box.max.z - box.min.z, 0.0f);
  const f32 cx = (box.min.x + box.max.x) * 0.5f, cz = (box.min.z + box.max.z) * 0.5f;
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(bar({cx, y, box.min.z}, {dx + kLineWidth, kLineHeight, kLineWidth}, shared));
  surfaces.push_back(bar({cx, y, box.max.z}, {dx + kLineWidth, kLineHeight, kLineWidth}, shared));
  surfaces.push_back(bar({box.min.x, y, cz}, {kLineWidth, kLineHeight, dz + kLineWidth}, shared));
  surfaces.push_back(bar({box.max.x, y, cz}, {kLineWidth, kLineHeight, dz + kLineWidth}, shared));
  return torvu::MeshBuilder(torvu::BaseBuilder().with_name("PlantZoneOutline").with_cast_shadows(false))
      .with_surfaces(std::move(surfaces))
      .build(graph);
}

torvu::Handle<torvu::Node> build_label_sprite(torvu::Graph& graph, const glm::vec3& position,
                                              const torvu::Resource<torvu::Texture>& texture) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_sprite_shader().resource);
  material.bind("diffuseTexture", torvu::MaterialResourceBinding(texture));
  return torvu::SpriteBuilder(
             torvu::BaseBuilder()
                 .with_name("SkyLabel")
                 .with_cast_shadows(false)
                 .with_local_transform(torvu::TransformBuilder().with_local_position(position).build()))
      .with_material(torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))))
      .with_size(kLabelSize)
      .build(graph);
}

}  // namespace varlen::client
