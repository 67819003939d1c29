/*
 * Builds a game around one scene and runs its mix one frame at a time, with the results read back
 * from the scene's sound context. The constructor registers the sound loaders, adds the client's
 * bus tree if asked, and runs one scene update so that the camera is in the graph before the first
 * frame. Readers fetch the context's state again on each call.
 */
#include "audio/game/mix_support.hpp"

namespace varlen::client::mix_test {

MixGame::MixGame(bool buses) {
  snd::register_sound_resources(resources);
  if (buses) build_client_bus_tree(scene.graph.sound_context.native());
  game.camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scene.graph);
  game.run_services.monotonic_clock = clock.fn();
  game.connection.my_player_id = PlayerId(1);
  scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
}

MixGame::~MixGame() = default;

void MixGame::frame(f32 dt) { game.update_reverb_and_audio_bus(scene, ui, resources, dt); }

void MixGame::frames(int n, f32 dt) {
  for (int i = 0; i < n; ++i) frame(dt);
}

std::optional<snd::AudioBus> MixGame::bus(std::string_view name) const {
  auto state = scene.graph.sound_context.native().state();
  const snd::AudioBus* b = state->bus_graph.try_get_bus(state->bus_graph.find_bus(name));
  if (b == nullptr) return std::nullopt;
  // Rebuilt by hand, so the caller holds no pointer into the graph once the state is let go.
  snd::AudioBus copy(b->name);
  copy.gain = b->gain;
  copy.effects = b->effects;
  return copy;
}

f32 MixGame::limiter_drive() const {
  auto state = scene.graph.sound_context.native().state();
  const snd::AudioBus* primary = state->bus_graph.try_get_bus(state->bus_graph.root);
  return std::get<snd::LimiterEffect>(primary->effects.front().value).input_gain_lin;
}

f32 MixGame::primary_gain() const {
  auto state = scene.graph.sound_context.native().state();
  return state->bus_graph.try_get_bus(state->bus_graph.root)->gain;
}

const torvu::Sound* MixGame::sound(NodeHandle h) const { return scene.graph.try_get_as<torvu::Sound>(h); }

}  // namespace varlen::client::mix_test
