/*
 * Checks how a map shape's name and colour select a surface kind, and what the texture made for
 * each kind looks like. The texture tests read raw 8-bit RGB pixels: tone_of reduces them to a
 * mean linear colour and saturation for the albedo ranges, while the tiling test compares
 * neighbouring pixels directly. Textures come from surface_texture, which hands out one shared
 * object per kind, and the last test compares that object with a newly made one.
 */
#include "varlen-tools/surface_textures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace varlen::tools {
namespace {

// Leaves the colour at its default, so that only the name decides; a strong colour of its own
// changes the answer, as the painted shape below shows.
MapShape shape_named(std::string_view name, ShapeKind kind = ShapeKind::Box) {
  MapShape s;
  s.kind = kind;
  s.name = std::string(name);
  return s;
}

TEST(SurfaceTextures, TheNameTellsTheSurface) {
  struct Case {
    std::string_view name;
    std::optional<SurfaceKind> kind;
  };
  // Many rows fix which word wins when a name holds several. "drywall" beats "tile" and "brick"
  // beats "concrete", but "door" counts only with wood: the concrete door lintel stays a wall.
  // Containers take their colour from the metal or steel prefix, and "red" in bomb_zone_red_B does
  // not make a surface. Reordering the matching rules is likely to break one of these rows.
  const Case cases[] = {
      {"material_concrete_wall_north", SurfaceKind::ConcreteWall},
      {"material_concrete_ground", SurfaceKind::ConcreteGround},
      {"material_concrete_floor.001", SurfaceKind::ConcreteGround},
      {"material_concrete_door_lintel", SurfaceKind::ConcreteWall},  // concrete round a door stays concrete
      {"material_concrete_red_base_wall_n", SurfaceKind::ConcreteRed},
      {"material_concrete_blue_step", SurfaceKind::ConcreteBlue},
      {"material_concrete_mid_brick_wallbang_30", SurfaceKind::Brick},
      {"material_tile_mid_drywall_wallbang_75", SurfaceKind::Drywall},
      {"material_tile_cube_large", SurfaceKind::Tile},
      {"Material_Wood_Crate_long_2", SurfaceKind::WoodCrate},
      {"material_wood_mid_door_wallbang_50", SurfaceKind::WoodDoor},
      {"material_wood_boards_wallbang_100", SurfaceKind::Plywood},
      {"material_wood_thin_shelf", SurfaceKind::WoodPlanks},
      {"material_metal_container_wallbang_200", SurfaceKind::ContainerRed},
      {"material_steel_container_long", SurfaceKind::ContainerBlue},
      {"material_metal_crate_a_3", SurfaceKind::MetalCrate},
      {"material_metal_lamp_post_a", SurfaceKind::Metal},
      {"material_steel_panel", SurfaceKind::Steel},
      {"material_cardboard_b_curtain_wallbang_400", SurfaceKind::Curtain},
      {"material_cardboard_boxes_wallbang_400", SurfaceKind::Cardboard},
      {"material_carpet_mid_floor", SurfaceKind::Carpet},
      {"material_dirt_patch_north", SurfaceKind::Dirt},
      {"material_grass_patch_south", SurfaceKind::Grass},
      {"material_mud_puddle", SurfaceKind::Mud},
      {"material_sand_panel", SurfaceKind::Sand},
      {"material_foliage_panel", SurfaceKind::Foliage},
      {"sky_dome", SurfaceKind::Sky},
      // Not surfaces, or nothing to tell: drawn flat.
      {"material_glass_panel", std::nullopt},
      {"glass_window_breakable_1", std::nullopt},
      {"bomb_zone_red_B", std::nullopt},
      {"bomb_marker_A", std::nullopt},
      {"area_Mid", std::nullopt},
      {"invisible_col_rim_north", std::nullopt},
      {"hdri_default", std::nullopt},
      {"no_col_ball", std::nullopt},
      {"floor", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(surface_kind(shape_named(c.name)), c.kind) << c.name;

  // The name alone would give ConcreteWall, like material_concrete_wall_north above. The strong
  // red overrides it, so a shape painted on purpose keeps its flat colour.
  MapShape painted = shape_named("material_concrete_wall_pos_x");
  painted.color = glm::vec3(0.9f, 0.05f, 0.05f);
  EXPECT_EQ(surface_kind(painted), std::nullopt);
}

// The mean linear albedo of a texture (sRGB decoded), and its mean saturation.
struct Tone {
  glm::vec3 albedo{0.0f};
  f32 saturation = 0.0f;
};

// Averages after decoding, because sRGB bytes are not proportional to light. One black and one
// white pixel average to 0.5 in linear terms, whereas decoding their mean byte would give only
// about 0.21.
Tone tone_of(const SurfaceTexture& t) {
  Tone out;
  const usize pixels = usize(t.width) * t.height;
  for (usize i = 0; i < pixels; ++i) {
    glm::vec3 c;
    for (int k = 0; k < 3; ++k) {
      const f32 s = t.rgb[i * 3 + k] / 255.0f;
      // The sRGB curve has a straight part near black: bytes up to 10 (10 / 255 = 0.039) take the
      // division, 11 and above the power.
      c[k] = s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    }
    out.albedo += c;
    const f32 high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    // Spread over the highest channel, so (0.4, 0.3, 0.2) gives 0.5. A black pixel counts as 0,
    // which avoids dividing by zero. It is taken for each pixel, since differing hues could cancel
    // to grey in the mean colour.
    out.saturation += high > 0.0f ? (high - low) / high : 0.0f;
  }
  out.albedo /= static_cast<f32>(pixels);
  out.saturation /= static_cast<f32>(pixels);
  return out;
}

f32 mean(const glm::vec3& c) { return (c.r + c.g + c.b) / 3.0f; }

// Albedo where surfaces of the kind are found: concrete mid-grey, the ground's dirt and grass
// darker and coloured, each team's paint its own colour, the sky blue and brighter low down.
TEST(SurfaceTextures, ColoursLieInPlausibleAlbedoRanges) {
  for (SurfaceKind kind : {SurfaceKind::ConcreteWall, SurfaceKind::ConcreteGround}) {
    const Tone t = tone_of(surface_texture(kind));
    EXPECT_GE(mean(t.albedo), 0.30f) << surface_kind_name(kind);
    EXPECT_LE(mean(t.albedo), 0.55f) << surface_kind_name(kind);
    EXPECT_LT(t.saturation, 0.15f) << surface_kind_name(kind);
  }
  // Serves as the yardstick for the ground kinds. The loop above holds it between 0.30 and 0.55,
  // so the limit of 0.6 times it lies between 0.18 and 0.33.
  const f32 concrete = mean(tone_of(surface_texture(SurfaceKind::ConcreteGround)).albedo);
  for (SurfaceKind kind : {SurfaceKind::Dirt, SurfaceKind::Grass, SurfaceKind::Mud}) {
    const Tone t = tone_of(surface_texture(kind));
    EXPECT_LT(mean(t.albedo), concrete * 0.6f) << surface_kind_name(kind);
    EXPECT_GT(t.saturation, 0.4f) << surface_kind_name(kind);
  }
  const glm::vec3 grass = tone_of(surface_texture(SurfaceKind::Grass)).albedo;
  EXPECT_GT(grass.g, grass.r);
  const glm::vec3 red = tone_of(surface_texture(SurfaceKind::ConcreteRed)).albedo;
  const glm::vec3 blue = tone_of(surface_texture(SurfaceKind::ConcreteBlue)).albedo;
  EXPECT_GT(red.r, red.b * 1.3f);
  EXPECT_GT(blue.b, blue.r * 1.3f);

  const SurfaceTexture& sky = surface_texture(SurfaceKind::Sky);
  // Takes the first pixel of a row as raw bytes, without sRGB decoding, so the ratios below are
  // between stored values and not between amounts of light.
  auto sky_row = [&](u32 y) {
    return glm::vec3(sky.rgb[y * sky.width * 3], sky.rgb[y * sky.width * 3 + 1],
                     sky.rgb[y * sky.width * 3 + 2]);
  };
  // Row 0 is the top of the sky and the last row the horizon; storing the rows the other way up
  // would fail the brightness check.
  const glm::vec3 zenith = sky_row(0), horizon = sky_row(sky.height - 1);
  EXPECT_GT(zenith.b, zenith.r * 2.0f);
  EXPECT_GT(horizon.b, horizon.r);
  // For a zenith of (50, 90, 160), blue passes with 160 over 100, and the horizon's mean must
  // exceed 150.
  EXPECT_GT(mean(horizon), mean(zenith) * 1.5f);
}

// Textures laid out in world metres repeat across every wall and floor: the step over the
// texture's edge, summed along it, is no larger than the largest such step between
// neighbouring columns (or rows) inside it.
TEST(SurfaceTextures, WorldTexturesTileWithoutSeams) {
  // Casting the index visits each kind only while the enumerators run from 0 without gaps up to
  // kSurfaceKindCount.
  for (usize k = 0; k < kSurfaceKindCount; ++k) {
    const SurfaceTexture& t = surface_texture(static_cast<SurfaceKind>(k));
    if (t.mapping != TextureMapping::World) continue;
    SCOPED_TRACE(t.name);
    // One n serves as both width and height in the loops below, so they need a square texture.
    ASSERT_EQ(t.width, t.height);
    const u32 n = t.width;
    auto at = [&](u32 x, u32 y, int c) { return static_cast<int>(t.rgb[(usize(y) * n + x) * 3 + c]); };
    for (bool columns : {true, false}) {
      // step[b]: between line b and line b + 1, the last one across the edge.
      std::vector<long> step(n, 0);
      for (u32 b = 0; b < n; ++b)
        for (u32 i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) {
            const u32 next = (b + 1) % n;
            // Absolute differences are summed pixel by pixel, so brighter and darker places along
            // an edge cannot cancel out and hide a seam.
            step[b] +=
                columns ? std::abs(at(next, i, c) - at(b, i, c)) : std::abs(at(i, next, c) - at(i, b, c));
          }
      // Leaves out the last entry, the edge itself; otherwise the edge would be measured against
      // its own value and could never fail.
      const long inside = *std::max_element(step.begin(), step.end() - 1);
      // Allows an eighth more than the largest inner step, in whole numbers: 800 inside lets the
      // edge reach 900.
      EXPECT_LE(step.back(), inside + inside / 8) << (columns ? "columns" : "rows");
    }
  }
}

// The shared textures are the ones made afresh, byte for byte, with their PNG files.
TEST(SurfaceTextures, AreTheSameEveryTimeTheyAreMade) {
  for (usize k = 0; k < kSurfaceKindCount; ++k) {
    const SurfaceKind kind = static_cast<SurfaceKind>(k);
    const SurfaceTexture& shared = surface_texture(kind);
    const SurfaceTexture fresh = make_surface_texture(kind);
    SCOPED_TRACE(shared.name);
    // Same address, not just equal content: repeated calls must return the one shared object.
    EXPECT_EQ(&surface_texture(kind), &shared);
    EXPECT_EQ(shared.rgb, fresh.rgb);
    EXPECT_EQ(shared.png, fresh.png);
    // Three bytes a pixel with no padding between rows, the layout that the index arithmetic in
    // the tests above relies on.
    EXPECT_EQ(shared.rgb.size(), usize(shared.width) * shared.height * 3);
    // The sky may be a single column, as its colour is checked only from top to bottom; other
    // kinds need at least 256 columns.
    EXPECT_GE(shared.width, kind == SurfaceKind::Sky ? 1u : 256u);
    EXPECT_LE(shared.height, 512u);
  }
}

}  // namespace
}  // namespace varlen::tools
