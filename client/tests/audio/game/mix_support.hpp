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
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-sound/bus.hpp"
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

  explicit MixGame(bool buses = true);
  ~MixGame();
  void frame(f32 dt = 1.0f / 60.0f);
  void frames(int n, f32 dt = 1.0f / 60.0f);
  // A copy of a bus's gain and first effect.
  std::optional<snd::AudioBus> bus(std::string_view name) const;
  f32 limiter_drive() const;
  f32 primary_gain() const;
  const torvu::Sound* sound(NodeHandle h) const;
};

}  // namespace varlen::client::mix_test
