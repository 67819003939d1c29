// Early reflections over real physics, queued on the scheduled-audio queue.
#include "client/audio/early_reflections.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "game/scalars.hpp"

namespace varlen::client {
namespace {

using game::f32;

using audio_test::WallScene;
using namespace std::chrono_literals;

// Builds walls in a physics scene, has schedule_for_source queue the echoes of a source at the
// origin, and compares the queued sounds with path lengths worked out by hand. A test adds its
// box, then calls finish_as, which finishes the scene and tags the collider when a material is
// given, and only then calls echo. The instant `now` is fixed, so play_at minus now is the echo's
// extra travel time alone.
struct EchoScene : WallScene {
  ScheduledAudio queue;
  SurfaceColliders materials;
  AudioInstant now = AudioInstant(100s);
  torvu::Resource<torvu::sound::SoundBuffer> buffer = audio_test::raw_buffer(std::vector<f32>(100, 0.5f));

  void finish_as(std::optional<game::SurfaceMaterial> material) {
    finish();
    if (material) materials[collider] = *material;
  }
  void echo(glm::vec3 source, glm::vec3 listener, f32 gain = 1.0f) {
    schedule_for_source(queue, graph, materials, now, buffer, source, listener, gain, "bomb-er");
  }
  double delay_ms(const ScheduledSound& s) const {
    return std::chrono::duration<double, std::milli>(s.play_at - now).count();
  }
};

TEST(EarlyReflections, AWallBehindTheSourceEchoesLaterAndQuieter) {
  EchoScene s;
  s.box({-20, -20, 2}, {20, 20, 2.5f});
  s.finish_as(game::SurfaceMaterial::Concrete);
  s.echo({0, 0, 0}, {0, 0, -10}, 0.8f);
  ASSERT_EQ(s.queue.queue.size(), 1u);
  const ScheduledSound& e = s.queue.queue[0];
  // The wall's near face is at z = 2: 2 m out and 12 m back to the listener make 14 m against 10 m
  // direct. The extra 4 m at 343 m/s take about 11.66 ms.
  EXPECT_NEAR(s.delay_ms(e), 4.0 / 343.0 * 1000.0, 0.01);
  EXPECT_NEAR(e.gain, 10.0f / 14.0f * 0.8f * std::sqrt(0.96f) * 0.5f, 1e-5f);
  EXPECT_NEAR(e.gain / 0.8f, 0.35f, 0.001f);
  EXPECT_EQ(e.position, glm::vec3(0, 0, 2));
  EXPECT_EQ(e.sound_class, SoundClass::EarlyReflection);
  EXPECT_TRUE(e.spatial);
  EXPECT_EQ(e.pitch, 1.0);
  EXPECT_EQ(e.tag, "bomb-er");
}

TEST(EarlyReflections, AFloorBelowTheSourceEchoesFromBelow) {
  EchoScene s;
  s.box({-20, -1.5f, -20}, {20, -1, 20});
  s.finish_as(game::SurfaceMaterial::Concrete);
  s.echo({0, 0, 0}, {5, 0, 0});
  ASSERT_EQ(s.queue.queue.size(), 1u);
  const ScheduledSound& e = s.queue.queue[0];
  // The path goes 1 m straight down to (0, -1, 0) and from there to the listener, sqrt(5² + 1²),
  // so about 6.10 m. Against 5 m direct that is 1.10 m more, or 3.2 ms.
  const f32 path = 1.0f + std::sqrt(26.0f);
  EXPECT_NEAR(s.delay_ms(e), 3.2, 0.05);
  EXPECT_NEAR(e.gain, 5.0f / path * std::sqrt(0.96f) * 0.5f, 1e-5f);
  EXPECT_NEAR(e.gain, 0.40f, 0.005f);
  EXPECT_EQ(e.position, glm::vec3(0, -1, 0));
}

TEST(EarlyReflections, FarLateQuietAndInLineSurfacesAreDropped) {
  struct Case {
    std::string name;
    f32 wall_z;  // a wall across +Z; none when 0
    glm::vec3 listener;
    f32 gain;
    std::optional<game::SurfaceMaterial> material;
    std::size_t echoes;
    f32 expected_gain;
  };
  // Listeners stand on the z axis, so the path is the wall's distance plus the way from wall to
  // listener. Wall 13 with the listener at -1 gives 13 + 14 = 27 m, 26 m extra, and is kept; wall
  // 20 gives 41 m, 40 m extra, and is dropped. The untagged wall expects the same 0.9 factor as
  // Wood.
  const std::vector<Case> cases = {
      {"open air", 0, {0, 0, -5}, 1.0f, std::nullopt, 0, 0},
      {"extra path 26 m",
       13,
       {0, 0, -1},
       1.0f,
       game::SurfaceMaterial::Wood,
       1,
       1.0f / 27.0f * std::sqrt(0.9f) * 0.5f},
      {"extra path 40 m", 20, {0, 0, -1}, 1.0f, game::SurfaceMaterial::Wood, 0, 0},
      {"listener on the reflected path", 2, {0, 0, 5}, 1.0f, game::SurfaceMaterial::Concrete, 0, 0},
      {"listener at the source", 2, {0, 0, 0}, 1.0f, game::SurfaceMaterial::Concrete, 0, 0},
      {"untagged", 3, {0, 0, -3}, 1.0f, std::nullopt, 1, 3.0f / 9.0f * std::sqrt(0.9f) * 0.5f},
      {"absorbing", 3, {0, 0, -3}, 0.1f, game::SurfaceMaterial::Mud, 0, 0},
  };
  for (const Case& c : cases) {
    EchoScene s;
    if (c.wall_z > 0) s.box({-40, -40, c.wall_z}, {40, 40, c.wall_z + 0.5f});
    s.finish_as(c.material);
    s.echo({0, 0, 0}, c.listener, c.gain);
    // The count is asserted, not just expected, because queue[0] is read below and must exist.
    ASSERT_EQ(s.queue.queue.size(), c.echoes) << c.name;
    if (c.echoes == 1) {
      EXPECT_NEAR(s.queue.queue[0].gain, c.expected_gain, 1e-5f) << c.name;
    }
  }
}

}  // namespace
}  // namespace varlen::client
