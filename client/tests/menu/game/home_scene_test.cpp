// The home scene behind the main menu, in a real scene with the generated soldier.
#include "client/app/game_menu_parts.hpp"
#include "client/menu/game/home_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <variant>

#include <glm/geometric.hpp>

#include "app/soldier_support.hpp"
#include "client/menu/menu_scene.hpp"
#include "client/ui/ui_container.hpp"
#include "game/log.hpp"
#include "map/game/map_frame_support.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace varlen::client {
namespace {

// The soldier rig with the nodes the home scene moves or hides: a camera and the two weapon
// pivots. The camera is a plain pivot, enough for checking its position and rotation; tests that
// need a lens or a picture replace it with a real camera node.
struct HomeRig : app_test::SoldierRig {
  game::log::CaptureSink log;
  HomeRig() {
    game.camera = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph());
    game.arms.viewmodel.weapon_pivot = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Gun")).build(graph());
    game.arms.offhand_viewmodel.weapon_pivot = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Offhand")).build(graph());
  }
  // Stands for one frame's upkeep. The same call builds the set, leaves it standing or tears it
  // down, depending on the game state at that moment.
  void keep() { keep_home_menu_scene(game, e.engine.scenes); }
  bool shown(NodeHandle node) { return graph()[node].base().visibility(); }
  // Counts whole-line matches at Info level from the menu scene's own log target, so a line that
  // merely contains the text does not count.
  usize lines(std::string_view text) {
    usize n = 0;
    for (const auto& line : log.messages(game::log::Level::Info, "client::menu_scene")) n += line == text;
    return n;
  }
};

TEST(HomeScene, TheMainPageWithoutAConnectionBuildsTheSetOnce) {
  HomeRig r;
  r.keep();
  // The second call finds the set standing and must change nothing, which the single log line
  // below confirms.
  r.keep();
  ASSERT_TRUE(r.game.menu.menu_scene_built);
  EXPECT_EQ(r.lines("Built 3D home-menu scene (idle soldier)"), 1u);
  // The order matters: tests reach the nodes by index, with the floor at 0 and the key, fill and
  // rim lights at 3, 4 and 5.
  const std::vector<std::string> names = {"MenuFloor",    "MenuBackdrop", "MenuSideWall",    "MenuKeyLight",
                                          "MenuFillLight", "MenuRimLight", "MenuBackdropGlow"};
  ASSERT_EQ(r.game.menu.menu_scene_nodes.size(), names.size());
  for (usize i = 0; i < names.size(); ++i)
    EXPECT_EQ(std::string(r.graph()[r.game.menu.menu_scene_nodes[i]].name()), names[i]);
  const glm::vec3 directions[] = {{-0.35f, -0.55f, -0.75f}, {0.65f, -0.2f, -0.6f}, {0.2f, -0.35f, 0.9f}};
  for (usize i = 0; i < 3; ++i) {
    const glm::quat q = r.rotation(r.game.menu.menu_scene_nodes[3 + i]);
    const glm::quat want = menu_scene::light_rotation(directions[i]);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(q, want)), 1.0f, 1e-6f);
  }
  EXPECT_EQ(r.transform(r.game.menu.menu_scene_nodes[0]).scale().get(), glm::vec3(80.0f, 0.2f, 80.0f));
  EXPECT_EQ(r.scene().rendering_options.get().ambient_lighting_color, (torvu::Color{140, 148, 180, 255}));
  EXPECT_EQ(r.transform(r.game.camera).position().get(), glm::vec3(0.0f, 1.15f, 2.7f));
  EXPECT_NEAR(r.rotation(r.game.camera).y, 0.96431834f, 1e-7f);
  EXPECT_FALSE(r.shown(r.game.arms.viewmodel.weapon_pivot));
  EXPECT_FALSE(r.shown(r.game.arms.offhand_viewmodel.weapon_pivot));
  ASSERT_TRUE(r.game.menu.menu_character);
  const auto* player = r.graph().try_get_as<torvu::AnimationPlayer>(r.game.menu.menu_character->animation_player);
  ASSERT_NE(player, nullptr);
  usize animations = 0;
  for (const torvu::NodeAnimation& a : player->animations.get().pool) {
    // Speed zero freezes the animations, which is what keeps the soldier in one held pose.
    EXPECT_EQ(a.speed, 0.0f);
    ++animations;
  }
  // Without this check an empty pool would pass the loop above unnoticed.
  EXPECT_GT(animations, 0u);
}

// The frame drawn right after the build shows the soldier in his held pose, not in the rig's
// bind pose (arms out) until the scene's next animation step.
TEST(HomeScene, TheSoldierStandsInHisPoseFromTheFirstFrame) {
  HomeRig r;
  r.keep();
  ASSERT_TRUE(r.game.menu.menu_character);
  const game::CharacterInstance& soldier = *r.game.menu.menu_character;
  const NodeHandle hands[] = {soldier.hand_bone, soldier.hand_bone_l};
  glm::vec3 built[2];
  // Read straight after the build, before any scene update, as the first drawn frame would see it.
  for (usize i = 0; i < 2; ++i) built[i] = r.world(hands[i]);
  // The scene's step poses the soldier; the step after it carries the pose into the globals.
  for (int step = 0; step < 2; ++step) r.graph().update(glm::vec2(1280.0f, 720.0f), 1.0f / 60.0f, {});
  // If the build left the bind pose in place, the two updates would carry the hands well over 0.01
  // from where they were first measured.
  for (usize i = 0; i < 2; ++i) EXPECT_LT(glm::distance(built[i], r.world(hands[i])), 0.01f) << "hand " << i;
}

TEST(HomeScene, AnotherPageTearsItDownAndComingBackBuildsItFresh) {
  HomeRig r;
  r.keep();
  // A copy, because the teardown empties the list and the old handles are needed afterwards.
  const std::vector<NodeHandle> first = r.game.menu.menu_scene_nodes;
  const NodeHandle soldier = r.game.menu.menu_character->root;
  // Someone else removed the floor: the teardown skips it.
  r.graph().remove_node(first[0]);
  r.game.game_state = GameState::SettingsMenu;
  r.keep();
  EXPECT_FALSE(r.game.menu.menu_scene_built);
  EXPECT_TRUE(r.game.menu.menu_scene_nodes.empty());
  EXPECT_FALSE(r.game.menu.menu_character);
  // This includes the floor that was already gone: the teardown must get past the dead handle and
  // still remove the remaining nodes.
  for (const NodeHandle node : first) EXPECT_FALSE(r.graph().try_get_node(node));
  EXPECT_FALSE(r.graph().try_get_node(soldier));
  EXPECT_TRUE(r.shown(r.game.arms.viewmodel.weapon_pivot));
  // Leaving the page has to undo what the build changed outside its own nodes: lighting, camera
  // placement and weapon visibility. Otherwise the home scene's look would carry over to the next
  // page.
  const torvu::SceneRenderingOptions& options = r.scene().rendering_options.get();
  EXPECT_EQ(options.ambient_lighting_color, (torvu::Color{150, 150, 155, 255}));
  EXPECT_EQ(options.environment_lighting_brightness, 1.0f);
  EXPECT_EQ(options.environment_lighting_source, torvu::EnvironmentLightingSource::AmbientColor);
  EXPECT_EQ(r.transform(r.game.camera).position().get(), glm::vec3(0.0f, 101.8f, 0.0f));
  // The glm constructor takes w first, so this is the identity: no rotation.
  EXPECT_EQ(r.rotation(r.game.camera), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(r.lines("Tore down 3D home-menu scene"), 1u);

  r.game.game_state = GameState::MainMenu;
  r.keep();
  ASSERT_EQ(r.game.menu.menu_scene_nodes.size(), 7u);
  for (const NodeHandle node : r.game.menu.menu_scene_nodes)
    EXPECT_EQ(std::ranges::find(first, node), first.end()) << "fresh handles";
  EXPECT_FALSE(r.shown(r.game.arms.viewmodel.weapon_pivot)) << "hidden again";
  // The log spans the whole test, so 2 is the first build plus this one.
  EXPECT_EQ(r.lines("Built 3D home-menu scene (idle soldier)"), 2u);
}

TEST(HomeScene, BackFromAMatchTheSetStandsWithoutTheMapAndEffectsLeftBehind) {
  HomeRig r;
  // The first call runs during play with a map and a gun on the ground; it may neither build the
  // set nor touch the map.
  r.game.game_state = GameState::Playing;
  const NodeHandle map = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Map")).build(r.graph());
  const NodeHandle marker = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Spawn")).build(r.graph());
  r.game.map_scene.map_root = map;
  r.game.map_scene.spawn_markers = {marker};
  r.game.map_scene.map_loaded = true;
  const NodeHandle gun = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Gun on the ground")).build(r.graph());
  r.game.ground.ground_guns.push_back(GroundGun{.handle = gun, .id = 7});
  r.keep();
  ASSERT_FALSE(r.game.menu.menu_scene_built);
  EXPECT_TRUE(r.graph().try_get_node(map)) << "while playing the map stays";

  r.game.game_state = GameState::MainMenu;
  r.keep();
  // Switching the state is enough: the same call that builds the set also clears the map root, the
  // spawn markers and the ground guns.
  ASSERT_TRUE(r.game.menu.menu_scene_built);
  EXPECT_FALSE(r.graph().try_get_node(map));
  EXPECT_FALSE(r.graph().try_get_node(marker));
  EXPECT_FALSE(r.graph().try_get_node(gun)) << "the round's effects go with it";
  EXPECT_TRUE(r.game.ground.ground_guns.empty());
  EXPECT_FALSE(r.game.map_scene.map_loaded);
  // Besides the nodes, the records pointing at them are reset, so nothing later follows a handle
  // to a removed node.
  EXPECT_TRUE(r.game.map_scene.map_root.is_none());
}

// Back from a match the set is seen through the lens it is framed for, not the player's field of
// view, and the frame pass leaves that lens alone while the set stands.
TEST(HomeScene, BackFromAMatchTheSetTakesBackItsLensAndKeepsIt) {
  // 75 degrees in radians, about 1.309. The player's 120 degrees are about 2.094, far enough apart
  // to tell the two lenses.
  constexpr f32 kStartLens = 75.0f * std::numbers::pi_v<f32> / 180.0f;
  HomeRig r;
  // Replaces the rig's pivot, since a pivot has no projection to read a field of view from.
  r.game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera"))
                      .with_projection(torvu::Projection::perspective(torvu::PerspectiveProjection{
                          .fov = kStartLens, .z_near = 0.025f, .z_far = 2048.0f}))
                      .build(r.graph());
  // Looks the camera up again on each call, so the value is current after every step. It returns 0
  // when the projection is not a perspective one, which fails the comparisons with the start lens.
  // The handle must name a camera node.
  const auto lens = [&] {
    const auto* camera = r.graph().try_get_as<torvu::Camera>(r.game.camera);
    const auto* perspective = std::get_if<torvu::projection_case::Perspective>(&camera->projection.get().value);
    return perspective != nullptr ? perspective->value.fov : 0.0f;
  };
  r.game.game_state = GameState::Playing;
  r.game.settings.fov = game::Degrees(120.0f);
  auto context = r.e.context(0.5f);
  for (int i = 0; i < 4; ++i) r.game.update_audio_and_vfx(context);
  // Makes sure the match really moved the lens. Without that, the equalities below would hold even
  // if nothing were restored.
  ASSERT_GT(std::abs(lens() - kStartLens), 0.1f) << "the match set the player's own lens";

  r.game.game_state = GameState::MainMenu;
  r.keep();
  ASSERT_TRUE(r.game.menu.menu_scene_built);
  EXPECT_FLOAT_EQ(lens(), kStartLens);
  // The player's setting is still 120 degrees, so this pass would change the lens again if it
  // ignored the standing set.
  r.game.update_audio_and_vfx(context);
  EXPECT_FLOAT_EQ(lens(), kStartLens);
}

TEST(HomeScene, MissingPartsStopTheProgram) {
  // Returns the message that the upkeep stops with, or "no stop" if it returns normally, so a
  // missing stop shows up as a clear mismatch. The panic handler is shared by the whole program,
  // so the previous one is put back before the text is returned.
  const auto stop = [](HomeRig& r) -> std::string {
    const auto previous = torvu::set_panic_handler(torvu::throwing_panic_handler);
    std::string text = "no stop";
    try {
      r.keep();
    } catch (const torvu::PanicError& e) {
      text = e.message;
    }
    torvu::set_panic_handler(previous);
    return text;
  };
  HomeRig no_manager;
  no_manager.game.character_manager.reset();
  EXPECT_EQ(stop(no_manager), "character_manager must exist to build the menu scene");
  HomeRig no_scene;
  // An empty scene handle stops the program in the handle lookup, hence a general message instead
  // of one about the menu.
  no_scene.game.scene = {};
  EXPECT_EQ(stop(no_scene), "The handle must be valid!");
}

}  // namespace
}  // namespace varlen::client

namespace varlen::client {
namespace {

// The fixture brings the graphics server that draws the frame and es(), which tells which kind of
// context the test runs on.
class MenuFrame : public torvu::test::GlTest {};

// The main page over the home scene at 800 × 600, drawn by the real renderer and written as PNG
// for a person to look at.
TEST_F(MenuFrame, TheMainPageOverTheHomeScene) {
  constexpr u32 kW = 800, kH = 600;
  HomeRig r;
  // A real camera this time: the renderer needs a projection to draw the scene through.
  r.game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera"))
                      .with_projection(torvu::Projection::perspective(torvu::PerspectiveProjection{
                          .fov = 75.0f * 3.14159265f / 180.0f, .z_near = 0.025f, .z_far = 2048.0f}))
                      .build(r.graph());
  r.game.updater.status = updater::UpdateStatus::UpToDate{};
  auto context = r.e.context();
  // Goes through the game's own menu update and not keep(), so the page and the scene behind it
  // come from the same call.
  r.game.update_menu_state_and_display(context);
  ASSERT_TRUE(r.game.menu.menu_scene_built);
  // Brings the scene up to date at the picture's size before it is drawn.
  r.scene().update(glm::vec2(kW, kH), 1.0f / 192.0f, {});
  UserInterfaceHost& host = ui_container::first_mut(r.e.engine.user_interfaces);
  // The interface is updated with no time passing, and its draw list is read only after that.
  host.update(glm::vec2(kW, kH), 0.0f);
  host.update(glm::vec2(kW, kH), 0.0f);
  ASSERT_NE(host.draw_list(), nullptr);
  std::string error;
  const auto rgba = map_test::render_scenes(server, r.e.engine.scenes.pool, kW, kH, error, false,
                                             host.draw_list(), map_test::ShadowMapSizes::Client);
  // 800 × 600 × 4 = 1920000 bytes; on any other size the renderer's error text is printed.
  ASSERT_EQ(rgba.size(), usize{kW} * kH * 4) << error;
  // Separate names keep the pictures of the two context kinds from overwriting each other.
  EXPECT_NE(map_test::write_png(rgba, kW, kH, es() ? "main_menu_home_scene_es" : "main_menu_home_scene"), "");
  // The floor left of the soldier is lit smoothly: shadow acne shows as stripes of sharp jumps.
  usize jumps = 0, pairs = 0;
  // Weighted brightness of one pixel. Rows follow each other with 4 bytes a pixel, so x = 20, y =
  // 520 starts at byte (520 × 800 + 20) × 4 = 1664080.
  const auto luma = [&](u32 x, u32 y) {
    const usize i = (usize{y} * kW + x) * 4;
    return 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
  };
  // 70 rows of 280 pixels make 19600 checks. The right and lower neighbours go up to x = 300 and y
  // = 590, still inside the picture.
  for (u32 y = 520; y < 590; ++y) {
    for (u32 x = 20; x < 300; ++x, ++pairs) {
      // A pixel counts once even if it differs sharply from both neighbours, so jumps never
      // exceeds pairs.
      if (std::abs(luma(x + 1, y) - luma(x, y)) > 12.0 || std::abs(luma(x, y + 1) - luma(x, y)) > 12.0) ++jumps;
    }
  }
  // Fewer than 1 % may jump: of 19600 pixels, 195 pass and 196 fail.
  EXPECT_LT(jumps * 100, pairs) << jumps << " sharp steps in " << pairs << " floor pixels";
  std::unordered_set<u32> colours;
  // Packs red, green and blue into one number and leaves alpha out, so pixels differing only in
  // alpha count as one colour. An evenly filled picture would give a single entry.
  for (usize i = 0; i < rgba.size(); i += 4) colours.insert(u32{rgba[i]} << 16 | u32{rgba[i + 1]} << 8 | rgba[i + 2]);
  EXPECT_GT(colours.size(), 30u) << "the lit set and the texts";
}

}  // namespace
}  // namespace varlen::client
