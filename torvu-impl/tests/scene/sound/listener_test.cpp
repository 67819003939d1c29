/*
 * Tests the scene's listener node and sound context, partly by reading the native state after a
 * graph update and partly by mixing audio and comparing the two channels. The node tests build
 * nodes into the graph, call update so that their state reaches the native context, then read that
 * state or render from it. That order matters, because render mixes what the last update left
 * there. The tests of the context itself add native sources directly or pass the context through a
 * visitor, with no sound node involved.
 */
#include "torvu-impl/scene/sound/listener.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "scene/sound/sound_fixture.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/sound/context.hpp"

namespace torvu::listener_test {
namespace {

using namespace scene_testing;
using namespace sound_testing;
using sound::Status;

// glm stores columns first, so m[c][r] is column c, row r; a row takes component r of each of the
// three columns.
glm::vec3 row(const glm::mat3& m, int r) { return glm::vec3(m[0][r], m[1][r], m[2][r]); }

// A positive angle turns +Z toward +X: at 90 degrees (0, 0, 1) becomes (1, 0, 0) and (1, 0, 0)
// becomes (0, 0, -1).
Transform turned_about_y(f32 degrees) {
  Transform t;
  t.set_rotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
  return t;
}

class ListenerTest : public SoundSceneTest {
 protected:
  // Returns a copy, so the state is held for this expression alone and a later update can take it
  // again.
  sound::Listener native_listener() { return graph().sound_context.native().state()->listener; }
  Handle<Node> add_listener(Transform t = Transform()) {
    return ListenerBuilder(BaseBuilder().with_name("Ear").with_local_transform(std::move(t))).build(graph());
  }
  // The mean left and right levels of a mix of one looping two-dimensional-free source at `at`.
  std::pair<f32, f32> levels_of_source_at(glm::vec3 at) {
    SoundBuilder(BaseBuilder().with_local_transform(placed_at(at)))
        .with_buffer(generated_buffer("c4_beep1", false))
        .with_looping(true)
        .with_radius(1.0f)
        .with_status(Status::Playing)
        .build(graph());
    update();
    f32 left = 0.0f, right = 0.0f;
    // Sums 8 * 1024 = 8192 frames. Absolute values keep the two halves of a wave from cancelling,
    // and the scale is irrelevant because callers compare the sums with each other or with zero.
    for (int i = 0; i < 8; ++i) {
      for (const sound::Frame& f : render(1024)) {
        left += std::fabs(f.left);
        right += std::fabs(f.right);
      }
    }
    return {left, right};
  }
};

TEST_F(ListenerTest, TheBasisRowsAreSideUpAndLook) {
  struct Case {
    f32 degrees;
    glm::vec3 side, up, look;
  };
  const Case cases[] = {
      {0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {90.0f, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Handle<Node> ear = add_listener(turned_about_y(c.degrees));
    graph().node_mut(ear).base_mut().local_transform_mut().set_position({1.0f, 2.0f, 3.0f});
    update();
    const sound::Listener l = native_listener();
    for (int r = 0; r < 3; ++r) {
      const glm::vec3 expected = r == 0 ? c.side : (r == 1 ? c.up : c.look);
      const glm::vec3 got = row(l.basis, r);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6f) << c.degrees << " row " << r;
    }
    EXPECT_EQ(l.position, glm::vec3(1.0f, 2.0f, 3.0f));
    // Removed before the next case, so that a single listener writes the native one in each
    // update.
    graph().remove_node(ear);
  }
  // Not normalised: a scaled node gives longer axes.
  Transform scaled;
  // With a scale of 2 the up row has length 2, while the side row has length 4, as the cross
  // product of two perpendicular axes of length 2 would.
  scaled.set_scale(glm::vec3(2.0f));
  add_listener(scaled);
  update();
  EXPECT_FLOAT_EQ(glm::length(row(native_listener().basis, 1)), 2.0f);
  EXPECT_FLOAT_EQ(glm::length(row(native_listener().basis, 0)), 4.0f);
}

TEST_F(ListenerTest, ADisabledListenerLeavesTheEarWhereItWas) {
  const Handle<Node> ear = add_listener(placed_at({4.0f, 0.0f, 0.0f}));
  update();
  // Disabled and moved before the same update: had the node still been synchronised, the native
  // position would become 9 instead of staying at 4.
  graph().node_mut(ear).base_mut().set_enabled(false);
  graph().node_mut(ear).base_mut().local_transform_mut().set_position({9.0f, 0.0f, 0.0f});
  update();
  EXPECT_EQ(native_listener().position, glm::vec3(4.0f, 0.0f, 0.0f));
}

TEST_F(ListenerTest, BoxesAreAPointAndTheUnitCube) {
  const Node ear = ListenerBuilder(BaseBuilder()).build_node();
  EXPECT_EQ(ear->local_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(0.0f), glm::vec3(0.0f)}));
  EXPECT_EQ(ear->world_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(-0.5f), glm::vec3(0.5f)}));
  EXPECT_EQ(ear->id().to_string(), "2c7dabc1-5666-4256-b020-01532701e4c6");
  EXPECT_EQ(Listener::constructor().group, "Sound");
}

// What the mixer makes of the basis: heard through the sound engine.
TEST_F(ListenerTest, ASourceOnTheRightIsLouderOnTheRight) {
  add_listener();
  const auto [left, right] = levels_of_source_at({3.0f, 0.0f, 0.0f});
  EXPECT_GT(right, 0.0f);
  EXPECT_GT(right, 4.0f * left);
}

TEST_F(ListenerTest, TurnedTowardTheSourceItIsHeardInTheMiddle) {
  // At 90 degrees the look row is (1, 0, 0), so the source at x = 3 is straight ahead and both
  // channels get the same level.
  add_listener(turned_about_y(90.0f));
  const auto [left, right] = levels_of_source_at({3.0f, 0.0f, 0.0f});
  EXPECT_GT(left, 0.0f);
  EXPECT_NEAR(left / right, 1.0f, 1e-3f);
}

TEST_F(ListenerTest, TurnedRightASourceAheadOfTheSceneIsOnTheLeft) {
  // The side row is now (0, 0, -1); its dot product with (0, 0, 3) is -3, which puts the source on
  // the left.
  add_listener(turned_about_y(90.0f));
  const auto [left, right] = levels_of_source_at({0.0f, 0.0f, 3.0f});
  EXPECT_GT(left, 4.0f * right);
}

// A camera with its ear, 64 shots around it and one ambient loop, mixed for two seconds.
TEST_F(ListenerTest, ShotsEndAndOnlyTheAmbientLoopRemains) {
  const Handle<Node> camera = CameraBuilder(BaseBuilder().with_name("Camera")).build(graph());
  const Handle<Node> ear = add_listener();
  ASSERT_TRUE(graph().link_nodes(ear, camera));
  const SoundBufferResource shot = generated_buffer("c4_click", false);
  for (int i = 0; i < 64; ++i) {
    const f32 a = 0.1f * static_cast<f32>(i);
    SoundBuilder(BaseBuilder().with_local_transform(
                     placed_at({4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a)})))
        .with_buffer(shot)
        .with_play_once(true)
        .with_audio_bus("Primary")
        .with_status(Status::Playing)
        .build(graph());
  }
  SoundBuilder(BaseBuilder().with_name("ambient_wind"))
      .with_buffer(generated_buffer("c4_beep1", false))
      .with_looping(true)
      .with_spatial_blend(0.0f)
      .with_reverb_send(0.0f)
      .with_status(Status::Playing)
      .build(graph());
  f32 energy = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    // 735 frames are 1/60 second at 44100 per second, so scene time and mixed time advance
    // together. The update comes first because it makes the sources and later removes the nodes of
    // finished shots.
    update(1.0f / 60.0f);
    for (const sound::Frame& f : render(735)) energy += f.left * f.left + f.right * f.right;
  }
  EXPECT_GT(energy, 1.0f);
  EXPECT_EQ(source_count(), 1u);
  usize sounds = 0;
  for (const Node& n : graph().pool())
    if (const Sound* s = n.cast<Sound>()) {
      ++sounds;
      EXPECT_EQ(s->base.name_str(), "ambient_wind");
    }
  EXPECT_EQ(sounds, 1u);
}

// ---- The scene's context -------------------------------------------------------------------------

TEST_F(ListenerTest, RemovingASourceTwiceOrByTheEmptyHandleLogsOnce) {
  const Handle<sound::SoundSource> h =
      graph().sound_context.native().state()->add_source(sound::SoundSource());
  const auto logged = logged_during([&] {
    // An empty handle, a live one, then the same handle after its source is gone: just the second
    // call removes something and logs.
    graph().sound_context.remove_sound(Handle<sound::SoundSource>(), "X");
    graph().sound_context.remove_sound(h, "X");
    graph().sound_context.remove_sound(h, "X");
  });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native sound source was removed for node: X"});
  EXPECT_EQ(source_count(), 0u);
  // A single free slot shows that the slot was not released twice.
  EXPECT_EQ(graph().sound_context.native().state()->sources.free_stack().size(), 1u);
}

// Serves both directions: an empty Visitor collects data to save, one made by load_from_memory
// supplies it.
VisitResult visit_context(SoundContext& context, Visitor& visitor) {
  return context.visit("SoundContext", visitor);
}

TEST(SceneSoundContext, SavesWithoutSourcesAndLoadsKeepingThemOut) {
  SoundContext saved;
  EXPECT_TRUE(saved.native().state()->serialization_options.skip_sources);
  saved.native().state()->add_source(sound::SoundSource());
  saved.native().state()->listener.position = glm::vec3(1.0f, 2.0f, 3.0f);
  Visitor writer;
  ASSERT_TRUE(visit_context(saved, writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  EXPECT_EQ(text.find("Sources"), std::string::npos) << text;
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  SoundContext loaded;
  ASSERT_TRUE(visit_context(loaded, *reader).has_value());
  EXPECT_EQ(loaded.native().state()->sources.alive_count(), 0u);
  EXPECT_EQ(loaded.native().state()->listener.position, glm::vec3(1.0f, 2.0f, 3.0f));
  // Saved again, a loaded context still keeps its sources out of the file.
  EXPECT_TRUE(loaded.native().state()->serialization_options.skip_sources);
  loaded.native().state()->add_source(sound::SoundSource());
  Visitor again;
  ASSERT_TRUE(visit_context(loaded, again).has_value());
  EXPECT_EQ(again.save_ascii_to_string().find("Sources"), std::string::npos);
}

TEST(SceneSoundContext, AFileWithoutANativeStateKeepsAContext) {
  SoundContext saved;
  Visitor writer;
  ASSERT_TRUE(visit_context(saved, writer).has_value());
  std::string text = writer.save_ascii_to_string();
  const usize at = text.find("IsSome<u8:1>");
  ASSERT_NE(at, std::string::npos) << text;
  // Both strings have 12 characters; the change marks the first optional value in the text as
  // absent.
  text.replace(at, 12, "IsSome<u8:0>");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  SoundContext loaded;
  // Added before loading, so the handle stays usable below if loading leaves the existing state in
  // place.
  const Handle<sound::SoundSource> h = loaded.native().state()->add_source(sound::SoundSource());
  const auto logged = logged_during([&] { ASSERT_TRUE(visit_context(loaded, *reader).has_value()); });
  EXPECT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
  loaded.remove_sound(h, "Kept");
  EXPECT_EQ(loaded.native().state()->sources.alive_count(), 0u);
}

}  // namespace
}  // namespace torvu::listener_test
