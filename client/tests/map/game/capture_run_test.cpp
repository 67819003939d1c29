// The light-probe capture inside the game: when a map load arms it, how it steps through the
// probes' faces over the engine's updates, and what it writes from real frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "app/game_fixture.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/map/capture_ibl.hpp"
#include "client/map/face_image.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"
#include "hud/hud_ui_probe.hpp"
#include "map/game/map_frame_support.hpp"
#include "map/game/map_load_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client::capture_run_test {
namespace {

namespace fs = std::filesystem;
using map_test::GeneratedData;
using map_test::write_map;

constexpr std::string_view kTwoProbes = R"(
box material_concrete_floor size 40 1 40 at 0 -0.5 0
box bomb_zone_red_a size 4 3 4 at 8 1.5 0
marker spawn_red_1 at -10 0 0
volume hdri_default size 40 20 40 at 0 10 0
volume hdri_hard size 6 4 6 at 5 2 5
)";

// A copy of the generated yard's folder (its probe faces with it) under another name.
std::string yard_copy(std::string_view name);

std::string two_probe_map(std::string_view name) {
  return write_map(fmt::format("map {}\n{}", name, kTwoProbes));
}

// Writes every face file of the map's two probes (small grey pictures).
void write_all_faces(const std::string& map_path) {
  const std::string dir = fs::path(map_path).parent_path().string();
  RgbImage grey{4, 4, std::vector<u8>(4 * 4 * 3, 128)};
  for (std::string_view stem : {"hdri_default", "hdri_hard"})
    for (const CaptureFace& face : kCaptureFaces) {
      fs::create_directories(fs::path(capture_face_path(dir, stem, face.name)).parent_path());
      ASSERT_TRUE(write_jpeg(capture_face_path(dir, stem, face.name), grey, kCaptureJpegQuality));
    }
}

// The data folder as working directory while the engine scans it; first, so that it is set
// before the engine exists and kept until after it is gone.
struct InDataFolder {
  fs::path previous = fs::current_path();
  InDataFolder() { fs::current_path(GeneratedData::get().root()); }
  ~InDataFolder() { fs::current_path(previous); }
};

// A client over the engine's own scenes, resources and user interface, with the map loaded as
// the map-load stage would and the process end recorded.
struct CaptureRun {
  InDataFolder folder;
  app_test::HeadlessEngine e;
  Game game;
  std::vector<int> ends;

  CaptureRun() {
    e.load_registry();
    e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph());
    game.arms.viewmodel.weapon_model = torvu::MeshBuilder(torvu::BaseBuilder().with_name("gun")).build(graph());
    game.run_services.end_process = [this](int status) { ends.push_back(status); };
  }
  ~CaptureRun() {
    game.audio.preloaded_sound_buffers.clear();
    game.audio.bomb_beep_track.reset();
  }
  torvu::Scene& scene() { return *e.engine.scenes.try_get(game.scene); }
  torvu::Graph& graph() { return scene().graph; }

  void load(const std::string& path) {
    auto model = e.engine.resource_manager.request<torvu::Model>(path);
    (void)torvu::block_on(model.wait());
    game.map_join.pending_map_load = model;
    auto done = finish_map_load_for_client(game, e.engine.scenes, e.engine.resource_manager, path);
    ASSERT_TRUE(done) << done.error().message;
  }
  void tick() {
    auto context = e.context();
    game.tick_capture_ibl(context);
  }
  // The player looks elsewhere than any face, as a player standing at the probe would.
  void turn_player() {
    game.player.state.yaw = 37.0f * std::numbers::pi_v<f32> / 180.0f;
    game.player.state.pitch = 20.0f * std::numbers::pi_v<f32> / 180.0f;
    game.prediction.last_physics_time = game.run_services.monotonic_clock();
  }
  // What the engine runs before each frame is drawn.
  void before_rendering() {
    auto context = e.context();
    ASSERT_TRUE(game.before_rendering(context));
  }
  const torvu::Transform& camera() { return graph()[game.camera].base().local_transform(); }
  f32 camera_fov() {
    return graph().try_get_as_mut<torvu::Camera>(game.camera)->projection.get().as_perspective()->fov;
  }
};

TEST(CaptureIblArming, TheFlagTheHostedMapAndTheFaceFilesDecide) {
  struct Case {
    const char* name;
    bool flag;
    bool hosting;
    bool faces;
    bool armed;
    bool warned;
  };
  const Case cases[] = {
      {"flag", true, false, false, true, false},
      {"flag with faces", true, false, true, true, false},
      {"hosting without faces", false, true, false, true, true},
      {"hosting with faces", false, true, true, false, false},
      {"neither", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRun run;
    const std::string path = two_probe_map(fmt::format("arming_{}", c.faces ? "faces" : "bare"));
    if (c.faces) write_all_faces(path);
    run.game.config.capture_ibl = c.flag;
    if (c.hosting) run.game.config.host_map = path;
    game::log::CaptureSink log;
    run.load(path);
    EXPECT_EQ(run.game.map_tools.capture_ibl_state.has_value(), c.armed);
    EXPECT_EQ(log.contains("CAPTURE_IBL: one or more probe face JPEGs are missing under "
                           "data/maps/arming_bare/hdris/ — auto-triggering capture"),
              c.warned);
    EXPECT_TRUE(run.ends.empty());
    if (!c.armed) continue;
    const CaptureIblState& state = *run.game.map_tools.capture_ibl_state;
    EXPECT_EQ(state.map_dir, fs::path(path).parent_path().string());
    // In the order of the probe markers.
    ASSERT_EQ(state.probes.size(), 2u);
    for (usize i = 0; i < 2; ++i) EXPECT_EQ(state.probes[i].first, run.game.map_scene.hdri_probes->markers[i].raw_name);
    const auto hard = std::find_if(state.probes.begin(), state.probes.end(),
                                   [](const auto& probe) { return probe.first == "hdri_hard"; });
    ASSERT_NE(hard, state.probes.end());
    EXPECT_EQ(hard->second, probe_capture_position({{2, 0, 2}, {8, 4, 8}}));
    EXPECT_EQ(state.wait_frames, kCaptureWaitUpdates);
    EXPECT_FALSE(state.started);
  }
}

// The data set comes with the yard's faces: hosting it the first time captures nothing.
TEST(CaptureIblArming, HostingTheGeneratedYardFindsEveryFace) {
  CaptureRun run;
  const std::string path = yard_copy("yard_hosted");
  run.game.config.host_map = path;
  game::log::CaptureSink log;
  run.load(path);
  EXPECT_FALSE(run.game.map_tools.capture_ibl_state);
  EXPECT_FALSE(log.contains("CAPTURE_IBL: one or more probe face JPEGs are missing"));
  ASSERT_TRUE(run.game.map_scene.hdri_probes);
  EXPECT_EQ(run.game.map_scene.hdri_probes->markers.size(), 2u);
  fs::remove_all(fs::path(path).parent_path());
}

TEST(CaptureIblArming, TheFlagOnAMapWithoutProbesEndsTheProcessWritingNothing) {
  CaptureRun run;
  run.game.config.capture_ibl = true;
  game::log::CaptureSink log;
  const std::string path = write_map("map no_probes\nbox material_concrete_floor size 10 1 10 at 0 -0.5 0\n");
  run.load(path);
  EXPECT_EQ(run.ends, std::vector<int>{0});
  EXPECT_FALSE(run.game.map_tools.capture_ibl_state);
  EXPECT_TRUE(log.contains("CAPTURE_IBL: --capture-ibl set but map has no hdri_* markers, exiting"));
  EXPECT_FALSE(fs::exists(fs::path(path).parent_path() / "hdris"));
}

// Without a graphics context nothing is read back, but the capture walks its steps all the same.
TEST(CaptureIblSteps, EachFaceTakesElevenUpdatesInFaceOrderOverBothPasses) {
  for (const bool explicit_flag : {true, false}) {
    SCOPED_TRACE(explicit_flag ? "--capture-ibl" : "automatic");
    CaptureRun run;
    run.game.config.capture_ibl = explicit_flag;
    run.game.config.host_map = two_probe_map("steps");
    run.load(two_probe_map("steps"));
    ASSERT_TRUE(run.game.map_tools.capture_ibl_state);
    const auto probes = run.game.map_tools.capture_ibl_state->probes;
    game::log::CaptureSink log;

    // Outside Playing it waits without counting.
    run.game.game_state = GameState::MainMenu;
    for (int i = 0; i < 30; ++i) run.tick();
    EXPECT_EQ(run.game.map_tools.capture_ibl_state->wait_frames, kCaptureWaitUpdates);

    // The weapon as the capture finds it: drawn in one run, put away (a dead player) in the other.
    const bool gun_shown = !explicit_flag;
    run.graph()[run.game.arms.viewmodel.weapon_model].base_mut().set_visibility(gun_shown);
    std::vector<bool> labels_shown;
    for (const SkyLabel& label : run.game.map_scene.sky_labels)
      labels_shown.push_back(run.graph()[label.sprite].base().visibility());

    run.game.game_state = GameState::Playing;
    run.scene().active_hdri_probes = {0, 1};
    run.scene().hdri_probe_blend = 0.5f;
    run.turn_player();
    usize ticks = 0;
    for (u8 pass = 0; pass < kCapturePasses; ++pass)
      for (usize probe = 0; probe < probes.size(); ++probe)
        for (const CaptureFace& face : kCaptureFaces)
          for (u32 update = 0; update <= kCaptureWaitUpdates; ++update) {
            ASSERT_TRUE(run.game.map_tools.capture_ibl_state) << "ended early at update " << ticks;
            run.tick();
            ++ticks;
            // The frame drawn next sees what the probe sees, wherever the player looks.
            if (run.game.map_tools.capture_ibl_state) run.before_rendering();
            if (pass == 0) {
              EXPECT_EQ(run.scene().active_hdri_probes[0], std::nullopt);
              EXPECT_EQ(run.scene().hdri_probe_blend, 0.0f);
            }
            EXPECT_EQ(run.camera().position().get(), probes[probe].second);
            const glm::quat want = capture_face_rotation(face.yaw, face.pitch);
            EXPECT_LT(glm::length(glm::vec4(run.camera().rotation().get().x - want.x,
                                            run.camera().rotation().get().y - want.y,
                                            run.camera().rotation().get().z - want.z,
                                            run.camera().rotation().get().w - want.w)),
                      1e-6f)
                << face.name;
            EXPECT_FLOAT_EQ(run.camera_fov(), std::numbers::pi_v<f32> / 2.0f);
            EXPECT_EQ(run.game.player.state.position, game::WorldPos(probes[probe].second));
          }
    EXPECT_EQ(ticks, 264u);  // 2 passes x 2 probes x 6 faces x 11 updates
    EXPECT_FALSE(run.game.map_tools.capture_ibl_state);
    EXPECT_TRUE(log.contains("CAPTURE_IBL: pass 0 complete (2 probes × 6 faces). Reloading cubes from disk"));

    // What the capture hid is shown as it was found: the weapon and the sky labels, the
    // outlines of the sites and spawns.
    EXPECT_EQ(run.graph()[run.game.arms.viewmodel.weapon_model].base().visibility(), gun_shown);
    for (usize i = 0; i < labels_shown.size(); ++i)
      EXPECT_EQ(run.graph()[run.game.map_scene.sky_labels[i].sprite].base().visibility(), labels_shown[i]) << i;
    ASSERT_FALSE(run.game.map_scene.bomb_zone_red_indicators.empty());
    for (NodeHandle h : run.game.map_scene.bomb_zone_red_indicators) EXPECT_TRUE(run.graph()[h].base().visibility());
    for (NodeHandle h : run.game.map_scene.spawn_markers) EXPECT_TRUE(run.graph()[h].base().visibility());

    if (explicit_flag) {
      EXPECT_EQ(run.ends, std::vector<int>{0});
      EXPECT_TRUE(log.contains("CAPTURE_IBL: explicit flag, done, exiting"));
    } else {
      EXPECT_TRUE(run.ends.empty());
      EXPECT_TRUE(log.contains("CAPTURE_IBL: auto-trigger complete, dropping into gameplay"));
    }
    run.tick();  // nothing left to do
    EXPECT_EQ(run.ends.size(), explicit_flag ? 1u : 0u);
  }
}

// While an automatic capture runs no HUD widget is drawn; afterwards the HUD shows what it
// showed before, the lines the refresh never shows or hides (health, money, scores, ammunition,
// the crosshair's picture) among them. A HUD rebuilt meanwhile (the window changed size) is
// built anew once more.
TEST(CaptureIblSteps, AnAutomaticCaptureLeavesTheHudAsItFoundIt) {
  for (const bool rebuilt_midway : {false, true}) {
    SCOPED_TRACE(rebuilt_midway ? "HUD rebuilt during the capture" : "HUD kept");
    CaptureRun run;
    const std::string path = two_probe_map("hud_kept");
    run.game.config.host_map = path;
    run.load(path);
    ASSERT_TRUE(run.game.map_tools.capture_ibl_state);
    Game& g = run.game;
    g.game_state = GameState::Playing;
    g.player = PlayerController::local(800);
    g.connection.my_player_id = PlayerId(1);
    torvu::UserInterface& ui = ui_container::first_mut(run.e.engine.user_interfaces).user_interface();
    const auto build_hud = [&] {
      auto context = run.e.context();
      g.create_hud(context);
      g.hud.hud_created = true;
      // A weapon drawn rebuilds the crosshair, which lists its picture among the HUD's widgets.
      g.crosshair_view.crosshair_pending_rebuild = true;
      g.refresh_crosshair(context);
    };
    // One engine update as the client runs it: the HUD refresh, then the capture, then the UI.
    const auto update = [&] {
      auto context = run.e.context();
      g.update_hud_content(context);
      g.tick_capture_ibl(context);
      hud_test::settle(ui);
    };
    build_hud();
    {
      auto context = run.e.context();
      g.update_hud_content(context);
      hud_test::settle(ui);
    }
    const auto shown = [&] {
      std::vector<WidgetHandle> out;
      for (const WidgetHandle w : g.hud.hud_handles)
        if (hud_test::look(ui, w).visible) out.push_back(w);
      return out;
    };
    const std::vector<WidgetHandle> before = shown();
    const std::pair<const char*, WidgetHandle> always[] = {
        {"health", g.hud.health_text},
        {"money", g.hud.money_text},
        {"red score", g.hud.score_red_text},
        {"blue score", g.hud.score_blue_text},
        {"ammunition", g.hud.ammo_text},
        {"weapon", g.hud.weapon_text},
        {"area callout", g.hud.area_callout_text},
        {"crosshair picture", g.crosshair_view.crosshair.image},
        {"crosshair", g.crosshair_view.crosshair.root}};
    for (const auto& [name, w] : always) ASSERT_NE(std::ranges::find(before, w), before.end()) << name;

    usize updates = 0;
    while (g.map_tools.capture_ibl_state) {
      ASSERT_LT(updates++, 400u);
      if (rebuilt_midway && updates == 50) {
        for (const WidgetHandle w : g.hud.hud_handles) remove_widget(ui, w);
        g.hud.hud_handles.clear();
        forget_hud_widgets(g);
        build_hud();
      }
      update();
      if (g.map_tools.capture_ibl_state) {
        EXPECT_TRUE(shown().empty()) << "a HUD widget in a face at update " << updates;
      }
    }
    EXPECT_EQ(g.hud.hud_pending_rebuild, rebuilt_midway);
    if (rebuilt_midway) continue;
    update();
    for (const auto& [name, w] : always) EXPECT_TRUE(hud_test::look(ui, w).visible) << name << " after the capture";
    EXPECT_EQ(shown(), before);
  }
}

TEST(CaptureIblSteps, LeavingPlayingAfterTheFirstFaceStopsTheProgram) {
  CaptureRun run;
  run.game.config.capture_ibl = true;
  run.load(two_probe_map("leaving"));
  run.game.game_state = GameState::Playing;
  for (u32 i = 0; i < kCaptureWaitUpdates; ++i) run.tick();
  // Leaving before the first read keeps the capture waiting.
  run.game.game_state = GameState::MainMenu;
  run.tick();
  ASSERT_TRUE(run.game.map_tools.capture_ibl_state);
  EXPECT_FALSE(run.game.map_tools.capture_ibl_state->started);
  run.game.game_state = GameState::Playing;
  run.tick();
  ASSERT_TRUE(run.game.map_tools.capture_ibl_state->started);
  run.game.game_state = GameState::MainMenu;
  EXPECT_PANIC(run.tick(),
               "FATAL: --capture-ibl left the Playing state mid-capture (now MainMenu). Remaining cube faces would "
               "capture whatever replaced the scene and overwrite the good ones — refusing to continue.");
}

// A copy of yard, so that the faces written here do not reach the other tests' yard.
std::string yard_copy(std::string_view name) {
  const fs::path from = fs::path(map_test::kYard).parent_path();
  const fs::path to = from.parent_path() / name;
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  return (to / fs::path(map_test::kYard).filename()).string();
}

f64 mean_difference(const RgbImage& a, const RgbImage& b) {
  f64 sum = 0.0;
  for (usize i = 0; i < a.pixels.size(); ++i) sum += std::abs(int{a.pixels[i]} - int{b.pixels[i]});
  return sum / static_cast<f64>(a.pixels.size());
}

// RGBA rows from the top to RGB.
RgbImage rgb_of(const std::vector<u8>& rgba, u32 width, u32 height) {
  RgbImage image{width, height, std::vector<u8>(usize{width} * height * 3)};
  for (usize i = 0; i < usize{width} * height; ++i)
    std::copy_n(rgba.data() + i * 4, 3, image.pixels.data() + i * 3);
  return image;
}

std::vector<u8> rgba_of(const RgbImage& image) {
  std::vector<u8> rgba(usize{image.width} * image.height * 4, 255);
  for (usize i = 0; i < usize{image.width} * image.height; ++i)
    std::copy_n(image.pixels.data() + i * 3, 3, rgba.data() + i * 4);
  return rgba;
}

u8 mean_value(const RgbImage& image) {
  f64 sum = 0.0;
  for (u8 v : image.pixels) sum += v;
  return static_cast<u8>(sum / static_cast<f64>(image.pixels.size()));
}

class CaptureIblFrames : public torvu::test::GlTest {};

// The whole capture over real frames, the player looking elsewhere: twelve face files a pass,
// and each face shows what the camera sees along its axis from the probe.
TEST_F(CaptureIblFrames, YardsFacesAreTheFramesAlongEachAxis) {
  constexpr u32 kWidth = 512, kHeight = 256;  // the centred square is a face as it is
  CaptureRun run;
  auto renderer = std::make_unique<torvu::ClearRenderer>(std::make_shared<app_test::FakeFrameServer>(),
                                                         glm::uvec2(kWidth, kHeight), std::chrono::steady_clock::now());
  ASSERT_TRUE(renderer->create_scene_renderer(server));
  auto screen = map_test::prepare_renderer(server, *renderer->scene_renderer, kWidth, kHeight);
  ASSERT_TRUE(screen) << screen.error();
  torvu::WindowAttributes attributes;
  attributes.inner_size = glm::uvec2(kWidth, kHeight);
  run.e.engine.graphics_context.set(torvu::InitializedGraphicsContext{
      std::make_unique<app_test::FakeWindow>(attributes), std::move(renderer), torvu::GraphicsContextParams{}});
  torvu::Renderer& scene_renderer = *run.e.engine.graphics_context.as_initialized()->renderer->scene_renderer;

  const std::string path = yard_copy("yard_capture");
  const fs::path hdris = fs::path(path).parent_path() / "hdris";
  run.game.config.capture_ibl = true;
  run.game.config.capture_ibl_equirect = true;
  run.load(path);
  ASSERT_TRUE(run.game.map_tools.capture_ibl_state);
  run.game.game_state = GameState::Playing;
  run.turn_player();
  const auto draw = [&] {
    run.before_rendering();
    run.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
    auto drawn = scene_renderer.render_frame(run.e.engine.scenes.pool, 0.0f, false);
    ASSERT_TRUE(drawn) << drawn.error().to_string();
  };
  // The frame the read-back finds is the one drawn after the update that set the pose; the
  // others change nothing that is read, so only those are drawn.
  while (run.game.map_tools.capture_ibl_state && run.game.map_tools.capture_ibl_state->pass == 0) {
    run.tick();
    if (run.game.map_tools.capture_ibl_state && run.game.map_tools.capture_ibl_state->wait_frames == 0) draw();
  }
  ASSERT_TRUE(run.game.map_tools.capture_ibl_state);
  usize files = 0;
  for (const auto& entry : fs::directory_iterator(hdris)) files += entry.path().extension() == ".jpg";
  EXPECT_EQ(files, 12u);

  // Pass 0 drew without probes: draw each axis once more from the first probe, apart, and
  // compare it with the face written for it.
  const glm::vec3 at = run.game.map_tools.capture_ibl_state->probes[0].second;
  const auto saved_probes = run.scene().active_hdri_probes;
  run.scene().active_hdri_probes = {std::nullopt, std::nullopt};
  for (const CaptureFace& axis : kCaptureFaces) {
    SCOPED_TRACE(axis.name);
    auto face = read_rgb_image(capture_face_path(hdris.parent_path().string(), "hdri_default", axis.name));
    ASSERT_TRUE(face);
    ASSERT_EQ(face->width, kCaptureFaceSize);
    torvu::Transform& camera = run.graph()[run.game.camera].base_mut().local_transform_mut();
    camera.set_position(at);
    camera.set_rotation(capture_face_rotation(axis.yaw, axis.pitch));
    run.scene().update(glm::vec2(kCaptureFaceSize), 1.0f / 192.0f, {});
    std::string error;
    const auto along =
        map_test::render_scenes(server, run.e.engine.scenes.pool, kCaptureFaceSize, kCaptureFaceSize, error);
    ASSERT_FALSE(along.empty()) << error;
    map_test::write_png(along, kCaptureFaceSize, kCaptureFaceSize, fmt::format("capture_yard_along_{}", axis.name));
    map_test::write_png(rgba_of(*face), face->width, face->height, fmt::format("capture_yard_default_{}", axis.name));
    EXPECT_LE(mean_difference(*face, rgb_of(along, kCaptureFaceSize, kCaptureFaceSize)), 3.0);
    if (axis.name == std::string_view("posz")) {
      // The face shows the yard, not a cleared frame: far from its own mean colour in places.
      EXPECT_GT(mean_difference(*face, RgbImage{face->width, face->height,
                                                std::vector<u8>(face->pixels.size(), mean_value(*face))}),
                10.0);
    }
  }
  run.scene().active_hdri_probes = saved_probes;

  while (run.game.map_tools.capture_ibl_state) {
    run.tick();
    if (run.game.map_tools.capture_ibl_state && run.game.map_tools.capture_ibl_state->wait_frames == 0) draw();
  }
  EXPECT_EQ(run.ends, std::vector<int>{0});
  files = 0;
  for (const auto& entry : fs::directory_iterator(hdris)) files += entry.path().extension() == ".jpg";
  EXPECT_EQ(files, 14u);  // the same twelve faces, and two previews
  auto preview = read_rgb_image(equirect_path(hdris.parent_path().string(), "hdri_default"));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->width, kEquirectWidth);
  fs::remove_all(hdris.parent_path());
}

// The faces the data tool writes for the yard are the frames the renderer draws along each
// axis from the probe, as a capture without probes would write them.
TEST_F(CaptureIblFrames, TheGeneratedYardFacesAreTheFramesAlongEachAxis) {
  CaptureRun run;
  const std::string path = yard_copy("yard_generated_faces");
  const std::string map_dir = fs::path(path).parent_path().string();
  run.load(path);
  ASSERT_TRUE(run.game.map_scene.hdri_probes);
  const hdri_probes::Marker& marker = run.game.map_scene.hdri_probes->markers.front();
  const glm::vec3 at = probe_capture_position(marker.aabb);
  run.scene().active_hdri_probes = {std::nullopt, std::nullopt};
  auto* camera = run.graph().try_get_as_mut<torvu::Camera>(run.game.camera);
  ASSERT_NE(camera, nullptr);
  torvu::PerspectiveProjection wide = *camera->projection.get().as_perspective();
  wide.fov = std::numbers::pi_v<f32> / 2.0f;
  camera->projection.replace_and_mark(torvu::Projection::perspective(wide));
  for (const CaptureFace& axis : kCaptureFaces) {
    SCOPED_TRACE(axis.name);
    auto face = read_rgb_image(capture_face_path(map_dir, marker.raw_name, axis.name));
    ASSERT_TRUE(face);
    ASSERT_EQ(face->width, kCaptureFaceSize);
    torvu::Transform& transform = run.graph()[run.game.camera].base_mut().local_transform_mut();
    transform.set_position(at);
    transform.set_rotation(capture_face_rotation(axis.yaw, axis.pitch));
    run.scene().update(glm::vec2(kCaptureFaceSize), 1.0f / 192.0f, {});
    std::string error;
    const auto along =
        map_test::render_scenes(server, run.e.engine.scenes.pool, kCaptureFaceSize, kCaptureFaceSize, error);
    ASSERT_FALSE(along.empty()) << error;
    map_test::write_png(along, kCaptureFaceSize, kCaptureFaceSize, fmt::format("generated_yard_along_{}", axis.name));
    EXPECT_LE(mean_difference(*face, rgb_of(along, kCaptureFaceSize, kCaptureFaceSize)), 8.0);
  }
  fs::remove_all(map_dir);
}

}  // namespace
}  // namespace varlen::client::capture_run_test
