#include "client/app/game_plugin_init.hpp"

#include <numbers>

#include <glm/ext/quaternion_float.hpp>

#include "client/app/game_struct.hpp"
#include "client/audio/bus_tree.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/fx/effect_mesh.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/camera.hpp"
#include "client/voice/voice_capture.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/sound/scene_sound.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/hrir.hpp"

namespace varlen::client {

namespace game_plugin_init_cpp {

constexpr std::string_view kTarget = "client::game_plugin_init";
constexpr f32 kDegreesPerRadian = 57.29578f;
constexpr u32 kSkyFaceEdge = 64;

torvu::Scene make_client_scene() {
  torvu::Scene scene = torvu::Scene::make_new();
  // The engine's scenes start without a sky; a map without a dome of its own shows this one. The
  // smooth gradient looks the same at 64 texels a face as at the built-in 512, and the first
  // frame filters its light in a fraction of the time (0.7 s more on a software GL at 512).
  scene.set_sky_box(torvu::make_gradient_skybox(kSkyFaceEdge));
  torvu::IntegrationParameters& parameters = scene.graph.physics.integration_parameters.get_mut();
  parameters.num_solver_iterations = 16;
  parameters.num_internal_stabilization_iterations = 8;
  parameters.normalized_max_corrective_velocity = 3.0f;
  return scene;
}

// The local player at its side's first spawn of a loaded map; where the camera starts.
glm::vec3 place_at_start_spawn(Game& game) {
  if (!game.map_scene.map_loaded) return kNoMapCameraStart;
  const auto spawn = choose_start_spawn(game.roster.local_team, game.match.sides_swapped,
                                        game.map_scene.spawns_red, game.map_scene.spawns_blue);
  if (!spawn)
    torvu::panic(
        "FATAL: map loaded but contains zero spawn markers. Ensure the GLB has at least one 'spawn_red_*' "
        "or "
        "'spawn_blue_*' mesh.");
  const auto [position, yaw] = *spawn;
  game.player.state.position = game::WorldPos(position);
  game.player.state.yaw = yaw;
  VLOG_INFO(kTarget, "Set initial player position and yaw to [{:.1f}, {:.1f}, {:.1f}] yaw={:.0f} deg",
            position.x, position.y, position.z, yaw * kDegreesPerRadian);
  return position + glm::vec3(0.0f, kEyeHeight, 0.0f);
}

// The camera and the two hands' weapon models under it, holding the current weapon.
void build_first_person_view(Game& game, torvu::Scene& scene, glm::vec3 camera_start,
                             const torvu::ResourceManager& resources) {
  game.camera = build_player_camera(scene.graph, camera_start);
  game.arms.viewmodel = Viewmodel::create(scene, game.camera);
  game.arms.offhand_viewmodel = Viewmodel::create_mirrored(scene, game.camera);
  game.arms.viewmodel.switch_weapon(scene, game.player.weapons.current_weapon().type(), resources);
  game.arms.last_weapon_slot = game.player.weapons.current_slot;
}

// The scene's sound context renders through the HRTF set and the client's bus tree.
void start_spatial_sound(torvu::Scene& scene) {
  auto sphere = torvu::sound::HrirSphere::from_file(kHrirPath, torvu::sound::kHrirTargetRate);
  if (!sphere)
    torvu::panic(fmt::format("failed to load HRIR data from {}: {}", kHrirPath, sphere.error().debug()));
  VLOG_INFO(kTarget, "Loaded HRTF dataset: {}", kHrirPath);
  auto state = scene.graph.sound_context.native().state();
  torvu::sound::HrtfRenderer hrtf;
  hrtf.hrir_resource = torvu::Resource<torvu::sound::HrirSphereResourceData>::new_ok(
      torvu::Uuid::new_v4(), torvu::ResourceKind::Embedded, torvu::sound::HrirSphereResourceData(std::move(*sphere)));
  state->set_renderer(torvu::sound::Renderer{std::move(hrtf)});
  build_client_bus_tree(state->bus_graph);
  VLOG_INFO(kTarget, "HRTF audio enabled with dynamic reverb, per-source occlusion, tinnitus duck");
}

// The first connection; a refused one leaves the client offline.
void connect_at_start(Game& game, torvu::PluginContext& context) {
  VLOG_INFO(kTarget, "Attempting connection to '{}' as '{}'", game::log::escape(game.config.server_addr),
            game::log::escape(game.config.player_name));
  if (auto opened = game.open_connection(&context.scenes.pool.borrow_mut(game.scene).graph))
    VLOG_INFO(kTarget, "Connected to server {}", game::log::escape(game.config.server_addr));
  else {
    VLOG_ERROR(kTarget, "Failed to connect to server: {}. Running in offline mode.", opened.error());
    game.network.reset();
  }
}

// The game's audio output over the scenes' sound engine, on the device the settings name.
void start_audio_output(Game& game, torvu::PluginContext& context) {
  torvu::sound::SoundEngine* engine = torvu::scene_sound_engine(context.scenes);
  if (engine == nullptr) return;
  game.sound_engine = std::make_shared<torvu::sound::SoundEngine>(*engine);
  auto output =
      GameAudioOutput::start(std::make_shared<torvu::sound::SoundEngine>(*engine), game.settings.audio_output_device);
  if (output) {
    VLOG_INFO(kTarget, "game-audio output started on '{}'", game::log::escape(output->device_name()));
    game.audio.audio_output.emplace(std::move(*output));
  } else {
    VLOG_WARN(kTarget, "game-audio output failed: {}", output.error().to_string());
  }
}

}  // namespace game_plugin_init_cpp

std::optional<SpawnPoint> choose_start_spawn(game::Team team, bool sides_swapped,
                                             std::span<const SpawnPoint> red,
                                             std::span<const SpawnPoint> blue) {
  using namespace game_plugin_init_cpp;
  std::span<const SpawnPoint> side = red;
  if (team != game::Team::Spectator && (team == game::Team::Blue) != sides_swapped) side = blue;
  if (side.empty()) side = !red.empty() ? red : blue;
  if (side.empty()) return std::nullopt;
  return side.front();
}

torvu::GameResult Game::init(const std::optional<std::string>&, torvu::PluginContext& context) {
  using namespace game_plugin_init_cpp;
  torvu::ResourceManager resources = context.resource_manager;
  torvu::Scene scene = make_client_scene();
  auto characters = game::CharacterManager::new_with_cosmetics(resources);
  if (!characters) torvu::panic(characters.error());
  character_manager.emplace(std::move(*characters));
  load_emission_texture(effects);
  const glm::vec3 camera_start = place_at_start_spawn(*this);
  build_first_person_view(*this, scene, camera_start, resources);
  // The container registers the scene's sound context with the sound engine.
  this->scene = context.scenes.add(std::move(scene));
  start_spatial_sound(*context.scenes.try_get(this->scene));
  if (game_state == GameState::Handshaking) connect_at_start(*this, context);
  VLOG_INFO(kTarget, "Game initialized");
  log_sound_devices();
  start_audio_output(*this, context);
  return {};
}

}  // namespace varlen::client
