#pragma once

// A scene whose sound context is mixed by a real sound engine (no device), and real buffers of
// the game's generated sounds: the Ogg files the data tool writes, decoded whole or streamed.
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

#include "scene/scene_test_support.hpp"
#include "torvu-core/log_enabled.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"
#include "varlen-tools/sounds.hpp"

namespace torvu::sound_testing {

inline Transform placed_at(glm::vec3 position) {
  Transform t;
  t.set_position(position);
  return t;
}

// A loaded buffer of the generated sound `stem`.
inline SoundBufferResource generated_buffer(std::string_view stem, bool streaming) {
  auto ogg = varlen::tools::build_sound_ogg(stem);
  EXPECT_TRUE(ogg.has_value()) << stem;
  if (!ogg) return SoundBufferResource();
  const Uuid uuid = Uuid::new_v4();
  if (streaming) {
    auto stream = sound::StreamingBuffer::create(sound::DataSource::memory(std::move(*ogg)));
    EXPECT_TRUE(stream.has_value()) << stem;
    return SoundBufferResource::new_ok(uuid, ResourceKind::External, sound::SoundBuffer(std::move(*stream)));
  }
  auto generic = sound::GenericBuffer::create(sound::DataSource::memory(std::move(*ogg)));
  EXPECT_TRUE(generic.has_value()) << stem;
  return SoundBufferResource::new_ok(uuid, ResourceKind::External, sound::SoundBuffer(std::move(*generic)));
}

class SoundSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put back as found: the tests after this one may rely on either setting.
    info_was_enabled_ = log::enabled(LogLevel::Info);
    Log::set_level_enabled(LogLevel::Info, true);
    engine.state()->add_context(graph().sound_context.native());
  }
  void TearDown() override { Log::set_level_enabled(LogLevel::Info, info_was_enabled_); }

  Graph& graph() { return scene.graph; }
  void update(f32 dt = 1.0f / 60.0f, GraphUpdateSwitches switches = {}) {
    graph().update(glm::vec2(1.0f), dt, std::move(switches));
  }
  // Mixes `frames` frames of every context of the engine.
  std::vector<sound::Frame> render(usize frames) {
    std::vector<sound::Frame> out(frames);
    engine.state()->render(out);
    return out;
  }
  Sound& node(Handle<Node> handle) { return *graph().try_get_as_mut<Sound>(handle); }
  usize source_count() { return graph().sound_context.native().state()->sources.alive_count(); }
  // A copy of the node's native source, taken under the context's lock.
  std::optional<sound::SoundSource> source_of(Handle<Node> handle) {
    auto state = graph().sound_context.native().state();
    auto found = state->sources.try_borrow(node(handle).native());
    if (!found) return std::nullopt;
    return **found;
  }

  Scene scene = Scene::make_new();
  sound::SoundEngine engine = sound::SoundEngine::without_device();
  bool info_was_enabled_ = true;
};

}  // namespace torvu::sound_testing
