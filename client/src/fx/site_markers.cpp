/*
 * Builds two kinds of scene node that mark places in the world: a rectangular frame laid on top of
 * a box, and a textured sprite used as a label. The frame's bars are laid out around the origin
 * and the node's own position carries them to the box, while the sprite sits directly at the
 * position it is given. Both are built into the graph passed in, returned as handles, and cast no
 * shadows.
 */
#include "client/fx/site_markers.hpp"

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

constexpr f32 kLineWidth = 0.16f;
// Half of this height equals kLift, so the underside of a bar lies level with the top of the box.
constexpr f32 kLineHeight = 0.06f;
// Above the zone's top so that the frame is not lost in the ground.
constexpr f32 kLift = 0.03f;
constexpr f32 kLabelSize = 6.0f;

torvu::Surface bar(const glm::vec3& centre, const glm::vec3& size, const torvu::UntypedResource& material) {
  // The matrix scales first and translates second, so the centre is not multiplied by the size.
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
  // One material resource serves all four bars, so a later change to its colour reaches the whole
  // frame.
  const torvu::UntypedResource shared =
      torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material)));
  const f32 hx = (box.max.x - box.min.x) / 2.0f, hz = (box.max.z - box.min.z) / 2.0f;
  const glm::vec3 centre{(box.min.x + box.max.x) / 2.0f, box.max.y + kLift, (box.min.z + box.max.z) / 2.0f};
  // Four bars around the zone, their corners overlapping.
  std::vector<torvu::Surface> surfaces;
  // For a box from x = 2 to x = 10, hx is 4 and centre.x is 6: this bar is 8 long, and the side
  // bars sit 4 to either side of the middle with half of their 0.16 width outside the box.
  surfaces.push_back(bar({0.0f, 0.0f, hz}, {2.0f * hx, kLineHeight, kLineWidth}, shared));
  surfaces.push_back(bar({0.0f, 0.0f, -hz}, {2.0f * hx, kLineHeight, kLineWidth}, shared));
  surfaces.push_back(bar({hx, 0.0f, 0.0f}, {kLineWidth, kLineHeight, 2.0f * hz}, shared));
  surfaces.push_back(bar({-hx, 0.0f, 0.0f}, {kLineWidth, kLineHeight, 2.0f * hz}, shared));
  return torvu::MeshBuilder(
             torvu::BaseBuilder()
                 .with_name("plant_zone_outline")
                 .with_cast_shadows(false)
                 .with_local_transform(torvu::TransformBuilder().with_local_position(centre).build()))
      .with_surfaces(std::move(surfaces))
      .build(graph);
}

torvu::Handle<torvu::Node> build_label_sprite(torvu::Graph& graph, const glm::vec3& position,
                                              const torvu::Resource<torvu::Texture>& texture) {
  // Each label gets a material of its own, so the texture bound here does not show on other
  // labels.
  torvu::Material material = torvu::Material::from_shader(torvu::standard_sprite_shader().resource);
  material.bind("diffuseTexture", torvu::MaterialResourceBinding(texture));
  return torvu::SpriteBuilder(
             torvu::BaseBuilder()
                 .with_name("sky_label")
                 .with_cast_shadows(false)
                 .with_local_transform(torvu::TransformBuilder().with_local_position(position).build()))
      .with_material(torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))))
      .with_size(kLabelSize)
      .build(graph);
}

}  // namespace varlen::client
