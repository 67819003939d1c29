/*
 * Generates simple shapes as SurfaceData. Each generator except make_unit_xy_quad builds its shape
 * in local space, either as vertex and index lists or by inserting triangle corners into a
 * RawMeshBuilder, and ends in a finish overload that calculates tangents and applies the
 * transform. With positive sizes, triangles wind counter-clockwise seen from the side their
 * normals point to, so a change to one must keep the other in step. Errors in finish end in panic,
 * since the generators return plain values. built_in_surfaces wraps six of the shapes as shared
 * resources.
 */
#include "torvu-impl/scene/surface_primitives.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"

namespace torvu {

namespace surface_primitives_cpp {

// Tangents from the texture coordinates, then the transform: normals and tangents go through the
// inverse transpose and keep their length, as the shaders normalise them.
SurfaceData finish(SurfaceData data, const glm::mat4& transform) {
  // Must come before the move: transform_geometry transforms the tangents it finds in the
  // vertices, and with the order swapped it would work on ones not yet calculated.
  if (auto tangents = data.calculate_tangents(); !tangents) panic(tangents.error().debug());
  if (auto moved = data.transform_geometry(transform); !moved) panic(moved.error().debug());
  return data;
}

SurfaceData finish(std::span<const StaticVertex> vertices, std::vector<TriangleDefinition> triangles,
                   const glm::mat4& transform) {
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  if (!buffer) panic(buffer.error().debug());
  return finish(SurfaceData(std::move(*buffer), TriangleBuffer{std::move(triangles), 0}), transform);
}

SurfaceData finish(RawMeshBuilder<StaticVertex>&& builder, const glm::mat4& transform) {
  return finish(SurfaceData::from_raw_mesh(std::move(builder).build()), transform);
}

StaticVertex primitive_vertex(glm::vec3 position, glm::vec2 tex_coord, glm::vec3 normal) {
  StaticVertex v;
  v.position = position;
  v.tex_coord = tex_coord;
  v.normal = normal;
  return v;
}

}  // namespace surface_primitives_cpp

// Spans 0 to 1 on x and y and faces +z, with v = 0 at the top edge y = 1. It skips finish, so the
// tangent is written by hand: cross(normal, tangent) is (0, 1, 0), and w = -1 flips it to (0, -1,
// 0), the direction in which v grows.
SurfaceData make_unit_xy_quad() {
  std::vector<StaticVertex> vertices(4);
  const std::array<glm::vec3, 4> positions{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  const std::array<glm::vec2, 4> uvs{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
  for (usize i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].tex_coord = uvs[i];
    vertices[i].normal = {0, 0, 1};
    // A valid frame rather than none, so that a shader which builds one stays finite.
    vertices[i].tangent = {1, 0, 0, -1};
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{{{{0, 1, 2}}, {{0, 2, 3}}}, 0});
}

// The edge length is 1, centred on the origin before the transform. The faces share no vertices: a
// corner belongs to three faces with different normals, so there are 24 vertices for 12 triangles.
SurfaceData make_cube(const glm::mat4& transform) {
  struct Face {
    std::array<glm::vec3, 4> positions;
    glm::vec3 normal;
    std::array<std::array<u32, 3>, 2> triangles;  // within the face
  };
  constexpr f32 h = 0.5f;
  // Opposite faces list their corners in matching order, which runs the other way round when seen
  // from outside, so they need reversed indices: {2, 1, 0} on +z and {0, 1, 2} on -z both face
  // outward.
  const std::array<Face, 6> faces{{
      {{{{-h, -h, h}, {-h, h, h}, {h, h, h}, {h, -h, h}}}, {0, 0, 1}, {{{2, 1, 0}, {3, 2, 0}}}},
      {{{{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}}, {-0.0f, -0.0f, -1}, {{{0, 1, 2}, {0, 2, 3}}}},
      {{{{-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}}}, {-1, -0.0f, -0.0f}, {{{2, 1, 0}, {3, 2, 0}}}},
      {{{{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}}, {1, 0, 0}, {{{0, 1, 2}, {0, 2, 3}}}},
      {{{{-h, h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}}}, {0, 1, 0}, {{{2, 1, 0}, {3, 2, 0}}}},
      {{{{-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}}}, {-0.0f, -1, -0.0f}, {{{0, 1, 2}, {0, 2, 3}}}},
  }};
  const std::array<glm::vec2, 4> uvs{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  for (const Face& face : faces) {
    const u32 first = static_cast<u32>(vertices.size());
    for (usize i = 0; i < 4; ++i) {
      vertices.push_back(surface_primitives_cpp::primitive_vertex(face.positions[i], uvs[i], face.normal));
    }
    for (const auto& t : face.triangles) triangles.push_back({{first + t[0], first + t[1], first + t[2]}});
  }
  return surface_primitives_cpp::finish(vertices, std::move(triangles), transform);
}

// Axis along z with the north pole at (0, 0, radius); the pole bands get one triangle per
// segment, so no triangle is degenerate.
SurfaceData make_sphere(u32 slices, u32 stacks, f32 radius, const glm::mat4& transform) {
  // Fewer than 3 slices enclose no volume, and with a single stack the two pole tests below would
  // skip every triangle.
  slices = std::max<u32>(slices, 3);
  stacks = std::max<u32>(stacks, 2);
  using surface_primitives_cpp::primitive_vertex;
  RawMeshBuilder<StaticVertex> builder(usize(slices) * stacks, usize(slices) * stacks * 3);
  const f32 d_theta = glm::pi<f32>() / static_cast<f32>(stacks);
  const f32 d_phi = glm::two_pi<f32>() / static_cast<f32>(slices);
  const f32 du = 1.0f / static_cast<f32>(slices);
  const f32 dv = 1.0f / static_cast<f32>(stacks);
  // A corner depends only on its row and column, so neighbouring triangles get identical values
  // for a shared one. Column `slices` lies where column 0 does, up to rounding, but has u = 1,
  // which keeps the texture from running backwards in the last segment. The position doubles as
  // the normal, with length radius.
  const auto point = [&](u32 e, u32 i) {
    const f32 theta = static_cast<f32>(e) * d_theta;
    const f32 phi = static_cast<f32>(i) * d_phi;
    const f32 s = radius * std::sin(theta);
    const glm::vec3 p(s * std::cos(phi), s * std::sin(phi), radius * std::cos(theta));
    return primitive_vertex(p, {static_cast<f32>(i) * du, static_cast<f32>(e) * dv}, p);
  };
  for (u32 e = 0; e < stacks; ++e) {
    for (u32 i = 0; i < slices; ++i) {
      // In the last band row e + 1 is the south pole, where two corners of this triangle would
      // meet.
      if (e + 1 != stacks) {
        builder.insert(point(e, i));
        builder.insert(point(e + 1, i));
        builder.insert(point(e + 1, i + 1));
      }
      // In the first band row e is the north pole, where two corners of this triangle would meet.
      // 32 slices and 32 stacks thus give 32 * 62 = 1984 triangles.
      if (e != 0) {
        builder.insert(point(e + 1, i + 1));
        builder.insert(point(e, i + 1));
        builder.insert(point(e, i));
      }
    }
  }
  return surface_primitives_cpp::finish(std::move(builder), transform);
}

// Base at y = 0, apex at y = height; each side has its own face normal.
SurfaceData make_cone(u32 sides, f32 radius, f32 height, const glm::mat4& transform) {
  sides = std::max<u32>(sides, 3);
  using surface_primitives_cpp::primitive_vertex;
  RawMeshBuilder<StaticVertex> builder(usize(sides) * 3, usize(sides) * 6);
  const f32 step = glm::two_pi<f32>() / static_cast<f32>(sides);
  const f32 t_step = 1.0f / static_cast<f32>(sides);
  const glm::vec3 apex(0.0f, height, 0.0f);
  const glm::vec3 down(-0.0f, -1.0f, -0.0f);
  for (u32 i = 0; i < sides; ++i) {
    const f32 a0 = static_cast<f32>(i) * step, a1 = static_cast<f32>(i + 1) * step;
    const f32 c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const f32 t0 = static_cast<f32>(i) * t_step, t1 = static_cast<f32>(i + 1) * t_step;
    const glm::vec3 b0(radius * c0, 0.0f, radius * s0), b1(radius * c1, 0.0f, radius * s1);
    builder.insert(primitive_vertex({0, 0, 0}, {0.5f, 0.5f}, down));
    builder.insert(primitive_vertex(b0, {c0 * 0.5f + 0.5f, s0 * 0.5f + 0.5f}, down));
    builder.insert(primitive_vertex(b1, {c1 * 0.5f + 0.5f, s1 * 0.5f + 0.5f}, down));
    // Uses the corner order of the side triangle, so it points outward. With 4 sides, radius 1 and
    // height 1, the first side has b0 = (1, 0, 0) and b1 = (0, 0, 1), giving (1, 1, 1) up to
    // rounding; the length is left as it comes.
    const glm::vec3 face = glm::cross(b1 - apex, b0 - apex);
    builder.insert(primitive_vertex(apex, {0.5f, 0.0f}, face));
    builder.insert(primitive_vertex(b1, {t1, 1.0f}, face));
    builder.insert(primitive_vertex(b0, {t0, 1.0f}, face));
  }
  return surface_primitives_cpp::finish(std::move(builder), transform);
}

// Stands on y = 0 and reaches up to y = height. Each side adds 12 corners: one triangle for each
// cap and two for the wall.
SurfaceData make_cylinder(u32 sides, f32 radius, f32 height, const glm::mat4& transform) {
  sides = std::max<u32>(sides, 3);
  using surface_primitives_cpp::primitive_vertex;
  RawMeshBuilder<StaticVertex> builder(usize(sides) * 3, usize(sides) * 12);
  const f32 step = glm::two_pi<f32>() / static_cast<f32>(sides);
  const f32 t_step = 1.0f / static_cast<f32>(sides);
  for (u32 i = 0; i < sides; ++i) {
    const f32 a0 = static_cast<f32>(i) * step, a1 = static_cast<f32>(i + 1) * step;
    const f32 c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const f32 t0 = static_cast<f32>(i) * t_step, t1 = static_cast<f32>(i + 1) * t_step;
    // The wall takes r0(0) and r1(0) as normals: at y = 0 these are purely radial, and
    // neighbouring sides agree on them, so the wall shades smoothly where the cone shows flat
    // faces.
    auto r0 = [&](f32 y) { return glm::vec3(radius * c0, y, radius * s0); };
    auto r1 = [&](f32 y) { return glm::vec3(radius * c1, y, radius * s1); };
    const glm::vec2 cap0(c0 * 0.5f + 0.5f, s0 * 0.5f + 0.5f), cap1(c1 * 0.5f + 0.5f, s1 * 0.5f + 0.5f);
    const glm::vec3 up(0, 1, 0), down(0, -1, 0);
    for (const StaticVertex& v : {
             primitive_vertex(r1(height), cap1, up), primitive_vertex(r0(height), cap0, up),
             primitive_vertex({0, height, 0}, {0.5f, 0.5f}, up), primitive_vertex(r0(0), cap0, down),
             primitive_vertex(r1(0), cap1, down), primitive_vertex({0, 0, 0}, {0.5f, 0.5f}, down),
             primitive_vertex(r0(0), {t0, 0}, r0(0)), primitive_vertex(r0(height), {t0, 1}, r0(0)),
             primitive_vertex(r1(0), {t1, 0}, r1(0)), primitive_vertex(r1(0), {t1, 0}, r1(0)),
             primitive_vertex(r0(height), {t0, 1}, r0(0)), primitive_vertex(r1(height), {t1, 1}, r1(0)),
         }) {
      builder.insert(v);
    }
  }
  return surface_primitives_cpp::finish(std::move(builder), transform);
}

// Faces -z, unlike the unit quad. u is 1 at x = -0.5 because a viewer on the -z side with y up
// sees negative x on the right.
SurfaceData make_centered_xy_quad() {
  std::vector<StaticVertex> vertices(4);
  const std::array<glm::vec3, 4> positions{{{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}};
  const std::array<glm::vec2, 4> uvs{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
  for (usize i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].tex_coord = uvs[i];
    vertices[i].normal = {-0.0f, -0.0f, -1.0f};
  }
  return surface_primitives_cpp::finish(vertices, {{{0, 1, 2}}, {{0, 2, 3}}}, glm::mat4(1.0f));
}

// A tube of radius 0.25 around a ring of radius 1 in the xz plane. The 32 x 32 cells need 33 x 33
// = 1089 vertices: the last row and column repeat the place of the first with texture coordinate
// 1, so the texture closes without running backwards.
SurfaceData make_torus() {
  constexpr u32 kCells = 32;
  std::vector<StaticVertex> vertices;
  vertices.reserve((kCells + 1) * (kCells + 1));
  for (u32 j = 0; j <= kCells; ++j) {
    for (u32 i = 0; i <= kCells; ++i) {
      const f32 v = static_cast<f32>(j) * 0.03125f, u = static_cast<f32>(i) * 0.03125f;
      const f32 phi = v * 6.2831855f, theta = u * 6.2831855f;
      // Distance from the y axis: 1.25 on the outer rim at phi = 0, 1 at a quarter turn and 0.75
      // on the inside at half a turn.
      const f32 ring = std::cos(phi) * 0.25f + 1.0f;
      StaticVertex vertex;
      vertex.position = {ring * std::cos(theta), std::sin(phi) * 0.25f, ring * std::sin(theta)};
      vertex.tex_coord = {u, v};
      const glm::vec3 n = vertex.position - glm::vec3(std::cos(theta), 0.0f, std::sin(theta));
      const f32 length = glm::length(n);
      vertex.normal = length > 1.1920929e-7f ? n / length : glm::vec3(0.0f);
      vertex.tangent = glm::vec4(0.0f);
      vertices.push_back(vertex);
    }
  }
  std::vector<TriangleDefinition> triangles;
  triangles.reserve(kCells * kCells * 2);
  for (u32 j = 0; j < kCells; ++j) {
    for (u32 i = 0; i < kCells; ++i) {
      // k + 33 is the same corner one row further and k + 34 the one opposite k. These offsets are
      // kCells + 1 and kCells + 2 written out, and the 0.03125 above is 1 / kCells, so they must
      // change together. The first cell gives (34, 0, 33) and (34, 1, 0).
      const u32 k = j * (kCells + 1) + i;
      triangles.push_back({{k + 34, k, k + 33}});
      triangles.push_back({{k + 34, k + 1, k}});
    }
  }
  return surface_primitives_cpp::finish(vertices, std::move(triangles), glm::mat4(1.0f));
}

namespace surface_primitives_cpp {

BuiltInResource<SurfaceData> built_in(std::string_view id, Uuid uuid, SurfaceData data) {
  return BuiltInResource<SurfaceData>{std::filesystem::path(id), std::nullopt,
                                      Resource<SurfaceData>::new_ok(uuid, ResourceKind::External, std::move(data))};
}

}  // namespace surface_primitives_cpp

// The statics are built on the first call, once even when threads race, and kept until program
// exit, so the returned span and its pointers stay valid for callers. The uuids are literals, so
// each surface keeps its identity between runs.
std::span<const BuiltInResource<SurfaceData>* const> built_in_surfaces() {
  using surface_primitives_cpp::built_in;
  static const BuiltInResource<SurfaceData> cube =
      built_in("Cube Surface", uuid_literal("d3a4604a-e1c6-430b-b524-8d3213723952"), make_cube(glm::mat4(1.0f)));
  static const BuiltInResource<SurfaceData> quad =
      built_in("Quad Surface", uuid_literal("a124317f-640b-4c1b-9fdc-af62f745eeba"), make_centered_xy_quad());
  static const BuiltInResource<SurfaceData> cylinder = built_in(
      "Cylinder Surface", uuid_literal("16300ec8-4446-41a7-8ad6-9b45428d0b1b"), make_cylinder(32, 1.0f, 1.0f, glm::mat4(1.0f)));
  static const BuiltInResource<SurfaceData> sphere = built_in(
      "Sphere Surface", uuid_literal("ff1811ba-b9ad-4c37-89b8-503f79aaa4bd"), make_sphere(32, 32, 1.0f, glm::mat4(1.0f)));
  static const BuiltInResource<SurfaceData> cone = built_in(
      "Cone Surface", uuid_literal("e4e79405-39c5-4fe4-ba3e-c961f3d7379e"), make_cone(32, 1.0f, 1.0f, glm::mat4(1.0f)));
  static const BuiltInResource<SurfaceData> torus =
      built_in("Torus Surface", uuid_literal("d2bb5455-c72e-475d-90da-e3a7bd5b7d07"), make_torus());
  static const std::array<const BuiltInResource<SurfaceData>*, 6> list{&cube, &quad, &cylinder, &sphere, &cone, &torus};
  return list;
}

}  // namespace torvu
