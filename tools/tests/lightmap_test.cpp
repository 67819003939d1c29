#include "varlen-tools/lightmap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
      "light directional sun rot -60 0 0 intensity 1366\n");
  ASSERT_GT(b.lightmap.width, 0u);
  // The sun shines from +Z down toward -Z at 60 degrees: the tower's shadow falls to its -Z side.
  const glm::vec3 open = irradiance_at(b, 0, 6, 6);
  const glm::vec3 shadow = irradiance_at(b, 0, 0, -2.5f);
  const glm::vec3 sunny_side = irradiance_at(b, 0, 0, 2.5f);
  EXPECT_GT(open.r, shadow.r * 3.0f);
  EXPECT_GT(sunny_side.r, shadow.r * 2.0f);
  // Next to the tower's foot less sky is seen than in the open.
  const glm::vec3 foot = irradiance_at(b, 0, 1.2f, 0.0f);
  const glm::vec3 field = irradiance_at(b, 0, 8.0f, 0.0f);
  EXPECT_LT(foot.b, field.b);
  // The roof of the tower is in the sun.
  EXPECT_NEAR(irradiance_at(b, 1, 0, 0).r, open.r, 0.02f);
}

// What one light adds to the floor point (x, z): the bake with it less the bake with it dark.
glm::vec3 light_share(std::string_view map, std::string_view lit, std::string_view dark, f32 x, f32 z) {
  const std::string with = std::string(map) + std::string(lit) + "\n";
  const std::string without = std::string(map) + std::string(dark) + "\n";
  return irradiance_at(bake(with), 0, x, z) - irradiance_at(bake(without), 0, x, z);
}

// Baked light is what the engine's renderer gives the same light live: the colour's byte
// decoded with gamma 2.2, the intensity in engine units, the cosine over pi.
TEST(Lightmap, SunGivesWhatTheRenderersSunGives) {
  constexpr std::string_view kOpenFloor =
      "map lit baked\nbox material_concrete_floor size 20 1 20 at 0 -0.5 0\n";
  const glm::vec3 share =
      light_share(kOpenFloor, "light directional sun rot -60 0 0 color 1 0.5 0.25 intensity 1366",
                  "light directional sun rot -60 0 0 intensity 0", 3, 3);
  // 1366 lux is 2 engine units; the bytes 255, 127, 63 decode to 1, 0.2195 and 0.0459.
  const f32 lit = 2.0f * 0.8660254f / 3.14159265f;
  EXPECT_NEAR(share.r, lit, 0.015f);
  EXPECT_NEAR(share.g, lit * 0.2195f, 0.01f);
  EXPECT_NEAR(share.b, lit * 0.0459f, 0.01f);
}

TEST(Lightmap, PointLightsFadeToTheirRangeAndStopAtWalls) {
  constexpr std::string_view kRoom =
      "map room baked\n"
      "box material_concrete_floor size 24 1 12 at 0 -0.5 0\n"
      "box material_concrete_roof size 24 1 12 at 0 4.5 0\n"
      "box material_concrete_wall size 0.2 4 12 at 2 2 0\n";
  auto lamp = [&](f32 x) {
    return light_share(kRoom, "light point lamp at -3 2 0 intensity 100 range 6",
                       "light point lamp at -3 2 0 intensity 0 range 6", x, 0)
        .r;
  };
  // 100 cd are 100 × 4π / 683 engine units; over pi and faded by 1 - (d / 6)^2.
  const f32 units = 100.0f * 4.0f / 683.0f;
  EXPECT_NEAR(lamp(-3), units * (1.0f - 4.0f / 36.0f), 0.02f);
  const f32 d = std::sqrt(13.0f);
  EXPECT_NEAR(lamp(0), units * (2.0f / d) * (1.0f - d * d / 36.0f), 0.02f);
  EXPECT_NEAR(lamp(4), 0.0f, 0.005f);   // behind the wall
  EXPECT_NEAR(lamp(-9), 0.0f, 0.005f);  // beyond the range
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
