#pragma once

// A game record with a scene of the client's buses and a camera, the HUD's interface and the
// real resource manager in a temporary working folder, for the frame's mix pass, with the log
// captured and the process-wide mixing values reset.
#include <gtest/gtest.h>

#include <memory>

#include "app/app_test_support.hpp"
#include "app/game_fixture.hpp"
#include "audio/audio_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/audio/bus_tree.hpp"
#include "client/audio/game/audio_bus_update.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client::mix_test {

using Level = game::log::Level;
namespace snd = torvu::sound;

struct MixGame {
  app_test::Workspace workspace;
  audio_test::FreshAudioGlobals globals;
  game::log::CaptureSink log;
  app_test::ManualInstantClock clock;
  torvu::Scene scene = torvu::Scene::make_new();
  UserInterfaceHost ui{glm::vec2(1280, 720)};
  torvu::ResourceManager resources{std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1)};
  Game game;

  explicit MixGame(bool buses = true) {
    snd::register_sound_resources(resources);
    if (buses) build_client_bus_tree(scene.graph.sound_context.native());
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scene.graph);
    game.run_services.monotonic_clock = clock.fn();
    game.my_player_id = PlayerId(1);
    scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  }
  void frame(f32 dt = 1.0f / 60.0f) {
    update_reverb_and_audio_bus(game, scene, ui.user_interface(), resources, dt);
  }
  void frames(int n, f32 dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // A copy of a bus's gain and first effect.
  std::optional<snd::AudioBus> bus(std::string_view name) const {
    auto state = scene.graph.sound_context.native().state();
    const snd::AudioBus* b = state->bus_graph.try_get_bus(state->bus_graph.find_bus(name));
    if (b == nullptr) return std::nullopt;
    snd::AudioBus copy(b->name);
    copy.gain = b->gain;
    copy.effects = b->effects;
    return copy;
  }
  f32 limiter_drive() const {
    auto state = scene.graph.sound_context.native().state();
    const snd::AudioBus* primary = state->bus_graph.try_get_bus(state->bus_graph.root);
    return std::get<snd::LimiterEffect>(primary->effects.front().value).input_gain_lin;
  }
  f32 primary_gain() const {
    auto state = scene.graph.sound_context.native().state();
    return state->bus_graph.try_get_bus(state->bus_graph.root)->gain;
  }
  const torvu::Sound* sound(NodeHandle h) const { return scene.graph.try_get_as<torvu::Sound>(h); }
};

}  // namespace varlen::client::mix_test
