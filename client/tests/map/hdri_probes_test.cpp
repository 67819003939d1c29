/*
 * Checks how marker nodes in a map graph become light probes, from parsing their names to building
 * and reloading their cube maps. Most tests put markers under one root, write face pictures if
 * they need them, and then call load, which fills the scene's probe lists and returns the markers.
 * A marker's probe_index ties it to its entry in those lists. Faces must be on disk before a load
 * or reload, because a probe with a face missing gets a grey cube of size 1, and the tests tell
 * real cubes from grey ones by size.
 */
#include "client/map/hdri_probes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "client/map/face_image.hpp"
#include "game/log.hpp"
#include "map_test_support.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::hdri_probes_test {
namespace {

using NodeHandle = torvu::Handle<torvu::Node>;
// A relative path, so the face files are written and read below the working directory of the test.
constexpr std::string_view kFolder = "data/maps/probe_map";

// A marker cube: the unit cube scaled to `half` around `centre`.
NodeHandle add_marker(torvu::Graph& graph, std::string_view name, glm::vec3 centre, glm::vec3 half,
                      NodeHandle parent) {
  // A Pivot carries no mesh, so the marker's box has to come from its transform alone. The scale
  // acts as the half extent: centre 2 with scale 6 spans -4 to 8.
  const NodeHandle h = graph.add_node(torvu::Node(torvu::Pivot(
      torvu::BaseBuilder()
          .with_name(name)
          .with_local_transform(torvu::TransformBuilder().with_local_position(centre).with_local_scale(half).build())
          .build_base())));
  (void)graph.link_nodes(h, parent);
  return h;
}

// Owns the scene that load reads and fills. A successful load takes the marker nodes out of the
// graph, so handles from marker() no longer resolve afterwards, and a second load needs a new
// ProbeScene.
struct ProbeScene {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle root;
  ProbeScene() {
    root = scene.graph.add_node(torvu::Node(torvu::Pivot(torvu::BaseBuilder().with_name("MapRoot").build_base())));
  }
  // An empty parent handle means the map root. Passing another marker's handle nests the new one,
  // and its centre and half extents are then in the parent's scaled space.
  NodeHandle marker(std::string_view name, glm::vec3 centre = glm::vec3(0.0f), glm::vec3 half = glm::vec3(1.0f),
                    NodeHandle parent = {}) {
    return add_marker(scene.graph, name, centre, half, parent.is_some() ? parent : root);
  }
  std::expected<HdriProbeSystem, game::MapError> load() { return HdriProbeSystem::load(scene, root, kFolder); }
};

// Pixels are packed as three bytes each, row by row, so channel k of pixel (x, y) is at (y * width
// + x) * 3 + k.
RgbImage solid(u32 width, u32 height, u8 r, u8 g, u8 b) {
  RgbImage image{width, height, {}};
  for (u32 i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {r, g, b});
  return image;
}

// The path comes from probe_face_path, the function whose result is checked below, so writer and
// loader agree on names: 'hdri_medium.002' with 'posx' gives 'medium.002_posx.jpg'. The function
// returns void because ASSERT_TRUE needs that; a failed write ends this helper and not the calling
// test.
void write_face(std::string_view marker, std::string_view face, const RgbImage& image) {
  const std::filesystem::path path = probe_face_path(kFolder, marker, face);
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(write_jpeg(path, image, 95));
}

// Pass a size other than 1, or the resulting cube cannot be told from the grey fallback.
void write_all_faces(std::string_view marker, u32 size) {
  for (std::string_view face : kProbeFaces) write_face(marker, face, solid(size, size, 128, 128, 128));
}

// The cast is unchecked and the state is taken as loaded, so pass only resources that hold a
// finished texture.
const torvu::Texture& texture_of(const torvu::UntypedResource& resource) {
  auto guard = resource.lock();
  return static_cast<const torvu::Texture&>(guard->state.as_ok()->data.get());
}

// Returns 0 for a texture that is not a cube, a size no test expects, so a wrong kind fails the
// size comparison.
u32 cube_size(const torvu::UntypedResource& cube) {
  const auto* kind = std::get_if<torvu::TextureKind::Cube>(&texture_of(cube).kind.value);
  return kind ? kind->size : 0;
}

// For RGB32F data, texel n starts at element 3 * n of the result.
std::vector<f32> floats(const torvu::Texture& texture) {
  std::vector<f32> out(texture.bytes.size() / sizeof(f32));
  std::memcpy(out.data(), texture.bytes.data(), texture.bytes.size());
  return out;
}

// The tag may stand after a prefix but its case must match. A numeric suffix such as '.001' is cut
// before parsing, which is why 'hdri_.001' is reported as 'hdri_'. A suffix that is not all
// digits, or is a bare dot, stays in the easing token and makes it unknown.
TEST(HdriProbes, MarkerNamesGiveAnEasingOrTheReason) {
  struct Case {
    std::string_view name;
    std::optional<Easing> easing;
    std::string_view error;
  };
  const Case cases[] = {
      {"hdri_soft", Easing::Soft, ""},
      {"hdri_soft.001", Easing::Soft, ""},
      {"room_hdri_instant", Easing::Instant, ""},
      {"hdri_default", Easing::Default, ""},
      {"hdri_soft.a1", {}, "unknown easing 'soft.a1' in 'hdri_soft.a1'"},
      {"hdri_soft.", {}, "unknown easing 'soft.' in 'hdri_soft.'"},
      {"HDRI_soft", {}, "missing 'hdri_' tag in 'HDRI_soft'"},
      {"hdri_", {}, "empty easing token in 'hdri_'"},
      {"hdri_.001", {}, "empty easing token in 'hdri_'"},
      {"hdri_soft_extra", {},
       "unexpected extra tokens after easing in 'hdri_soft_extra' (format is hdri_<easing> with optional .NNN)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = hdri_probes::parse_marker_name(c.name);
    if (c.easing) {
      ASSERT_TRUE(parsed) << parsed.error();
      EXPECT_EQ(*parsed, *c.easing);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
  // Unlike the easing parser, the stem keeps the numeric suffix, so 'hdri_soft' and
  // 'hdri_soft.001' have separate face files. A name without the tag is used whole.
  EXPECT_EQ(probe_face_stem("hdri_soft.001"), "soft.001");
  EXPECT_EQ(probe_face_stem("probe"), "probe");
  EXPECT_EQ(probe_face_path("data/maps/yard", "hdri_default", "posx"), "data/maps/yard/hdris/default_posx.jpg");
}

// Each case must refuse the load. Only the start of the text is compared, because some messages go
// on with box coordinates or with names that depend on the order of the walk.
TEST(HdriProbes, MapFaultsStopTheLoadWithTheirTexts) {
  map_test::ShaderFolder folder;
  const f32 inf = std::numeric_limits<f32>::infinity();
  struct Case {
    std::vector<std::pair<std::string_view, glm::vec3>> markers;  // name, half extents
    std::string error;
  };
  // 'HDRI_wide' shows that a marker with the wrong case stops the load instead of being passed
  // over as an ordinary node.
  const std::vector<Case> cases = {
      {{{"hdri_soft", glm::vec3(1.0f)}},
       "FATAL: no `hdri_default` marker in map; every map needs exactly one map-wide IBL fallback. Add a cube named "
       "`hdri_default` somewhere in the .blend."},
      {{{"hdri_default", glm::vec3(1.0f)}, {"hdri_default.001", glm::vec3(1.0f)}},
       "FATAL: 2 `hdri_default` markers in map; only one map-wide IBL fallback is allowed"},
      {{{"hdri_default", glm::vec3(1.0f)}, {"HDRI_wide", glm::vec3(1.0f)}},
       "FATAL: hdri marker 'HDRI_wide': missing 'hdri_' tag in 'HDRI_wide' (expected hdri_<easing> with easing in "
       "soft/medium/hard/instant/default)"},
      {{{"hdri_default", glm::vec3(inf, 1.0f, 1.0f)}},
       "FATAL: hdri marker 'hdri_default' has a non-finite global transform (min=["},
      // One face set cannot light two probes: the capture would write one over the other.
      {{{"hdri_default", glm::vec3(1.0f)}, {"a_hdri_soft", glm::vec3(1.0f)}, {"b_hdri_soft", glm::vec3(1.0f)}},
       "FATAL: hdri markers '"},
  };
  for (const Case& c : cases) {
    ProbeScene probes;
    for (const auto& [name, half] : c.markers) probes.marker(name, glm::vec3(0.0f), half);
    auto loaded = probes.load();
    ASSERT_FALSE(loaded) << c.error;
    EXPECT_TRUE(loaded.error().message.starts_with(c.error)) << loaded.error().message;
  }
  // The same clash again, this time with the whole text. The stem drops everything up to and
  // including the tag, so both names give 'soft'. 'b_hdri_soft' is named first because the walk
  // meets the last sibling first.
  ProbeScene shared;
  shared.marker("hdri_default");
  shared.marker("a_hdri_soft");
  shared.marker("b_hdri_soft");
  // The message is copied because the result of load is a temporary that is gone after this
  // statement.
  const std::string message = shared.load().error().message;
  EXPECT_TRUE(message == "FATAL: hdri markers 'b_hdri_soft' and 'a_hdri_soft' both use face files 'soft_*.jpg'; rename one")
      << message;
}

TEST(HdriProbes, MarkersBecomeProbesWithTheDefaultActive) {
  map_test::ShaderFolder folder;
  ProbeScene probes;
  probes.marker("hdri_default", glm::vec3(0.0f), glm::vec3(40.0f, 10.0f, 30.0f));
  // The expected box is centre plus and minus half: x is 2 ± 6, y is 3 ± 1.5 and z is 4 ± 6.
  const NodeHandle room = probes.marker("hdri_medium.002", glm::vec3(2.0f, 3.0f, 4.0f), glm::vec3(6.0f, 1.5f, 6.0f));
  write_all_faces("hdri_medium.002", 4);
  game::log::CaptureSink log;
  auto loaded = probes.load();
  ASSERT_TRUE(loaded) << loaded.error().message;
  torvu::Scene& scene = probes.scene;

  // The walk meets the last sibling first.
  ASSERT_EQ(loaded->markers.size(), 2u);
  const hdri_probes::Marker& medium = loaded->markers[0];
  const hdri_probes::Marker& fallback = loaded->markers[1];
  EXPECT_EQ(medium.raw_name, "hdri_medium.002");
  EXPECT_EQ(medium.easing, Easing::Medium);
  EXPECT_EQ(medium.probe_index, 0u);
  // A zone starts at weight 0 and the default at 1, so the default lights the scene until ticks
  // fade a zone in.
  EXPECT_EQ(medium.current_weight, 0.0f);
  EXPECT_EQ(medium.prev_logged_bucket, -1);
  EXPECT_EQ(fallback.easing, Easing::Default);
  EXPECT_EQ(fallback.probe_index, 1u);
  EXPECT_EQ(fallback.current_weight, 1.0f);

  ASSERT_EQ(scene.hdri_probes.size(), 2u);
  EXPECT_EQ(cube_size(scene.hdri_probes[0]), 4u);  // its faces
  EXPECT_EQ(cube_size(scene.hdri_probes[1]), 1u);  // grey: no face files
  // This list runs parallel to hdri_probes. The default has an empty entry because it covers the
  // whole map, even though its marker has a box of its own.
  ASSERT_EQ(scene.hdri_probe_geometries.size(), 2u);
  ASSERT_TRUE(scene.hdri_probe_geometries[0]);
  EXPECT_EQ(scene.hdri_probe_geometries[0]->min, glm::vec3(-4.0f, 1.5f, -2.0f));
  EXPECT_EQ(scene.hdri_probe_geometries[0]->max, glm::vec3(8.0f, 4.5f, 10.0f));
  // The capture point is the box centre in x and z, but y is 3.2, which is 1.7 above the box floor
  // at 1.5, and not the centre height of 3.
  EXPECT_EQ(scene.hdri_probe_geometries[0]->capture_position, glm::vec3(2.0f, 3.2f, 4.0f));
  EXPECT_FALSE(scene.hdri_probe_geometries[1]);
  // Both slots hold the default's probe_index, which is 1 here because the medium marker was met
  // first.
  EXPECT_EQ(scene.active_hdri_probes, (std::array<std::optional<usize>, 2>{1, 1}));
  EXPECT_EQ(scene.hdri_probe_blend, 0.0f);
  EXPECT_FALSE(scene.graph.try_get_node(room));
  EXPECT_TRUE(log.contains(
      "HDRI: loaded 'hdri_medium.002' easing=Medium probe_index=0 aabb_center=[2.00,3.00,4.00] "
      "aabb_half=[6.00,1.50,6.00]"));
  EXPECT_TRUE(log.contains("HDRI: marker 'hdri_default' has no face 'posx'"));

  // One face gone: all six are grey, even the five that are there.
  std::filesystem::remove(probe_face_path(kFolder, "hdri_medium.002", "negz"));
  // The first load removed its marker nodes, so the second attempt needs a new graph.
  ProbeScene again;
  again.marker("hdri_default");
  again.marker("hdri_medium.002");
  ASSERT_TRUE(again.load());
  EXPECT_EQ(cube_size(again.scene.hdri_probes[0]), 1u);
}

TEST(HdriProbes, AMapWithoutMarkersUsesTheEngineFallback) {
  map_test::ShaderFolder folder;
  ProbeScene probes;
  // Starts with filled slots to show that load clears them. Left at 0 they would index a probe
  // list that is empty.
  probes.scene.active_hdri_probes = {0, 0};
  game::log::CaptureSink log;
  auto loaded = probes.load();
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->markers.empty());
  EXPECT_TRUE(probes.scene.hdri_probes.empty());
  EXPECT_EQ(probes.scene.active_hdri_probes, (std::array<std::optional<usize>, 2>{}));
  EXPECT_TRUE(log.contains("HDRI: no hdri_* markers in map; using engine fallback"));
}

// Removing a node takes its children with it, so the inner marker has to be read before the outer
// node goes.
TEST(HdriProbes, AMarkerInsideAnotherIsReadAndGoesWithIt) {
  map_test::ShaderFolder folder;
  ProbeScene probes;
  const NodeHandle outer = probes.marker("hdri_default", glm::vec3(0.0f), glm::vec3(10.0f));
  const NodeHandle inner = probes.marker("hdri_hard", glm::vec3(0.1f), glm::vec3(0.2f), outer);
  auto loaded = probes.load();
  ASSERT_TRUE(loaded) << loaded.error().message;
  ASSERT_EQ(loaded->markers.size(), 2u);
  // The inner box is in world space: the outer scale applies.
  EXPECT_EQ(loaded->markers[1].raw_name, "hdri_hard");
  // The outer scale of 10 applies to both the inner centre and its half extent: 10 * (0.1 + 0.2) =
  // 3. Local values alone would give 0.3.
  EXPECT_NEAR(loaded->markers[1].aabb.max.x, 10.0f * (0.1f + 0.2f), 1e-4f);
  EXPECT_FALSE(probes.scene.graph.try_get_node(outer));
  EXPECT_FALSE(probes.scene.graph.try_get_node(inner));
}

TEST(HdriProbes, FacesAreLinearExpandedAndMirrored) {
  map_test::ShaderFolder folder;
  // Left half white, right half mid grey: after the mirror texel 0 is grey.
  RgbImage image = solid(16, 16, 255, 255, 255);
  // The change at x = 8 falls on a border between JPEG's 8 by 8 blocks, so each block is one flat
  // colour and compression hardly blurs the edge.
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 8; x < 16; ++x)
      for (u32 k = 0; k < 3; ++k) image.pixels[(y * 16 + x) * 3 + k] = 128;
  const std::filesystem::path path = "face.jpg";
  ASSERT_TRUE(write_jpeg(path, image, 100));
  auto face = load_hdr_face(path, "hdri_soft", "posx");
  ASSERT_TRUE(face) << face.error().message;
  const torvu::Texture& texture = texture_of(*face);
  EXPECT_EQ(texture.kind, torvu::TextureKind::rectangle(16, 16));
  EXPECT_EQ(texture.pixel_kind, torvu::TexturePixelKind::RGB32F);
  const std::vector<f32> texels = floats(texture);
  // The sRGB curve turns 128 / 255, about 0.502, into about 0.216 linear. The tolerance below
  // leaves room for JPEG rounding.
  const f32 grey = std::pow((128.0f / 255.0f + 0.055f) / 1.055f, 2.4f);  // luma below 0.7: kept
  EXPECT_NEAR(texels[0], grey, 0.01f);
  // Index 15 * 3 is the red channel of the last texel in the first row, which held grey before the
  // mirror.
  EXPECT_NEAR(texels[15 * 3], 15.0f, 0.3f);  // white: ×15

  const glm::vec3 white = expand_highlights(255, 255, 255);
  EXPECT_FLOAT_EQ(white.x, 15.0f);
  // Black has a luma of zero, so this also shows that the expansion yields plain zeros there and
  // not NaN.
  EXPECT_EQ(expand_highlights(0, 0, 0), glm::vec3(0.0f));

  struct Bad {
    std::function<void()> write;
    std::string error;
  };
  // The cases run in order on the same file: each one replaces or removes what the one before
  // left. The texts that end in ': ' are followed by the reason for the failure, so only their
  // start is compared.
  const Bad bad[] = {
      {[] { ASSERT_TRUE(write_jpeg("face.jpg", solid(8, 4, 9, 9, 9), 90)); },
       "FATAL: hdri marker 'hdri_soft' face 'posx' is 8x4; cube faces must be square (rerun --capture-ibl to "
       "regenerate)"},
      {[] { std::ofstream("face.jpg") << "not a picture"; },
       "FATAL: hdri marker 'hdri_soft' face 'posx' decode failed at 'face.jpg': "},
      {[] { std::filesystem::remove("face.jpg"); },
       "FATAL: hdri marker 'hdri_soft' face 'posx' failed to open 'face.jpg': "},
  };
  for (const Bad& b : bad) {
    b.write();
    auto refused = load_hdr_face(path, "hdri_soft", "posx");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with(b.error)) << refused.error().message;
  }
  // One RGB32F texel: three channels of four bytes.
  EXPECT_EQ(texture_of(build_gray_fallback_face()).bytes.size(), 12u);
}

TEST(HdriProbes, AReloadSwapsTheCubeMapsAndKeepsTheIndices) {
  map_test::ShaderFolder folder;
  ProbeScene probes;
  probes.marker("hdri_default");
  probes.marker("hdri_soft", glm::vec3(5.0f));
  auto loaded = probes.load();
  ASSERT_TRUE(loaded);
  std::vector<torvu::UntypedResource>& cubes = probes.scene.hdri_probes;
  // Copies the resource handles, not the textures, so that the check below can tell a new resource
  // from the old one.
  const std::vector<torvu::UntypedResource> before = cubes;
  // Written after the load, so only the reload can bring these faces in.
  write_all_faces("hdri_soft", 8);
  game::log::CaptureSink log;
  HdriProbeSystem::reload_cubemaps(loaded->markers, cubes, kFolder);
  ASSERT_EQ(cubes.size(), 2u);
  // Finds the probe by name, so the test does not depend on the order of the walk. With two
  // probes, 1 - soft is the other one.
  const usize soft = loaded->markers[0].raw_name == "hdri_soft" ? loaded->markers[0].probe_index
                                                                 : loaded->markers[1].probe_index;
  EXPECT_EQ(cube_size(cubes[soft]), 8u);
  EXPECT_EQ(cube_size(cubes[1 - soft]), 1u);
  // The reload puts a new resource in the slot, so a handle copied earlier does not refer to the
  // new cube.
  EXPECT_NE(cubes[soft], before[soft]);
  EXPECT_TRUE(log.contains(fmt::format("HDRI: reloaded 'hdri_soft' from disk (probe_index={})", soft)));

  // One entry against probe_index 3. The reload panics on a marker that does not belong to the
  // list, since the indices must come from the load that filled it.
  std::vector<torvu::UntypedResource> short_list(1);
  std::vector<hdri_probes::Marker> far = {loaded->markers[0]};
  far[0].probe_index = 3;
  EXPECT_PANIC(HdriProbeSystem::reload_cubemaps(far, short_list, kFolder),
               fmt::format("FATAL: hdri marker '{}': probe_index 3 out of bounds (scene has 1 probes)", far[0].raw_name));
}

}  // namespace
}  // namespace varlen::client::hdri_probes_test
