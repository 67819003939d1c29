/*
 * Builds grenade meshes, their ground shadow and the smoke puff texture, then reads the results
 * back as vertices, material properties and texels. The sphere tests run the generator on plain
 * vectors, twice over the same pair, because a second shell must index its own vertices behind the
 * first. The mesh and shadow tests take a new BoxWorld for each table row, so no node or box
 * carries over between cases. Sizes and pointers are asserted before they are used, which stops a
 * test before it indexes or dereferences something absent.
 */
#include "client/fx/grenade_visuals.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "client/fx/effect_mesh.hpp"
#include "effects_support.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace grenade_visuals_test {

// Compares by component with a small tolerance: the points come from sines and cosines, and in
// floats the cosine of a quarter turn is a tiny number instead of 0.
void expect_near(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6f);
  EXPECT_NEAR(a.y, b.y, 1e-6f);
  EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Two bands of four segments with five vertices to a row give 3 rows of 5, so 15 vertices, and 2 x
// 4 quads of two triangles, so 16 triangles.
TEST(DoubleShellSphere, RowsRunFromPoleToPoleAndTrianglesJoinNeighbouringRows) {
  std::vector<torvu::StaticVertex> vertices(3);  // a shell is appended after what is there
  std::vector<torvu::TriangleDefinition> triangles;
  make_double_shell_sphere(2, 4, 5, false, vertices, triangles, 2.0f);
  ASSERT_EQ(vertices.size(), 3u + 3 * 5);
  ASSERT_EQ(triangles.size(), 2u * 2 * 4);
  // Ring 0 is the +Y pole, ring 1 the equator from +X through +Z, ring 2 the -Y pole.
  expect_near(vertices[3].position, {0.0f, 2.0f, 0.0f});
  expect_near(vertices[3 + 5 + 0].position, {2.0f, 0.0f, 0.0f});
  expect_near(vertices[3 + 5 + 1].position, {0.0f, 0.0f, 2.0f});
  // Column 4 is a full turn from column 0 and repeats its position, so a row of four segments
  // needs five vertices.
  expect_near(vertices[3 + 5 + 4].position, {2.0f, 0.0f, 0.0f});
  expect_near(vertices[3 + 10 + 2].position, {0.0f, -2.0f, 0.0f});
  expect_near(vertices[3 + 5 + 1].normal, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(vertices[3 + 5 + 1].tex_coord, glm::vec2(0.0f));
  EXPECT_EQ(vertices[3 + 5 + 1].tangent, glm::vec4(0.0f));
  // The three earlier vertices shift the rows to start at 3, 8 and 13. The first quad, 3-4-8-9,
  // splits into {3, 4, 8} and {4, 9, 8}; the last, 11-12-16-17, ends in {12, 17, 16}. Without the
  // shift the shell would draw on foreign vertices.
  EXPECT_EQ(triangles[0].indices, (std::array<torvu::u32, 3>{3, 4, 8}));
  EXPECT_EQ(triangles[1].indices, (std::array<torvu::u32, 3>{4, 9, 8}));
  EXPECT_EQ(triangles.back().indices, (std::array<torvu::u32, 3>{12, 17, 16}));

  // The flag turns the shell inside out: positions stay on the sphere while normals point to the
  // centre.
  make_double_shell_sphere(2, 4, 5, true, vertices, triangles, 1.0f);
  ASSERT_EQ(vertices.size(), 3u + 2 * 15);
  expect_near(vertices[18 + 5 + 1].normal, {0.0f, 0.0f, -1.0f});
  expect_near(vertices[18 + 5 + 1].position, {0.0f, 0.0f, 1.0f});
  // The winding flips together with the normals. The plain shell would have {18, 19, 23} and {19,
  // 24, 23} here; swapping the last two indices makes the faces look inwards.
  EXPECT_EQ(triangles[16].indices, (std::array<torvu::u32, 3>{18, 23, 19}));
  EXPECT_EQ(triangles[17].indices, (std::array<torvu::u32, 3>{19, 23, 24}));
}

using namespace effects_test;
using game::WeaponType;

// 41 rows of 41 vertices make 1681 per shell, and 40 x 40 quads make 3200 triangles, so the second
// shell starts at vertex 1681 and triangle 3200.
TEST(DoubleShellSphere, TheBlastSphereHasTwoShellsTheInnerFromVertex1681) {
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  make_double_shell_sphere(40, 40, 41, false, vertices, triangles, 1.0f);
  ASSERT_EQ(vertices.size(), 1681u);
  make_double_shell_sphere(40, 40, 41, true, vertices, triangles, 0.99f);
  EXPECT_EQ(vertices.size(), 3362u);
  EXPECT_EQ(triangles.size(), 6400u);
  EXPECT_EQ(triangles[3200].indices[0], 1681u);
  // An index of 3362 or more would read past the end of the vertex buffer.
  for (const auto& t : triangles)
    for (const u32 i : t.indices) EXPECT_LT(i, 3362u);
  // Row 20, column 5 of the inner shell, whose radius is just under the outer shell's 1.0.
  EXPECT_NEAR(glm::length(vertices[1681 + 41 * 20 + 5].position), 0.99f, 1e-6f);
}

TEST(GrenadeMesh, EachGrenadeHasItsShapeAndColourAndOtherTypesAreRefused) {
  struct Case {
    WeaponType type;
    std::array<game::u8, 3> colour;
    f32 top;  // highest vertex
  };
  for (const Case& k : std::initializer_list<Case>{{WeaponType::Flashbang, {220, 220, 200}, 0.065f},
                                                  {WeaponType::Smoke, {80, 80, 90}, 0.065f},
                                                  {WeaponType::Molotov, {180, 80, 30}, 0.065f},
                                                  {WeaponType::HE, {60, 120, 60}, 0.029f}}) {
    BoxWorld world;
    const NodeHandle node = create_grenade_visual_mesh(world.scene, k.type, {1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(world.lives(node));
    EXPECT_EQ(world.transform(node).position().get(), glm::vec3(1.0f, 2.0f, 3.0f));
    const auto* colour = surface_property(world.graph, node, 0, "diffuseColor");
    ASSERT_NE(colour, nullptr);
    const torvu::Color c = *colour->as<torvu::Color>();
    EXPECT_EQ((std::array<game::u8, 3>{c.r, c.g, c.b}), k.colour);
    const auto& mesh = *world.graph.try_get_as<torvu::Mesh>(node);
    const auto data = mesh.surfaces.get()[0].data.get().data_ref();
    // Both start beyond the expected range on the wrong side, so a mesh without vertices keeps -1
    // and 1 and fails the comparison.
    f32 top = -1.0f, bottom = 1.0f;
    const auto& bytes = data->vertex_buffer.data;
    // Walks the raw buffer by its own vertex size and stops before a partial vertex.
    for (usize i = 0; i + sizeof(torvu::StaticVertex) <= bytes.size(); i += data->vertex_buffer.vertex_size) {
      f32 y;
      // The height is the second float of a vertex, so this depends on the position being stored
      // first. Copying the bytes avoids reading a float through a byte pointer.
      std::memcpy(&y, bytes.data() + i + sizeof(f32), sizeof(f32));
      top = std::max(top, y);
      bottom = std::min(bottom, y);
    }
    EXPECT_NEAR(top, k.top, 1e-5f);
    EXPECT_NEAR(bottom, -k.top, 1e-5f);  // centred on the node
  }
  BoxWorld world;
  EXPECT_PANIC(create_grenade_visual_mesh(world.scene, WeaponType::Bomb, glm::vec3(0.0f)),
               "create_grenade_visual_mesh called with non-grenade type Bomb");
}

struct ShadowCase {
  const char* what;
  f32 height;     // of the grenade above the floor at y = 0
  glm::vec3 sun;  // towards the ground
  bool shown;
  // Read for visible rows alone; hidden rows just carry 0.
  f32 alpha;
};

// The visible rows fit 0.325 x (1 - height / 3): 1.5 m gives 0.1625, and 0.0001 m gives 0.32499,
// within the tolerance of 0.325. The floor row also uses a sun vector of length 2, so the
// direction need not be normalised.
TEST(GrenadeShadow, FollowsTheSunToTheGroundAndFadesWithHeight) {
  // The x part is computed to keep the vector at unit length. From 0.5 m up, this slope meets the
  // floor about 12.5 m away, well inside the box, so the shadow is hidden although there is ground
  // to hit.
  const f32 low_y = -0.04f;
  for (const ShadowCase& k : std::initializer_list<ShadowCase>{
           {"overhead sun, 1.5 m", 1.5f, {0.0f, -1.0f, 0.0f}, true, 0.1625f},
           {"overhead sun, on the floor", 0.0001f, {0.0f, -2.0f, 0.0f}, true, 0.325f},
           {"3 m up: gone", 3.001f, {0.0f, -1.0f, 0.0f}, false, 0.0f},
           {"sun almost level", 0.5f, {std::sqrt(1.0f - low_y * low_y), low_y, 0.0f}, false, 0.0f},
           {"no sun", 0.5f, glm::vec3(0.0f), false, 0.0f},
           {"no ground", 40.0f, {0.0f, -1.0f, 0.0f}, false, 0.0f},
       }) {
    BoxWorld world;
    // The top face is at y = 0, which makes a row's height the distance to the floor. The box is
    // there in the "no ground" row too, 40 m below the grenade.
    world.box({-50.0f, -1.0f, -50.0f}, {50.0f, 0.0f, 50.0f});
    std::vector<EffectPart> parts;
    // A cube will do as the shape, since the checks read just the node's visibility, transform and
    // alpha.
    parts.push_back({torvu::make_cube(glm::mat4(1.0f)), effect_material(torvu::Color::from_rgba(0, 0, 0, 255))});
    const NodeHandle shadow = build_effect_mesh(world.graph, "GrenadeShadow", std::move(parts), {});
    update_grenade_blob_shadow(world.scene, shadow, {2.0f, k.height, 1.0f}, k.sun);
    EXPECT_EQ(world.graph[shadow].base().visibility(), k.shown) << k.what;
    if (!k.shown) continue;
    // A vertical sun keeps x and z. The shadow rests 0.02 above the floor, as coplanar faces would
    // flicker against each other.
    EXPECT_NEAR(glm::distance(world.transform(shadow).position().get(), glm::vec3(2.0f, 0.02f, 1.0f)), 0.0f, 1e-3f)
        << k.what;
    EXPECT_EQ(world.transform(shadow).rotation().get(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) << k.what;
    const auto* alpha = surface_property(world.graph, shadow, 0, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_NEAR(*alpha->as<f32>(), k.alpha, 1e-4f) << k.what;
  }
  // The empty handle is left alone.
  BoxWorld world;
  update_grenade_blob_shadow(world.scene, NodeHandle(), glm::vec3(1.0f), {0.0f, -1.0f, 0.0f});
}

// With 64 texels a side the centre falls at 31.5, between texels, so (31, 31) and (32, 32) are
// equally near to it and both fully white.
TEST(SmokePuffTexture, SoftWhiteDiscOnOpaqueBlack) {
  const torvu::Resource<torvu::Texture> texture = make_smoke_puff_texture();
  const auto data = texture.data_ref();
  EXPECT_EQ(data->rectangle_size(), (std::pair<u32, u32>{64, 64}));
  const auto& bytes = data->bytes;
  ASSERT_EQ(bytes.size(), 64u * 64u * 4u);
  const auto pixel = [&](u32 i, u32 j) {
    // Rows follow one another at four bytes a texel: (0, 1) starts at byte 4 and (1, 0) at byte
    // 256.
    const usize o = (i * 64 + j) * 4;
    return std::array<game::u8, 4>{bytes[o], bytes[o + 1], bytes[o + 2], bytes[o + 3]};
  };
  EXPECT_EQ(pixel(31, 31), (std::array<game::u8, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(32, 32), (std::array<game::u8, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(0, 0), (std::array<game::u8, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(31, 63), (std::array<game::u8, 4>{0, 0, 0, 255}));  // 31.5 from the centre
  // About 15.5 texels out, half way to the rim, the value must be strictly between white and
  // black; a disc with a hard edge would fail.
  const auto mid = pixel(31, 47);
  EXPECT_GT(mid[0], 0);
  EXPECT_LT(mid[0], 255);
}

}  // namespace grenade_visuals_test
}  // namespace varlen::client
