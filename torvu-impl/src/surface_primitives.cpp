/*
 * Builds vertex and triangle lists for a handful of basic shapes and packs them into
 * `SurfaceData`. Most builders fill the lists in local space and leave through `finish`, which
 * applies the caller's transform and normalises the vectors; the centred quad and the torus skip
 * it and have their tangents calculated from the packed data instead. Triangles are wound
 * counter-clockwise seen from the side the normals point to, so an index order cannot change
 * without the normals. `built_in_surfaces` makes one set of six on its first call and hands out
 * pointers to it.
 */
#include "torvu-impl/surface_primitives.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

#include "torvu-impl/raw_mesh_builder.hpp"

namespace torvu {

namespace surface_primitives_cpp {

// Works on `vertices` in place, so the caller's list is transformed afterwards. The upper 3x3 part
// of `transform` must be invertible.
SurfaceData finish(std::vector<StaticVertex>& vertices, std::vector<TriangleDefinition> triangles,
                   const glm::mat4& transform) {
  // Normals need the inverse transpose to stay perpendicular under uneven scale. With a scale of
  // (2, 1, 1), the surface direction (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0)
  // becomes (0.5, 1, 0): their dot product is still 0.
  const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  for (StaticVertex& v : vertices) {
    v.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
    const glm::vec3 n = normal_matrix * v.normal;
    // Normalising a zero vector would give NaN, so a zero-length result leaves the old value in
    // place; the tangent below is handled the same way.
    v.normal = glm::length(n) > 0.0f ? glm::normalize(n) : v.normal;
    // A tangent lies in the surface, so it takes the plain matrix rather than the normal one. Its
    // w is a sign, not a coordinate, and passes through unchanged.
    const glm::vec3 t = glm::mat3(transform) * glm::vec3(v.tangent);
    v.tangent = glm::vec4(glm::length(t) > 0.0f ? glm::normalize(t) : glm::vec3(v.tangent), v.tangent.w);
  }
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  return SurfaceData(std::move(*buffer), TriangleBuffer{std::move(triangles), 0});
}

}  // namespace surface_primitives_cpp

SurfaceData make_unit_xy_quad() {
  std::vector<StaticVertex> vertices(4);
  const std::array<glm::vec3, 4> positions{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  // v runs against y: the corner at y = 0 has v = 1 and the one at y = 1 has v = 0.
  const std::array<glm::vec2, 4> uvs{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
  for (usize i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].tex_coord = uvs[i];
    vertices[i].normal = {0, 0, 1};
    vertices[i].tangent = {1, 0, 0, -1};
  }
  return surface_primitives_cpp::finish(vertices, {{{0, 1, 2}}, {{0, 2, 3}}}, glm::mat4(1.0f));
}

SurfaceData make_cube(const glm::mat4& transform) {
  struct Face {
    glm::vec3 normal, u, v;
  };
  // In each row u x v equals the normal, for example (0, 0, -1) x (0, 1, 0) = (1, 0, 0). That is
  // what makes the shared corner order below wind outwards on all six faces, so a new or changed
  // row must keep it.
  const std::array<Face, 6> faces{{
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  }};
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  for (const Face& face : faces) {
    // Faces share no vertices, since each corner needs three different normals: 24 vertices in
    // all. `first` is where this face's four begin.
    const u32 first = static_cast<u32>(vertices.size());
    for (const glm::vec2 c : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
      StaticVertex vertex;
      // Half a unit out along the normal, then half a unit either way along u and v. On the first
      // face, corner (0, 0) lands at (0.5, -0.5, 0.5).
      vertex.position = 0.5f * face.normal + (c.x - 0.5f) * face.u + (c.y - 0.5f) * face.v;
      vertex.tex_coord = glm::vec2(c.x, 1.0f - c.y);
      vertex.normal = face.normal;
      vertex.tangent = glm::vec4(face.u, -1.0f);
      vertices.push_back(vertex);
    }
    triangles.push_back({{first, first + 1, first + 2}});
    triangles.push_back({{first, first + 2, first + 3}});
  }
  return surface_primitives_cpp::finish(vertices, std::move(triangles), transform);
}

SurfaceData make_sphere(u32 slices, u32 stacks, f32 radius, const glm::mat4& transform) {
  // Fewer than three slices or two stacks enclose no volume, so smaller requests, zero included,
  // are raised; this also keeps the divisions below away from zero.
  slices = std::max<u32>(slices, 3);
  stacks = std::max<u32>(stacks, 2);
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  for (u32 i = 0; i <= stacks; ++i) {
    const f32 theta = glm::pi<f32>() * static_cast<f32>(i) / static_cast<f32>(stacks);
    // The last column repeats the first one's positions with u = 1 instead of 0; without it the
    // texture would run backwards across the closing slice.
    for (u32 j = 0; j <= slices; ++j) {
      const f32 phi = glm::two_pi<f32>() * static_cast<f32>(j) / static_cast<f32>(slices);
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      StaticVertex v;
      v.position = n * radius;
      v.normal = n;
      v.tex_coord = {static_cast<f32>(j) / static_cast<f32>(slices), static_cast<f32>(i) / static_cast<f32>(stacks)};
      // The direction in which phi grows. It depends on phi alone, so it has unit length even at
      // the poles, where the slices meet in a point.
      v.tangent = glm::vec4(-std::sin(phi), 0.0f, std::cos(phi), -1.0f);
      vertices.push_back(v);
    }
  }
  // A row holds slices + 1 vertices because of the repeated column: 32 slices give rows of 33, and
  // c lies 33 after a.
  const u32 row = slices + 1;
  for (u32 i = 0; i < stacks; ++i) {
    for (u32 j = 0; j < slices; ++j) {
      const u32 a = i * row + j, b = a + 1, c = a + row, d = c + 1;
      // In the first stack a and b fall together at the pole, as c and d do in the last, so one
      // triangle of each pair there has no area.
      triangles.push_back({{a, b, d}});
      triangles.push_back({{a, d, c}});
    }
  }
  return surface_primitives_cpp::finish(vertices, std::move(triangles), transform);
}

SurfaceData make_cone(u32 sides, f32 radius, f32 height, const glm::mat4& transform) {
  sides = std::max<u32>(sides, 3);
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  // The y part that makes a side normal perpendicular to the slant: (-radius, height) · (1, radius
  // / height) = 0. A flat cone of height 0 gets horizontal normals instead of a division by zero.
  const f32 slope = height != 0.0f ? radius / height : 0.0f;
  for (u32 i = 0; i < sides; ++i) {
    const f32 a0 = glm::two_pi<f32>() * static_cast<f32>(i) / static_cast<f32>(sides);
    const f32 a1 = glm::two_pi<f32>() * static_cast<f32>(i + 1) / static_cast<f32>(sides);
    const glm::vec3 p0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
    const glm::vec3 p1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
    const glm::vec3 apex(0.0f, height, 0.0f);
    const u32 first = static_cast<u32>(vertices.size());
    auto side_normal = [&](f32 a) { return glm::normalize(glm::vec3(std::cos(a), slope, std::sin(a))); };
    // Six vertices per side, none shared: the rim points appear once with slanted side normals and
    // once facing down for the base. The apex is repeated too, with the normal of its side's
    // middle angle, as no single normal would suit all sides.
    StaticVertex v0, v1, v2, b0, b1, bc;
    v0.position = p0, v0.normal = side_normal(a0);
    v1.position = p1, v1.normal = side_normal(a1);
    v2.position = apex, v2.normal = side_normal((a0 + a1) / 2.0f);
    b0.position = p0, b1.position = p1, bc.position = glm::vec3(0.0f);
    b0.normal = b1.normal = bc.normal = {0, -1, 0};
    for (StaticVertex* v : {&v0, &v1, &v2, &b0, &b1, &bc}) vertices.push_back(*v);
    triangles.push_back({{first, first + 2, first + 1}});
    triangles.push_back({{first + 3, first + 4, first + 5}});
  }
  return surface_primitives_cpp::finish(vertices, std::move(triangles), transform);
}

SurfaceData make_cylinder(u32 sides, f32 radius, f32 height, const glm::mat4& transform) {
  sides = std::max<u32>(sides, 3);
  RawMeshBuilder<StaticVertex> builder(usize(sides) * 3, usize(sides) * 12);
  const f32 step = glm::two_pi<f32>() / static_cast<f32>(sides);
  const f32 t_step = 1.0f / static_cast<f32>(sides);
  auto vertex = [](glm::vec3 p, glm::vec2 uv, glm::vec3 n) {
    StaticVertex v;
    v.position = p;
    v.tex_coord = uv;
    v.normal = n;
    return v;
  };
  for (u32 i = 0; i < sides; ++i) {
    // `a1` is computed just as the next side's `a0` will be, so neighbouring sides meet at
    // identical coordinates.
    const f32 a0 = static_cast<f32>(i) * step, a1 = static_cast<f32>(i + 1) * step;
    const f32 c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const f32 t0 = static_cast<f32>(i) * t_step, t1 = static_cast<f32>(i + 1) * t_step;
    auto r0 = [&](f32 y) { return glm::vec3(radius * c0, y, radius * s0); };
    auto r1 = [&](f32 y) { return glm::vec3(radius * c1, y, radius * s1); };
    const glm::vec2 cap0(c0 * 0.5f + 0.5f, s0 * 0.5f + 0.5f), cap1(c1 * 0.5f + 0.5f, s1 * 0.5f + 0.5f);
    const glm::vec3 up(0, 1, 0), down(0, -1, 0);
    // Listed three to a triangle: one for the top cap, one for the bottom, two for the wall. The
    // wall normals `r0(0)` and `r1(0)` are as long as the radius and rely on `finish` to bring
    // them to unit length.
    for (const StaticVertex& v : {
             vertex(r1(height), cap1, up), vertex(r0(height), cap0, up), vertex({0, height, 0}, {0.5f, 0.5f}, up),
             vertex(r0(0), cap0, down), vertex(r1(0), cap1, down), vertex({0, 0, 0}, {0.5f, 0.5f}, down),
             vertex(r0(0), {t0, 0}, r0(0)), vertex(r0(height), {t0, 1}, r0(0)), vertex(r1(0), {t1, 0}, r1(0)),
             vertex(r1(0), {t1, 0}, r1(0)), vertex(r0(height), {t0, 1}, r0(0)), vertex(r1(height), {t1, 1}, r1(0)),
         }) {
      builder.insert(v);
    }
  }
  RawMesh<StaticVertex> raw = std::move(builder).build();
  return surface_primitives_cpp::finish(raw.vertices, std::move(raw.triangles), transform);
}

SurfaceData make_centered_xy_quad() {
  std::vector<StaticVertex> vertices(4);
  const std::array<glm::vec3, 4> positions{{{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}};
  // The quad faces -z, and u grows towards -x, which is to the right for someone looking at that
  // face with y up; the image is therefore not mirrored.
  const std::array<glm::vec2, 4> uvs{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}};
  for (usize i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].tex_coord = uvs[i];
    vertices[i].normal = {-0.0f, -0.0f, -1.0f};
  }
  SurfaceData data(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{{{{0, 1, 2}}, {{0, 2, 3}}}, 0});
  (void)data.calculate_tangents();
  return data;
}

SurfaceData make_torus() {
  constexpr u32 kCells = 32;
  std::vector<StaticVertex> vertices;
  vertices.reserve((kCells + 1) * (kCells + 1));
  for (u32 j = 0; j <= kCells; ++j) {
    for (u32 i = 0; i <= kCells; ++i) {
      // 0.03125 is 1/32, so it belongs to `kCells`, as do the 33 and 34 in the indices below: they
      // change together or not at all.
      const f32 v = static_cast<f32>(j) * 0.03125f, u = static_cast<f32>(i) * 0.03125f;
      const f32 phi = v * 6.2831855f, theta = u * 6.2831855f;
      const f32 ring = std::cos(phi) * 0.25f + 1.0f;
      StaticVertex vertex;
      vertex.position = {ring * std::cos(theta), std::sin(phi) * 0.25f, ring * std::sin(theta)};
      vertex.tex_coord = {u, v};
      // Subtracting the nearest point of the tube's centre circle, which has radius 1, leaves a
      // vector out of the tube, about 0.25 long.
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
      const u32 k = j * (kCells + 1) + i;
      // With 33 vertices per row, k + 33 is the same column one row on and k + 34 its neighbour.
      // The last cell has k = 31 * 33 + 31 = 1054, and k + 34 = 1088 is the last of the 1089
      // vertices.
      triangles.push_back({{k + 34, k, k + 33}});
      triangles.push_back({{k + 34, k + 1, k}});
    }
  }
  SurfaceData data(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{std::move(triangles), 0});
  (void)data.calculate_tangents();
  return data;
}

namespace surface_primitives_cpp {

BuiltInResource<SurfaceData> built_in(std::string_view id, Uuid uuid, SurfaceData data) {
  return BuiltInResource<SurfaceData>{std::filesystem::path(id), std::nullopt,
                                      Resource<SurfaceData>::new_ok(uuid, ResourceKind::External, std::move(data))};
}

}  // namespace surface_primitives_cpp

// The statics are built on the first call and live until the program ends, so the span and its
// pointers stay valid for callers. The UUIDs are literals, which gives each surface the same
// identity in every run.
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
