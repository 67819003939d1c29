// The map load's extras over real generated maps: bomb sites, spawn outlines and sky labels,
// the light probes, the sound preload.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/map/capture_ibl.hpp"
#include "client/audio/sound_preload.hpp"
#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
#include "map/game/map_frame_support.hpp"
#include "map/game/map_load_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/sprite.hpp"

namespace varlen::client::map_extras_test {
namespace {

using map_test::MapLoad;
using map_test::write_map;

// Appended to the descriptions these tests write themselves. The box is centred on its `at` point,
// so it spans y 0 to 20, and -20 to 20 along x and z.
constexpr std::string_view kProbeFallback = "volume hdri_default size 40 20 40 at 0 10 0\n";

// Counts the .ogg files on disk below each preload folder, subfolders included, so the expected
// number follows the data set instead of being written into the test. A folder that does not exist
// adds nothing.
usize preloadable_sounds() {
  usize n = 0;
  for (std::string_view folder : kPreloadedSoundFolders) {
    std::error_code ec;
    // The error_code overloads keep the walk from throwing: a failed open or increment sets `ec`,
    // which ends this folder's walk while the folders after it are still counted. The extension
    // has to match exactly, case included.
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path("data/sounds") / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      n += it->path().extension() == ".ogg";
  }
  return n;
}

glm::vec3 sprite_position(const torvu::Graph& graph, NodeHandle sprite) {
  return graph[sprite].base().local_transform().position().get();
}

TEST(MapExtras, YardHoldsItsProbesLabelsAndSounds) {
  MapLoad load;
  game::log::CaptureSink log;
  auto done = load.load(map_test::kYard);
  ASSERT_TRUE(done) << done.error().message;
  Game& game = load.game;
  torvu::Scene& scene = load.scene();
  const torvu::Graph& graph = scene.graph;

  // Probes: the fallback and mid's hall, the fallback active; no face files yet, so grey.
  ASSERT_TRUE(game.map_scene.hdri_probes);
  ASSERT_EQ(game.map_scene.hdri_probes->markers.size(), 2u);
  ASSERT_EQ(scene.hdri_probes.size(), 2u);
  // Looked up by its easing, since the order of the markers is not part of what is checked. Its
  // `probe_index` is the number the scene's two active slots have to name.
  const auto fallback = std::find_if(game.map_scene.hdri_probes->markers.begin(), game.map_scene.hdri_probes->markers.end(),
                                     [](const auto& m) { return m.easing == Easing::Default; });
  ASSERT_NE(fallback, game.map_scene.hdri_probes->markers.end());
  EXPECT_EQ(scene.active_hdri_probes[0], fallback->probe_index);
  EXPECT_EQ(scene.active_hdri_probes[1], fallback->probe_index);
  EXPECT_EQ(scene.hdri_probe_blend, 0.0f);
  EXPECT_TRUE(map_test::named(graph, "hdri_medium").empty());
  EXPECT_FALSE(game.map_tools.capture_ibl_state);  // neither asked for nor hosting

  // Sites: the red zone is lettered first; one outline per zone and per team's spawns.
  EXPECT_EQ(game.map_scene.bomb_zone_red_positions, (std::vector<glm::vec3>{{-22.0f, 1.5f, -20.0f}}));
  EXPECT_EQ(game.map_scene.bomb_zone_blue_positions, (std::vector<glm::vec3>{{22.0f, 1.5f, 20.0f}}));
  EXPECT_EQ(game.map_scene.bomb_zone_red_indicators.size(), 1u);
  EXPECT_EQ(game.map_scene.bomb_zone_blue_indicators.size(), 1u);
  EXPECT_EQ(game.map_scene.spawn_markers.size(), 2u);
  ASSERT_EQ(game.map_scene.sky_labels.size(), 4u);
  // A spectator at load: side words over the sites; the spawn labels keep their first text, hidden.
  const std::string texts[] = {"RED A", "BLUE B", "SPAWN", "SPAWN"};
  const bool blue[] = {false, true, false, true};
  // The order is fixed: the red site, the blue site, red's spawns, blue's spawns. So indices 2 and
  // 3 are the spawn labels, and only 0 and 1 are visible.
  for (usize i = 0; i < 4; ++i) {
    const SkyLabel& label = game.map_scene.sky_labels[i];
    EXPECT_EQ(label.last_text, texts[i]);
    EXPECT_EQ(label.is_blue, blue[i]);
    EXPECT_EQ(label.is_spawn, i >= 2);
    ASSERT_NE(graph.try_get_as<torvu::Sprite>(label.sprite), nullptr);
    EXPECT_EQ(graph[label.sprite].base().visibility(), i < 2);
    EXPECT_EQ(sprite_position(graph, label.sprite), label.base + glm::vec3(0.0f, 29.0f, 0.0f));
  }
  EXPECT_EQ(game.map_scene.sky_labels[0].letter, U'A');
  EXPECT_EQ(game.map_scene.sky_labels[2].letter, std::nullopt);
  EXPECT_EQ(game.map_scene.sky_labels[2].base, glm::vec3(-34.0f, 0.0f, 0.0f));
  EXPECT_TRUE(game.label_fonts.nameplate_font);
  EXPECT_EQ(game.map_scene.areas.size(), 9u);

  // Sounds: every .ogg of the eight folders, no radio folder in the data set; a second load
  // replaces the list instead of adding to it.
  EXPECT_FALSE(std::filesystem::exists("data/sounds/radio"));
  const usize sounds = preloadable_sounds();
  // Guards the comparison below: with no data set found, both counts could be 0 and still be
  // equal.
  EXPECT_GT(sounds, 10u);
  EXPECT_EQ(game.audio.preloaded_sound_buffers.size(), sounds);
  // The message names `radio` although that folder is absent: it gives the folders asked for, not
  // the folders found.
  EXPECT_TRUE(log.contains(fmt::format(
      "[PRELOAD] requested {} sound buffers at map load ([\"bomb\", \"feedback\", \"flyby\", \"grenades\", "
      "\"impacts\", \"player\", \"radio\", \"weapons\"])",
      sounds)));
  EXPECT_TRUE(game.audio.bomb_beep_track);

  // The same map is removed and loaded again. A list that had been added to would show a doubled
  // count, such as 4 probes in place of 2.
  remove_previous_map(game.map_scene, game.area_display, game.bot_nav, scene);
  EXPECT_TRUE(game.map_scene.sky_labels.empty());
  ASSERT_TRUE(load.load(map_test::kYard));
  EXPECT_EQ(game.audio.preloaded_sound_buffers.size(), sounds);
  EXPECT_EQ(game.map_scene.hdri_probes->markers.size(), 2u);
  EXPECT_EQ(scene.hdri_probes.size(), 2u);
  EXPECT_EQ(game.map_scene.sky_labels.size(), 4u);
}

TEST(MapExtras, SitesAreSortedLetteredRedFirstAndSpawnsOutlined) {
  MapLoad load;
  // The player has to exist before the load, since the site events read at the end are recorded
  // into it while the map loads.
  load.game.harness.test_player.emplace();
  auto done = load.load(write_map(std::string(R"(
map sites
box material_concrete_floor size 60 1 60 at 0 -0.5 0
box bomb_zone_red_east      size 4 3 4   at 10 1.5 0
box bomb_zone_red_west      size 4 3 4   at -5 1.5 3
box bomb_zone_blue_north    size 4 3 4   at 0 1.5 9
box bomb_zone_blue_south    size 4 3 4   at 0 1.5 -9
box area_Long_A             size 4 2 8   at 0 1 0
marker spawn_red_1          at -20 2 0
marker spawn_red_2          at -18 5 4
marker spawn_red_3          at -22 3 -1
)") + std::string(kProbeFallback)));
  ASSERT_TRUE(done) << done.error().message;
  Game& game = load.game;
  const torvu::Graph& graph = load.graph();

  EXPECT_EQ(game.map_scene.bomb_zone_red_positions, (std::vector<glm::vec3>{{-5.0f, 1.5f, 3.0f}, {10.0f, 1.5f, 0.0f}}));
  // Equal x: by z.
  EXPECT_EQ(game.map_scene.bomb_zone_blue_positions, (std::vector<glm::vec3>{{0.0f, 1.5f, -9.0f}, {0.0f, 1.5f, 9.0f}}));
  ASSERT_EQ(game.map_scene.sky_labels.size(), 5u);  // four sites, one spawn: no blue spawns
  // The letters run on from red to blue instead of starting again for each team: red takes A and
  // B, blue takes C and D.
  const char32_t letters[] = {U'A', U'B', U'C', U'D'};
  for (usize i = 0; i < 4; ++i) EXPECT_EQ(game.map_scene.sky_labels[i].letter, letters[i]);
  EXPECT_EQ(game.map_scene.sky_labels[0].base, glm::vec3(-5.0f, 1.5f, 3.0f));
  EXPECT_EQ(game.map_scene.sky_labels[3].last_text, "BLUE D");
  const SkyLabel& spawn = game.map_scene.sky_labels[4];
  EXPECT_FALSE(spawn.is_blue);
  // The base height is the mean over the spawns: (2 + 5 + 3) / 3 = 10/3. The sprite is 29 m above
  // that, at about 32.33.
  EXPECT_NEAR(spawn.base.y, 10.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(sprite_position(graph, spawn.sprite).y, 10.0f / 3.0f + 29.0f, 1e-4f);
  // The spawn outline lies at the lowest spawn, 3 m beyond the outermost ones.
  ASSERT_EQ(game.map_scene.spawn_markers.size(), 1u);
  // The lowest spawn has y 2, and an outline 0.1 thick then ends at 2.1. The smallest x is -22,
  // less 3 gives -25; the largest z is 4, plus 3 gives 7.
  const torvu::AxisAlignedBoundingBox outline = graph[game.map_scene.spawn_markers[0]]->world_bounding_box();
  EXPECT_NEAR(outline.min.y, 2.0f, 0.1f);
  EXPECT_NEAR(outline.max.y, 2.1f, 0.1f);
  EXPECT_NEAR(outline.min.x, -25.0f, 0.2f);
  EXPECT_NEAR(outline.max.z, 7.0f, 0.2f);

  ASSERT_EQ(game.map_scene.areas.size(), 1u);
  EXPECT_EQ(game.map_scene.areas[0].callout, "Long A");
  EXPECT_NEAR(game.map_scene.areas[0].volume, 4.0f * 2.0f * 8.0f, 1e-3f);

  // One event per site, red first, in sorted order.
  std::vector<SiteMarker> events;
  // The player's list holds events of several kinds in a variant; get_if yields null for the
  // others, so the count of 4 is of site events alone.
  for (const TestEvent& event : game.harness.test_player->events)
    if (const auto* site = std::get_if<SiteMarker>(&event)) events.push_back(*site);
  ASSERT_EQ(events.size(), 4u);
  // The second point is where the label floats, 29 m above the zone: 1.5 + 29 = 30.5.
  EXPECT_EQ(events[0], (SiteMarker{{-5.0f, 1.5f, 3.0f}, {-5.0f, 30.5f, 3.0f}}));
  EXPECT_EQ(events[2].zone, glm::vec3(0.0f, 1.5f, -9.0f));
}

// The labels follow the viewer's team, the carrier and the plant; a sprite is drawn again only
// when its text changes.
TEST(MapExtras, SkyLabelsFollowTheViewerTheCarrierAndThePlant) {
  MapLoad load;
  ASSERT_TRUE(load.load(map_test::kYard));
  Game& game = load.game;
  torvu::Scene& scene = load.scene();
  torvu::Graph& graph = scene.graph;
  ASSERT_EQ(game.map_scene.sky_labels.size(), 4u);
  // References, because update_sky_labels writes the new text and sprite handle into these same
  // records. They hold only while the list is not rebuilt, so no map may be loaded or removed
  // after this point.
  SkyLabel& red_a = game.map_scene.sky_labels[0];
  SkyLabel& blue_b = game.map_scene.sky_labels[1];
  SkyLabel& blue_spawn = game.map_scene.sky_labels[3];
  const auto visible = [&](const SkyLabel& l) { return graph[l.sprite].base().visibility(); };
  // Dereferences the lookup unchecked: call it only for a label whose sprite is still in the
  // graph.
  const auto size = [&](const SkyLabel& l) { return graph.try_get_as<torvu::Sprite>(l.sprite)->size.get(); };

  game.roster.local_team = game::Team::Red;
  game.bomb.bomb_carrier_team = game::Team::Red;
  const NodeHandle before = blue_b.sprite;
  // Puts the camera level with the label and 100 m in front of it; the size of 32 checked below
  // belongs to that distance.
  graph[game.camera].base_mut().local_transform_mut().set_position(blue_b.base + glm::vec3(0.0f, 29.0f, -100.0f));
  // The move changed the local transform; this pass carries it into the world transforms before
  // the labels are updated.
  graph.update_hierarchical_data_for_descendants(graph.root());
  game.update_sky_labels(scene);
  EXPECT_EQ(blue_b.last_text, "PLANT BOMB SITE B");
  EXPECT_NE(blue_b.sprite, before);
  EXPECT_FALSE(graph.try_get_node(before).has_value()) << "the old sprite is removed";
  EXPECT_EQ(graph[blue_b.sprite].base().name().as_str(), "sky_label");
  EXPECT_TRUE(visible(blue_b));
  EXPECT_NEAR(size(blue_b), 32.0f, 1e-3f);
  EXPECT_FALSE(visible(red_a)) << "the carriers' own site";
  EXPECT_EQ(blue_spawn.last_text, "ENEMY SPAWN");
  EXPECT_TRUE(visible(blue_spawn));

  // The carrier dies: the last carrier still decides, and nothing is drawn again.
  const NodeHandle drawn = blue_b.sprite;
  game.bomb.bomb_carrier_team.reset();
  game.update_sky_labels(scene);
  EXPECT_EQ(game.bomb_scene.last_bomb_carrier_team, game::Team::Red);
  EXPECT_EQ(blue_b.sprite, drawn);
  EXPECT_TRUE(visible(blue_b));

  // Planted by red: the planters see no site label at all.
  game.bomb.bomb_state.planted = true;
  game.bomb.bomb_state.planted_by_team = game::Team::Red;
  game.update_sky_labels(scene);
  EXPECT_FALSE(visible(red_a));
  EXPECT_FALSE(visible(blue_b));
  game.roster.local_team = game::Team::Blue;
  game.update_sky_labels(scene);
  EXPECT_EQ(red_a.last_text, "DEFUSE BOMB");
  EXPECT_TRUE(visible(red_a));
  EXPECT_TRUE(visible(blue_b));

  // A label whose sprite went stays without one; a missing camera gives size 6.
  graph.remove_node(blue_b.sprite);
  // The label still holds the handle of the removed node. The update must leave that handle as it
  // is and not build a new sprite for it.
  const NodeHandle gone = blue_b.sprite;
  graph.remove_node(game.camera);
  game.bomb.bomb_state.planted = false;
  game.update_sky_labels(scene);
  EXPECT_EQ(blue_b.sprite, gone);
  EXPECT_FLOAT_EQ(size(red_a), 6.0f);
}

// 'A' + 191 would not fit the letter's byte.
TEST(MapExtras, MoreSitesThanLettersRefuseTheMap) {
  std::string description = "map crowded\nbox material_concrete_floor size 400 1 400 at 0 -0.5 0\n";
  description += kProbeFallback;
  // One site more than can be lettered, in a grid of 16 columns 2 m apart: i = 191 lands at x = 15
  // * 2 = 30 and z = 11 * 2 = 22. With boxes of 1 m no two touch.
  for (int i = 0; i < 192; ++i)
    description += fmt::format("box bomb_zone_red_{} size 1 1 1 at {} 0.5 {}\n", i, i % 16 * 2, i / 16 * 2);
  MapLoad load;
  const std::string path = write_map(description);
  const u32 before = load.graph().node_count();
  auto done = load.load(path);
  ASSERT_FALSE(done);
  // The letters count up from 'A', which is 65: the 191st site gets 65 + 190 = 255, the largest
  // value of a byte, and a 192nd would need 256.
  EXPECT_EQ(done.error().message, "FATAL: map has 192 bomb sites; at most 191 can be lettered");
  EXPECT_EQ(load.graph().node_count(), before);
}

class MapExtrasFrame : public torvu::test::GlTest {};

// The red site's outline on the ground and its label high above it are drawn: each frame
// differs where the one is hidden.
TEST_F(MapExtrasFrame, YardsRedSiteShowsItsOutlineAndLabel) {
  constexpr u32 kWidth = 320, kHeight = 240;
  MapLoad load;
  ASSERT_TRUE(load.load(map_test::kYard));
  Game& game = load.game;
  torvu::Graph& graph = load.graph();
  ASSERT_FALSE(game.map_scene.bomb_zone_red_positions.empty());
  const glm::vec3 site = game.map_scene.bomb_zone_red_positions[0];
  // The letter rules out the spawn labels, and the exact comparison relies on a label's base being
  // the very position of its site.
  const SkyLabel* label = nullptr;
  for (const SkyLabel& l : game.map_scene.sky_labels)
    if (l.letter && l.base == site) label = &l;
  ASSERT_NE(label, nullptr);

  // Renders one view with the outline and the label each switched on or off. Both flags are set on
  // every call, so a frame does not depend on the ones before it.
  const auto frame = [&](glm::vec3 eye, glm::vec3 target, bool outline, bool sprite) {
    const glm::vec3 look = glm::normalize(target - eye);
    torvu::Transform& camera = graph[game.camera].base_mut().local_transform_mut();
    camera.set_position(eye);
    // Yaw comes from the horizontal part of the look direction and pitch from its height: looking
    // along +z gives 0 for both, looking down gives a positive pitch.
    camera.set_rotation(capture_face_rotation(std::atan2(look.x, look.z), -std::asin(look.y)));
    for (NodeHandle h : game.map_scene.bomb_zone_red_indicators) graph[h].base_mut().set_visibility(outline);
    graph[label->sprite].base_mut().set_visibility(sprite);
    // The update has to follow the changes to the camera and the visibility, so that the render
    // sees them.
    load.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
    std::string error;
    auto rgba = map_test::render_scenes(server, load.scenes.pool, kWidth, kHeight, error);
    EXPECT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
    return rgba;
  };
  // Counts the pixels whose red, green and blue differences add up to more than 24: 8 + 8 + 8 is
  // not counted, 9 + 8 + 8 is. Only the shared length is compared, so an empty frame from a failed
  // render yields 0 and misses the thresholds below.
  const auto changed = [](const std::vector<u8>& a, const std::vector<u8>& b) {
    usize n = 0;
    for (usize i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
      n += std::abs(int{a[i]} - int{b[i]}) + std::abs(int{a[i + 1]} - int{b[i + 1]}) +
               std::abs(int{a[i + 2]} - int{b[i + 2]}) > 24;
    return n;
  };
  // The site from above its south-east corner, and the label from 8 m in front of it.
  const glm::vec3 above = site + glm::vec3(10.0f, 9.0f, -10.0f);
  const auto ground = frame(above, site, true, true);
  EXPECT_NE(map_test::write_png(ground, kWidth, kHeight, "yard_red_site_outline"), "");
  EXPECT_GT(changed(ground, frame(above, site, false, true)), 200u) << "outline";
  const glm::vec3 sky = site + glm::vec3(0.0f, 29.0f, -8.0f);
  const auto high = frame(sky, sky + glm::vec3(0, 0, 1), true, true);
  EXPECT_NE(map_test::write_png(high, kWidth, kHeight, "yard_red_site_label"), "");
  EXPECT_GT(changed(high, frame(sky, sky + glm::vec3(0, 0, 1), true, false)), 1000u) << "label";
}

}  // namespace
}  // namespace varlen::client::map_extras_test
