// The per-frame pass on the yard: the whole pass with 9 remote players, 4 grenades flown by the
// client and 6 weapons on the ground (goal: the scene block at most 60 µs); the living camera's
// pose (at most 150 ns); and mirroring 20 ground guns already known (at most 5 µs).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench_headless.hpp"
#include "client/app/game_frame_order.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/viewmodel.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "client/ui/ui_host.hpp"
#include "game/scene_loader.hpp"
#include "game/tuning.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "varlen-tools/data_set.hpp"

namespace client_frame_pass_bench {

using namespace varlen;
namespace proto = game::protocol;

// The generated yard and weapon models in a temporary folder, the client's scene on it.
struct YardFrame {
  // Taken by the member initialiser, before the constructor body changes the working directory, so
  // this is the caller's folder and the destructor can return to it.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varlen-frame-bench-" + std::to_string(::getpid()));
  // Declared before `game` so that it is destroyed after it: `game` keeps handles to a scene and
  // nodes that live in this engine.
  bench_support::Headless e;
  client::Game game;

  // The order matters: the data set is written under `root` before the working directory moves
  // there, because the map is then opened by a path relative to it.
  YardFrame() {
    game::reset_tunables_to_defaults();
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Weapons};
    (void)tools::write_data_set(root / "data", parts);
    std::filesystem::current_path(root);
    e.load_registry();
    torvu::Scene scene = torvu::Scene::make_new();
    (void)game::load_map_into(scene, e.engine.resource_manager, "data/maps/yard/map_baked.glb");
    game.scene = e.engine.scenes.add(std::move(scene));
    // The local scene was moved into the engine's container, so from here on it is reached only
    // through its handle. The camera is built first because both viewmodels take it.
    torvu::Scene& s = e.engine.scenes.pool.borrow_mut(game.scene);
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(s.graph);
    game.arms.viewmodel = client::Viewmodel::create(s, game.camera);
    game.arms.offhand_viewmodel = client::Viewmodel::create_mirrored(s, game.camera);
    s.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(glm::vec2(1280, 720)));
    game.game_state = client::GameState::Playing;
    game.player = client::PlayerController::local(800);
    game.player.state.position = game::WorldPos(0.0f, 0.0f, -25.0f);
    // Equal to the current position, so blending the two at any alpha gives the same spot and the
    // player stands still.
    game.prediction.prev_player_position = glm::vec3(0.0f, 0.0f, -25.0f);
    game.prediction.render_alpha = 0.5f;
  }
  ~YardFrame() {
    // Leave the folder before deleting it. The `error_code` overload keeps a failed removal from
    // throwing out of a destructor, which would end the process.
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  torvu::Scene& scene() { return e.engine.scenes.pool.borrow_mut(game.scene); }
};

// The quaternion is given w first: 0.92 and 0.38 on y make a turn of about 45 degrees around the
// vertical axis.
proto::NetworkDroppedWeapon dropped(game::u32 id, game::WeaponType type, glm::vec3 position) {
  proto::NetworkDroppedWeapon w;
  w.id = id;
  w.weapon_type = static_cast<game::u8>(type);
  w.position = position;
  w.rotation = glm::quat(0.92f, 0.0f, 0.38f, 0.0f);
  return w;
}

// Ids 2 to 10 give nine players, five Red (even) and four Blue, in a row from x = 4 to x = 20.
void BM_FramePassOnTheYard(benchmark::State& state) {
  YardFrame y;
  client::Game& g = y.game;
  for (game::u32 id = 2; id <= 10; ++id) {
    proto::NetworkPlayer p;
    p.id = game::PlayerId(id);
    p.name = "Bot" + std::to_string(id);
    p.team = id % 2 == 0 ? game::Team::Red : game::Team::Blue;
    p.position = glm::vec3(static_cast<game::f32>(id) * 2.0f, 0.0f, -20.0f);
    p.is_alive = true;
    p.health = 100.0f;
    g.remote.remote_players.emplace(p.id, p);
  }
  // Thrown high with a long fuse, so that every frame flies them (both probes cast).
  for (int k = 0; k < 4; ++k) {
    client::Grenade grenade;
    grenade.grenade_type = game::WeaponType::HE;
    grenade.physics = client::GrenadePhysics{glm::vec3(static_cast<game::f32>(k), 30.0f, -30.0f),
                                             glm::vec3(1.0f, 0.0f, 2.0f), 1e9f};
    g.grenade.grenades.push_back(grenade);
  }
  const game::WeaponType kinds[] = {game::WeaponType::Pistol, game::WeaponType::Rifle, game::WeaponType::SMG,
                                    game::WeaponType::Knife,  game::WeaponType::Smoke, game::WeaponType::Sniper};
  for (game::u32 k = 0; k < 6; ++k)
    g.ground.latest_dropped_weapons.push_back(dropped(100 + k, kinds[k], glm::vec3(static_cast<game::f32>(k), 0.1f, -24.0f)));
  auto context = y.e.context();
  g.update_audio_and_vfx(context);  // the models load and the meshes are made once
  game::u64 frames = 0;
  for (auto _ : state) {
    // Back up where they fell from, so the falls never end (outside the timing).
    if (++frames % 256 == 0) {
      state.PauseTiming();
      for (client::Grenade& grenade : g.grenade.grenades) grenade.physics.position.y = 30.0f;
      state.ResumeTiming();
    }
    g.update_audio_and_vfx(context);
    benchmark::DoNotOptimize(g.grenade.grenades.data());
  }
}
BENCHMARK(BM_FramePassOnTheYard);

// Needs no scene, engine or data folder: the pose is worked out from the fields of `Game` set
// here.
void BM_AliveCameraPose(benchmark::State& state) {
  client::Game g;
  g.player.state.position = game::WorldPos(3.0f, 0.0f, 4.0f);
  g.player.state.yaw = 0.8f;
  g.player.state.pitch = 0.1f;
  g.player.state.crouch_progress = 0.3f;
  g.prediction.prev_player_position = glm::vec3(2.9f, 0.0f, 3.9f);
  g.controls.input.mouse_delta = glm::vec2(3.0f, -1.0f);
  game::f32 alpha = 0.0f;
  for (auto _ : state) {
    // Sweeps 0.01, 0.02 and so on, then restarts at 0 once 1 is reached, so the input differs from
    // one iteration to the next. Rounding in the sum can let one value land just above 1.
    alpha = alpha >= 1.0f ? 0.0f : alpha + 0.01f;
    const client::CameraPose pose = client::alive_camera_pose(g, alpha);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_AliveCameraPose);

void BM_SyncTwentyKnownGroundGuns(benchmark::State& state) {
  YardFrame y;
  client::Game& g = y.game;
  const game::WeaponType kinds[] = {game::WeaponType::Pistol, game::WeaponType::Rifle, game::WeaponType::Flashbang,
                                    game::WeaponType::Knife};
  // Ids run from 1 to 20 and the four kinds repeat, five of each.
  for (game::u32 k = 0; k < 20; ++k)
    g.ground.latest_dropped_weapons.push_back(
        dropped(k + 1, kinds[k % 4], glm::vec3(static_cast<game::f32>(k), 0.1f, -24.0f)));
  torvu::Scene& scene = y.scene();
  const torvu::ResourceManager& resources = y.e.engine.resource_manager;
  // The untimed first call meets all twenty weapons as new; the timed calls then find the same ids
  // again.
  g.update_ground_guns(scene, resources);
  game::u32 turn = 0;
  for (auto _ : state) {
    // Each frame one weapon moves a little and one is hit, as a snapshot would have them.
    proto::NetworkDroppedWeapon& w = g.ground.latest_dropped_weapons[turn++ % 20];
    w.position.y += 0.001f;
    ++w.impact_count;
    g.update_ground_guns(scene, resources);
    // Nothing in this loop plays the impacts, so the list is emptied each time to keep it from
    // growing with the iteration count.
    g.tick_sounds.pending_ground_gun_impacts.clear();
    benchmark::DoNotOptimize(g.ground.ground_guns.data());
  }
}
BENCHMARK(BM_SyncTwentyKnownGroundGuns);

}  // namespace client_frame_pass_bench
