#include "varlen-tools/lightmap.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace varlen::tools {
namespace {

struct Baked {
  MapDescription map;
  std::vector<ShapeGeometry> geometry;
  Lightmap lightmap;
};

Baked bake(std::string_view text) {
  Baked out;
  auto map = parse_map_description(text);
  EXPECT_TRUE(map) << map.error().to_string();
  out.map = std::move(*map);
  for (const MapShape& s : out.map.shapes) out.geometry.push_back(shape_geometry(s));
  out.lightmap = bake_lightmap(out.map, out.geometry);
  return out;
}

// The irradiance the lightmap holds for the point (x, z) of the upward face of shape `s` (an
// unrotated box), read from the texel its second texture coordinates fall on.
glm::vec3 irradiance_at(const Baked& b, usize s, f32 x, f32 z) {
  const ShapeGeometry& g = b.geometry[s];
  const MapShape& shape = b.map.shapes[s];
  for (const ShapeFace& f : g.faces) {
    if (g.normals[f.first_vertex].y < 0.9f) continue;
    glm::vec2 low(1e9f), high(-1e9f), uv_low(1e9f), uv_high(-1e9f);
    for (u32 v = f.first_vertex; v < f.first_vertex + f.vertex_count; ++v) {
      const glm::vec2 p(g.positions[v].x + shape.position.x, g.positions[v].z + shape.position.z);
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    // The face's corners carry the extremes of its coordinates; interpolate between them.
    const glm::vec2 t = (glm::vec2(x, z) - low) / (high - low);
    glm::vec2 uv(0.0f);
    for (u32 v = f.first_vertex; v < f.first_vertex + f.vertex_count; ++v) {
      const glm::vec2 p(g.positions[v].x + shape.position.x, g.positions[v].z + shape.position.z);
      const glm::vec2 w((p.x == low.x ? 1 - t.x : t.x), (p.y == low.y ? 1 - t.y : t.y));
      uv += b.lightmap.tex1[s][v] * (w.x * w.y);
    }
    const u32 px = std::min(b.lightmap.width - 1, static_cast<u32>(uv.x * b.lightmap.width));
    const u32 py = std::min(b.lightmap.height - 1, static_cast<u32>(uv.y * b.lightmap.height));
    glm::vec3 e;
    for (int c = 0; c < 3; ++c) {
      const f32 stored = b.lightmap.rgba[(usize(py) * b.lightmap.width + px) * 4 + c] / 255.0f;
      e[c] = 2.0f * stored * stored;
    }
    return e;
  }
  ADD_FAILURE() << "no upward face";
  return {};
}

TEST(Lightmap, SunCastsShadowsAndAmbientDarkensCorners) {
  const Baked b = bake(
      "map lit baked\n"
      "box material_concrete_floor size 20 1 20 at 0 -0.5 0\n"
      "box material_concrete_tower size 2 6 2 at 0 3 0\n"
      "light directional sun rot -60 0 0 intensity 683\n");
  ASSERT_GT(b.lightmap.width, 0u);
  // The sun shines from +Z down toward -Z at 60 degrees: the tower's shadow falls to its -Z side.
  const glm::vec3 open = irradiance_at(b, 0, 6, 6);
  const glm::vec3 shadow = irradiance_at(b, 0, 0, -2.5f);
  const glm::vec3 sunny_side = irradiance_at(b, 0, 0, 2.5f);
  EXPECT_GT(open.r, 1.0f);
  EXPECT_LT(shadow.r, 0.6f);
  EXPECT_GT(sunny_side.r, shadow.r * 2.0f);
  // Next to the tower's foot less sky is seen than in the open.
  const glm::vec3 foot = irradiance_at(b, 0, 1.2f, 0.0f);
  const glm::vec3 field = irradiance_at(b, 0, 8.0f, 0.0f);
  EXPECT_LT(foot.b, field.b);
  // The roof of the tower is in the sun.
  EXPECT_GT(irradiance_at(b, 1, 0, 0).r, 1.0f);
}

TEST(Lightmap, PointLightsFallOffAndStopAtWalls) {
  const Baked b = bake(
      "map room baked\n"
      "box material_concrete_floor size 12 1 12 at 0 -0.5 0\n"
      "box material_concrete_roof size 12 1 12 at 0 4.5 0\n"
      "box material_concrete_wall size 0.2 4 12 at 2 2 0\n"
      "light point lamp at -3 2 0 color 1 0 0 intensity 400 range 10\n");
  // The sky is bluish and the lamp red: what red exceeds the sky's share of it is the lamp's.
  auto lamp = [](glm::vec3 e) { return e.r - e.b * (0.42f / 0.56f); };
  const f32 under = lamp(irradiance_at(b, 0, -3, 0));
  const f32 farther = lamp(irradiance_at(b, 0, 0, 0));
  const f32 behind_wall = lamp(irradiance_at(b, 0, 4, 0));
  EXPECT_GT(under, 1.0f);
  EXPECT_GT(farther, 0.1f);
  EXPECT_LT(farther, under * 0.5f);
  EXPECT_LT(std::abs(behind_wall), 0.05f);
}

TEST(Lightmap, HiddenMeshesShareOneCellAndEveryCoordinateLiesInTheAtlas) {
  const Baked b = bake(
      "map mixed baked\n"
      "box material_concrete_floor size 10 1 10 at 0 -0.5 0\n"
      "box bomb_zone_red_A size 4 3 4 at 0 1.5 0\n"
      "volume hdri_default size 10 4 10 at 0 2 0\n"
      "sphere no_col_ball size 1 1 1 at 2 2 2\n"
      "marker spawn_red_1 at 0 0 0 rot 0 90 0\n");
  ASSERT_EQ(b.lightmap.tex1.size(), b.map.shapes.size());
  EXPECT_TRUE(b.lightmap.tex1[4].empty());
  const glm::vec2 shared = b.lightmap.tex1[1][0];
  for (const glm::vec2& uv : b.lightmap.tex1[1]) EXPECT_EQ(uv, shared);
  for (const glm::vec2& uv : b.lightmap.tex1[2]) EXPECT_EQ(uv, shared);
  for (usize s : {usize(0), usize(3)})
    for (const glm::vec2& uv : b.lightmap.tex1[s]) {
      EXPECT_GT(uv.x, 0.0f);
      EXPECT_LT(uv.x, 1.0f);
      EXPECT_GT(uv.y, 0.0f);
      EXPECT_LT(uv.y, 1.0f);
      EXPECT_NE(uv, shared);
    }
  EXPECT_EQ(b.lightmap.rgba.size(), usize(b.lightmap.width) * b.lightmap.height * 4);
  const Baked again = bake(format_map_description(b.map));
  EXPECT_EQ(again.lightmap.rgba, b.lightmap.rgba);
  EXPECT_EQ(again.lightmap.tex1, b.lightmap.tex1);
}

}  // namespace
}  // namespace varlen::tools
