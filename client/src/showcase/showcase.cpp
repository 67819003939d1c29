/*
 * Builds meshes from code and adds them to the scene graph for checking by eye: an arrow for
 * poses, coloured cubes that mark the world axes, and swaying foliage columns. The arrow and the
 * cubes go through the helpers that make a plain coloured material, wrap geometry in a surface and
 * add a deferred mesh node. The foliage uses its own shader material and a column cut into many
 * rings, and its materials are returned so that the caller can keep changing them.
 */
#include "client/showcase/showcase.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace {

using game::f32;
using game::u32;
using game::usize;

// Log target of the messages written here, not a scene object.
constexpr std::string_view kTarget = "client::game_init";
constexpr f32 kArrowHead = 0.18f;
constexpr f32 kMinShaft = 0.05f;
constexpr u32 kArrowSides = 12;
constexpr u32 kColumnSides = 16;

// Each call makes a new material, so recolouring one surface leaves the others as they are.
torvu::Resource<torvu::Material> coloured_standard(torvu::Color color) {
  torvu::Material material = torvu::Material::standard();
  material.set_property("diffuseColor", torvu::MaterialProperty(color));
  return torvu::Resource<torvu::Material>::new_embedded(std::move(material));
}

// The surface data is moved in, while the material is passed on as a handle, so a caller can keep
// its own handle to it.
torvu::Surface surface_of(torvu::SurfaceData data, const torvu::Resource<torvu::Material>& material) {
  return torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(std::move(data)))
      .with_material(material.untyped)
      .build();
}

torvu::Handle<torvu::Node> add_mesh(torvu::Graph& graph, torvu::BaseBuilder base,
                                    std::vector<torvu::Surface> surfaces) {
  const torvu::Handle<torvu::Node> handle =
      torvu::MeshBuilder(std::move(base)).with_surfaces(std::move(surfaces)).build(graph);
  // The render path is set on the finished node, and marked as changed, only when the cast finds a
  // mesh.
  if (auto* mesh = graph[handle].cast<torvu::Mesh>())
    mesh->render_path.replace_and_mark(torvu::RenderPath::Deferred);
  return handle;
}

struct AxisCube {
  std::string_view name;
  glm::vec3 offset;  // from the position; the orange cube's comes from the view
  torvu::Color color;
};

// One row of the showcase. The height sizes the column and is also given to the shader, so
// geometry and sway cannot drift apart; the other figures only feed the shader.
struct FoliagePreset {
  std::string_view name;
  f32 height, amplitude, frequency, flutter_amp, flutter_freq, mask_gamma;
  torvu::Color color;
};

// Eye height above the given position, which is taken at floor level.
constexpr f32 kEye = 1.7f;

}  // namespace

torvu::Handle<torvu::Node> spawn_pose_arrow(torvu::Graph& graph, torvu::Color color, f32 length, f32 radius) {
  // The head has a fixed size and the shaft takes up the rest: length 1.0 gives a shaft of 0.82
  // and a head of 0.18. Below 0.23 the shaft stays at 0.05, so the arrow is then longer than
  // asked.
  const f32 shaft = std::max(length - kArrowHead, kMinShaft);
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(surface_of(torvu::make_cylinder(kArrowSides, radius, shaft, glm::mat4(1.0f)),
                                coloured_standard(color)));
  // Moved up by the shaft's length so that the cone sits on top of it. The arrow points along +Y
  // in its own space, and the caller has to rotate the node.
  surfaces.push_back(surface_of(torvu::make_cone(kArrowSides, 2.2f * radius, kArrowHead,
                                                 glm::translate(glm::mat4(1.0f), glm::vec3(0, shaft, 0))),
                                coloured_standard(color)));
  return add_mesh(graph, torvu::BaseBuilder().with_name("PoseArrow"), std::move(surfaces));
}

// fx and fz are the horizontal view direction and are used as given, so they need unit length to
// put the orange cube 3 units away. When the view runs along an axis, the orange cube shares its
// place with that axis's cube: (0, 1) puts it on the magenta one.
void spawn_axis_test_cubes(torvu::Graph& graph, glm::vec3 position, f32 fx, f32 fz) {
  const AxisCube cubes[] = {
      {"axis_+X_red_BACKWARD", {3, kEye, 0}, torvu::Color::from_rgba(255, 0, 0, 255)},
      {"axis_-X_green_FORWARD", {-3, kEye, 0}, torvu::Color::from_rgba(0, 255, 0, 255)},
      {"axis_+Y_white_UP", {0, kEye + 3, 0}, torvu::Color::from_rgba(255, 255, 255, 255)},
      {"axis_-Y_black_DOWN", {0, 0.1f, 0}, torvu::Color::from_rgba(30, 30, 30, 255)},
      {"axis_+Z_magenta_LEFT", {0, kEye, 3}, torvu::Color::from_rgba(255, 0, 255, 255)},
      {"axis_-Z_cyan_RIGHT", {0, kEye, -3}, torvu::Color::from_rgba(0, 255, 255, 255)},
      {"axis_FWD_orange", {3 * fx, kEye, 3 * fz}, torvu::Color::from_rgba(255, 140, 0, 255)},
  };
  for (const AxisCube& cube : cubes) {
    const glm::vec3 at = position + cube.offset;
    std::vector<torvu::Surface> surfaces;
    surfaces.push_back(surface_of(torvu::make_cube(glm::mat4(1.0f)), coloured_standard(cube.color)));
    // Position and scale go into the node's transform, so all cubes use the same unit geometry.
    add_mesh(graph,
             torvu::BaseBuilder().with_name(cube.name).with_local_transform(
                 torvu::TransformBuilder().with_local_position(at).with_local_scale(glm::vec3(1.5f)).build()),
             std::move(surfaces));
    VLOG_INFO(kTarget, "AXIS_TEST {} at ({:.1f},{:.1f},{:.1f})", cube.name, at.x, at.y, at.z);
  }
}

// Makes an upright column from y = 0 to height, with rings of vertices along its side so that a
// sway can bend it. bands must be at least 1, since ring heights are divided by it.
torvu::SurfaceData make_segmented_cylinder(f32 height, f32 radius, u32 bands) {
  std::vector<torvu::StaticVertex> vertices;
  // One ring more than there are bands, plus 34 for the caps: two centres and two rims of 16. With
  // 6 bands that makes 7 * 16 + 34 = 146 vertices.
  vertices.reserve(kColumnSides * (bands + 1) + 34);
  const auto angle = [](u32 j) {
    return 2.0f * std::numbers::pi_v<f32> * static_cast<f32>(j) / kColumnSides;
  };
  for (u32 i = 0; i <= bands; ++i)
    for (u32 j = 0; j < kColumnSides; ++j) {
      const f32 a = angle(j);
      torvu::StaticVertex v;
      v.position = {radius * std::cos(a), height * static_cast<f32>(i) / static_cast<f32>(bands),
                    radius * std::sin(a)};
      v.tex_coord = {static_cast<f32>(j) / kColumnSides, static_cast<f32>(i) / static_cast<f32>(bands)};
      v.normal = {std::cos(a), 0.0f, std::sin(a)};
      vertices.push_back(v);
    }
  std::vector<torvu::TriangleDefinition> triangles;
  // Two triangles for each side quad and 16 for each cap: with 6 bands, 192 + 32 = 224.
  triangles.reserve(2 * kColumnSides * bands + 2 * kColumnSides);
  for (u32 i = 0; i < bands; ++i)
    for (u32 j = 1; j <= kColumnSides; ++j) {
      const u32 p = kColumnSides * i + (j - 1);
      // The modulo closes the ring. For i = 0 and j = 16, p is 15 and q is 0, giving the triangles
      // (15, 31, 0) and (0, 31, 16).
      const u32 q = kColumnSides * i + (j % kColumnSides);
      triangles.push_back({{p, p + kColumnSides, q}});
      triangles.push_back({{q, p + kColumnSides, q + kColumnSides}});
    }
  // The caps: a centre and its own rim, so the rim's normals point along the axis.
  const auto cap = [&](f32 y, f32 normal_y) {
    // Taken before the push, so it is the index of the centre itself; the rim follows at centre +
    // 1 to centre + 16.
    const u32 centre = static_cast<u32>(vertices.size());
    vertices.push_back(torvu::StaticVertex{{0.0f, y, 0.0f}, {0.5f, 0.5f}, {0.0f, normal_y, 0.0f}, {}, {}});
    for (u32 j = 0; j < kColumnSides; ++j) {
      const f32 a = angle(j);
      vertices.push_back(torvu::StaticVertex{{radius * std::cos(a), y, radius * std::sin(a)},
                                             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)},
                                             {0.0f, normal_y, 0.0f},
                                             {},
                                             {}});
    }
    for (u32 j = 0; j < kColumnSides; ++j) {
      const u32 here = centre + 1 + j;
      // Wraps like the side does: after the last rim vertex, centre + 16, comes centre + 1.
      const u32 next = centre + 1 + (j + 1) % kColumnSides;
      triangles.push_back(normal_y > 0.0f ? torvu::TriangleDefinition{{centre, here, next}}
                                          : torvu::TriangleDefinition{{centre, next, here}});
    }
  };
  cap(height, 1.0f);
  cap(0.0f, -1.0f);

  auto buffer = torvu::VertexBuffer::from_vertices(std::span<const torvu::StaticVertex>(vertices));
  // A failure here ends in a panic, as the geometry comes wholly from this function and there is
  // no fallback mesh.
  if (!buffer) torvu::panic(fmt::format("segmented cylinder vertex buffer: {}", buffer.error().to_string()));
  torvu::SurfaceData data(std::move(*buffer), torvu::TriangleBuffer{std::move(triangles), 0});
  // Has to run once the vertices and triangles are in place, because tangents are derived from
  // positions, texture coordinates and the triangles joining them.
  if (auto tangents = data.calculate_tangents(); !tangents)
    torvu::panic(fmt::format("segmented cylinder tangents: {}", tangents.error().to_string()));
  return data;
}

std::vector<torvu::Resource<torvu::Material>> spawn_foliage_showcase(torvu::Graph& graph, glm::vec3 position,
                                                                     glm::vec3 view, glm::vec3 right) {
  const FoliagePreset presets[] = {
      {"grass", 0.6f, 0.1f, 2.4f, 0.03f, 5.2f, 1.2f, torvu::Color::from_rgba(120, 200, 90, 255)},
      {"foliage", 1.5f, 0.15f, 1.3f, 0.05f, 3.3f, 1.5f, torvu::Color::from_rgba(80, 160, 80, 255)},
      {"tree", 4.0f, 0.25f, 0.55f, 0.1f, 1.6f, 3.0f, torvu::Color::from_rgba(60, 110, 60, 255)},
  };
  // Only the horizontal part of the view is used, so looking up or down does not lift the row off
  // the floor, though it does bring it closer than 4 units.
  const glm::vec3 base(position.x + 4.0f * view.x, position.y, position.z + 4.0f * view.z);
  std::vector<torvu::Resource<torvu::Material>> out;
  for (usize k = 0; k < std::size(presets); ++k) {
    const FoliagePreset& p = presets[k];
    // Gives -2, 0 and 2 for the three presets, which centres the row on the view. A fourth preset
    // would land at 4 and make it lopsided.
    const f32 side = 2.0f * (static_cast<f32>(k) - 1.0f);
    const glm::vec3 at(base.x + side * right.x, base.y, base.z + side * right.z);
    // Grass would get 0.048 and is raised to 0.05; the others get 0.12 and 0.32.
    const f32 radius = std::max(0.08f * p.height, 0.05f);
    // Aims at one band per 0.15 of height within 6 to 48: grass is raised to 6, foliage gets 10
    // and the tree 27.
    const u32 bands = std::clamp(static_cast<u32>(std::ceil(p.height / 0.15f)), 6u, 48u);

    torvu::Material material = torvu::Material::from_shader(torvu::gltf::gltf_foliage_shader().resource);
    material.set_property("diffuseColor", torvu::MaterialProperty(p.color));
    material.set_property("swayAmplitude", torvu::MaterialProperty(p.amplitude));
    material.set_property("swayFrequency", torvu::MaterialProperty(p.frequency));
    material.set_property("swayFlutterAmp", torvu::MaterialProperty(p.flutter_amp));
    material.set_property("swayFlutterFreq", torvu::MaterialProperty(p.flutter_freq));
    material.set_property("swayMaskGamma", torvu::MaterialProperty(p.mask_gamma));
    material.set_property("swayWaveHeight", torvu::MaterialProperty(p.height));
    // Starts at zero and is not advanced here; the returned materials give the caller a way to set
    // it.
    material.set_property("swayTime", torvu::MaterialProperty(0.0f));
    material.set_property("swayWindDir", torvu::MaterialProperty(glm::vec2(0.0f, 1.0f)));
    // The shader's own defaults are meant to be overwritten by the importer: left alone they
    // make a glowing white metal column (emission 2 over a white fallback, fully metallic).
    material.set_property("emissionStrength", torvu::MaterialProperty(glm::vec3(0.0f)));
    material.set_property("metallicFactor", torvu::MaterialProperty(0.0f));
    auto resource = torvu::Resource<torvu::Material>::new_embedded(std::move(material));

    std::vector<torvu::Surface> surfaces;
    // The surface must take the material before the handle is moved into the result below, as the
    // local handle is not usable afterwards.
    surfaces.push_back(surface_of(make_segmented_cylinder(p.height, radius, bands), resource));
    const std::string name = fmt::format("no_col_foliage_{}", p.name);
    // Built directly and not through add_mesh, so the deferred render path is not set on these
    // nodes.
    torvu::MeshBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(
                           torvu::TransformBuilder().with_local_position(at).build()))
        .with_surfaces(std::move(surfaces))
        .build(graph);
    VLOG_INFO(
        kTarget,
        "FOLIAGE_SHOWCASE {} height={:.1f} at ({:.1f},{:.1f},{:.1f}) amp={:.2f} freq={:.2f} gamma={:.1f}",
        name, p.height, at.x, at.y, at.z, p.amplitude, p.frequency, p.mask_gamma);
    out.push_back(std::move(resource));
  }
  // The order follows the presets: grass, foliage, tree.
  return out;
}

}  // namespace varlen::client
