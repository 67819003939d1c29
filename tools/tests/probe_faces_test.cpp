#include "varlen-tools/probe_faces.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "varlen-tools/map_library.hpp"

namespace varlen::tools {
namespace {

BakedMap baked(std::string_view text) {
  auto map = parse_map_description(text);
  EXPECT_TRUE(map) << map.error().to_string();
  auto out = bake_map(std::move(*map));
  EXPECT_TRUE(out) << out.error().to_string();
  return std::move(*out);
}

TEST(ProbeCaptures, EachMarkerIsCapturedFromAboveTheBottomOfItsBox) {
  struct Case {
    const char* line;
    const char* stem;
    glm::vec3 position;
  };
  const Case cases[] = {
      {"volume hdri_default size 40 20 40 at 2 10 -3", "default", {2.0f, 1.7f, -3.0f}},
      {"volume room_hdri_soft.001 size 6 4 6 at 5 2 5", "soft.001", {5.0f, 1.7f, 5.0f}},
      // Turned on its side: the box's height is its depth of 6 m.
      {"volume hdri_tilted size 2 4 6 at 0 5 0 rot 90 0 0", "tilted", {0.0f, 3.7f, 0.0f}},
      // Named in other letters: a marker all the same, its name its stem.
      {"volume HDRI_Hall size 4 2 4 at 1 1 1", "HDRI_Hall", {1.0f, 1.7f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto map = parse_map_description(std::string("map m\nvolume ambience_-20_soft_wind size 9 9 9 at 0 0 0\n") + c.line);
    ASSERT_TRUE(map) << map.error().to_string();
    const std::vector<ProbeCapture> probes = probe_captures(*map);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].stem, c.stem);
    EXPECT_NEAR(probes[0].position.x, c.position.x, 1e-5f);
    EXPECT_NEAR(probes[0].position.y, c.position.y, 1e-5f);
    EXPECT_NEAR(probes[0].position.z, c.position.z, 1e-5f);
  }
}

// A closed room of six colours, a seventh block on the +Z wall's +X half: each face looks at its
// own wall, and the screen's right is forward × up, as the engine's view matrix has it (looking
// along +Z, +X lies on the left).
TEST(ProbeFaces, EachFaceLooksAlongItsAxisTheRightWayUp) {
  const BakedMap room = baked(R"(map room
box wall_east  size 0.2 8 8 at 4 4 0   color 1 0 0
box wall_west  size 0.2 8 8 at -4 4 0  color 0 1 0
box ceiling    size 8 0.2 8 at 0 8 0   color 0 0 1
box floor      size 8 0.2 8 at 0 0 0   color 1 1 0
box wall_north size 8 8 0.2 at 0 4 4   color 0 1 1
box wall_south size 8 8 0.2 at 0 4 -4  color 1 0 1
box patch      size 2 2 0.2 at 2 4 3.8 color 1 1 1
)");
  const glm::vec3 at(0.0f, 4.0f, 0.0f);
  const auto pixel = [](const std::vector<u8>& rgb, u32 col, u32 row) {
    const u8* p = rgb.data() + (usize(row) * kProbeFaceSize + col) * 3;
    return glm::ivec3(p[0], p[1], p[2]);
  };
  // Unbaked, a surface holds 0.6 of its colour: 203 in sRGB.
  const struct {
    const char* face;
    glm::ivec3 centre;
  } walls[] = {{"posx", {203, 0, 0}}, {"negx", {0, 203, 0}}, {"posy", {0, 0, 203}},
               {"negy", {203, 203, 0}}, {"posz", {0, 203, 203}}, {"negz", {203, 0, 203}}};
  for (const ProbeFace& face : kProbeFaces) {
    SCOPED_TRACE(face.name);
    const std::vector<u8> rgb = render_probe_face(room, at, face);
    ASSERT_EQ(rgb.size(), usize(kProbeFaceSize) * kProbeFaceSize * 3);
    for (const auto& w : walls)
      if (face.name == w.face) {
        EXPECT_EQ(pixel(rgb, 200, 200), w.centre);
      }
    if (face.name == std::string_view("posz")) {
      // The patch spans x 1 to 3 at 3.8 m ahead: left of the centre, level with the eye.
      EXPECT_EQ(pixel(rgb, 128 - 70, 128), glm::ivec3(203, 203, 203));
      EXPECT_EQ(pixel(rgb, 128 + 70, 128), glm::ivec3(0, 203, 203));
    }
  }
}

TEST(ProbeFaces, TheYardsFacesAreJpegsOfTheirSize) {
  const ShippedMap* yard = find_shipped_map(kDefaultMapFolder);
  ASSERT_NE(yard, nullptr);
  auto map = parse_map_description(yard->text);
  ASSERT_TRUE(map);
  const std::vector<ProbeCapture> probes = probe_captures(*map);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probe_face_path("yard", probes[0].stem, "posx"), "maps/yard/hdris/default_posx.jpg");
  auto file = baked(yard->text);
  auto jpeg = probe_face_jpeg(file, probes[0].position, kProbeFaces[4]);
  ASSERT_TRUE(jpeg) << jpeg.error();
  ASSERT_GT(jpeg->size(), 4u);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);  // start of image
}

}  // namespace
}  // namespace varlen::tools
