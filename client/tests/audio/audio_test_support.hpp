#pragma once

// Shared by the audio tests: engines with a known signal, scenes with sound nodes and walls on
// one merged map collider, the log at debug level, and the process-wide mixing values reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "client/audio/sound_class.hpp"
#include "game/log.hpp"
#include "game/tuning.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"

namespace varlen::client::audio_test {

using game::f32;
using game::usize;

// Ends a child process of a death-test style check: the reason on standard error, status 1.
[[noreturn]] inline void child_fails(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// A mono buffer at 44 100 Hz of `samples`.
inline torvu::Resource<torvu::sound::SoundBuffer> raw_buffer(std::vector<f32> samples) {
  auto buffer =
      torvu::sound::new_generic_sound_buffer(torvu::sound::DataSource::raw(44100, 1, std::move(samples)));
  EXPECT_TRUE(buffer.has_value());
  return *buffer;
}

// A second of a 441 Hz tone at half scale.
inline std::vector<f32> tone() {
  std::vector<f32> s(44100);
  for (usize i = 0; i < s.size(); ++i)
    s[i] = 0.5f * std::sin(2.0f * 3.14159265f * 441.0f * static_cast<f32>(i) / 44100.0f);
  return s;
}

// An engine whose one context loops the tone, two-dimensional, on the primary bus.
inline torvu::sound::SoundEngine engine_with_tone() {
  torvu::sound::SoundEngine engine = torvu::sound::SoundEngine::without_device();
  torvu::sound::SoundContext context;
  auto source = torvu::sound::SoundSourceBuilder()
                    .with_buffer(raw_buffer(tone()))
                    .with_looping(true)
                    .with_spatial_blend(0.0f)
                    .with_status(torvu::sound::Status::Playing)
                    .build();
  EXPECT_TRUE(source.has_value());
  context.state()->add_source(std::move(*source));
  engine.state()->add_context(std::move(context));
  return engine;
}

// The process-wide mixing values and tunables at their start for the scope.
struct FreshAudioGlobals {
  FreshAudioGlobals() {
    reset_audio_mix_globals();
    game::reset_tunables_to_defaults();
  }
  ~FreshAudioGlobals() {
    reset_audio_mix_globals();
    game::reset_tunables_to_defaults();
  }
};

struct DebugLog {
  game::log::CaptureSink log;
  DebugLog() { game::log::set_filter(*game::log::Filter::parse("debug")); }
  ~DebugLog() { game::log::set_filter(game::log::Filter()); }
};

// A scene whose walls are boxes of one map mesh, merged into one static trimesh collider as the
// map loader builds "MapCollision_concrete".
struct WallScene {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Graph& graph = scene.graph;
  std::vector<torvu::Surface> boxes;
  torvu::Handle<torvu::Node> collider;

  void box(glm::vec3 low, glm::vec3 high) {
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), (low + high) * 0.5f), high - low);
    boxes.push_back(torvu::SurfaceBuilder(torvu::SurfaceResource::new_embedded(torvu::make_cube(m))).build());
  }
  // Builds the collider from the boxes and lets the physics world take it in.
  void finish() {
    const auto mesh = torvu::MeshBuilder(torvu::BaseBuilder().with_name("material_concrete_walls"))
                          .with_surfaces(std::move(boxes))
                          .build(graph);
    const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("MapCollision_concrete"))
                          .with_body_type(torvu::RigidBodyType::Static)
                          .build(graph);
    collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                   .with_shape(torvu::ColliderShape::trimesh({torvu::GeometrySource{mesh}}))
                   .build(graph);
    (void)graph.link_nodes(collider, body);
    update();
  }
  void update() { graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {}); }
  void set_listener(glm::vec3 at) { graph.sound_context.native().state()->listener.position = at; }
};

}  // namespace varlen::client::audio_test
