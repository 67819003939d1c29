/*
 * Checks how a sound context turns its sources into output frames, and how contexts are saved,
 * loaded and deep-copied. Sources from constant_source repeat one value, so an output sample can
 * be worked out by hand from gain, panning, bus and distance. Playback positions, the last gain
 * and filter state carry on from one render call to the next, so the number and order of renders
 * in a test matter. The saving tests write a state through a Visitor and read it into a second
 * state whose options and buses were set beforehand.
 */
#include "torvu-sound/context.hpp"

#include <gtest/gtest.h>

#include "hrtf_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::sound {
namespace {

constexpr usize kBlock = kHrtfRenderFrames;

// A constant signal makes the output independent of the playback position, so a changed sample
// points to the mixing. Spatial blend 0 takes the position out of the result; tests about position
// set the blend again afterwards. The source is already playing when it is returned.
SoundSource constant_source(f32 value = 0.5f, std::string bus = "Primary", usize frames = 100000) {
  SoundSource source;
  EXPECT_TRUE(source.set_buffer(test::generic_resource(std::vector<f32>(frames, value))));
  source.bus = std::move(bus);
  source.set_spatial_blend(0.0f);
  source.play();
  return source;
}

// The size of the buffer is the size of the block, so a test can ask for 100 frames to get round
// numbers in a ramp. Unless the state is paused, a call also moves the playing sources on.
std::vector<Frame> render(context::State& state, usize frames = kBlock) {
  std::vector<Frame> output(frames);
  state.render(output);
  return output;
}

TEST(DistanceGainTest, TheFourLawsAndTheirDegenerateCases) {
  struct Case {
    const char* name;
    DistanceModel model;
    f32 radius;
    f32 max_distance;
    f32 rolloff;
    f32 distance;
    f32 gain;
  };
  const f32 big = std::numeric_limits<f32>::max();
  // With radius r, rolloff k and distance d, the inverse row is r / (r + k(d - r)) = 1 / (1 + 3) =
  // 0.25 and the exponent row is (d / r)^-k = 2^-2 = 0.25. Inside the radius the distance counts
  // as the radius, hence 1. The last four rows would lead to 0 / 0 or an empty distance range, and
  // must give full gain instead of NaN.
  const Case cases[] = {
      {"none", DistanceModel::None, 1, big, 1, 50, 1.0f},
      {"inverse", DistanceModel::InverseDistance, 1, big, 1, 4, 0.25f},
      {"inverse inside the radius", DistanceModel::InverseDistance, 2, big, 1, 1, 1.0f},
      {"linear, no clamp at zero", DistanceModel::LinearDistance, 2, 10, 1, 10, -1.0f},
      {"exponent", DistanceModel::ExponentDistance, 1, big, 2, 2, 0.25f},
      {"inverse, radius 0 at the listener", DistanceModel::InverseDistance, 0, big, 1, 0, 1.0f},
      {"exponent, radius 0 at the listener", DistanceModel::ExponentDistance, 0, big, 1, 0, 1.0f},
      {"linear, max equal to radius", DistanceModel::LinearDistance, 3, 3, 1, 3, 1.0f},
      {"max below the radius", DistanceModel::LinearDistance, 3, 1, 1, 5, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundSource source;
    source.radius = c.radius;
    source.max_distance = c.max_distance;
    source.rolloff_factor = c.rolloff;
    source.position = {c.distance, 0, 0};
    const f32 g = distance_gain(c.model, source, Listener{});
    EXPECT_NEAR(g, c.gain, 1e-6f);
  }
}

TEST(SoundContextTest, SourcesReachTheOutputThroughTheirBus) {
  context::State state;
  state.add_source(constant_source(0.5f));
  SoundSource panned = constant_source(0.5f, "Master");  // the default bus: heard through the root
  panned.set_panning(0.5f);
  state.add_source(std::move(panned));
  SoundSource lost = constant_source(0.5f, "primary");  // case matters
  state.add_source(std::move(lost));
  const std::vector<Frame> out = render(state);
  // Panning p scales left by 1 + p and right by 1 - p, so the panned source adds 0.5 × 1.5 = 0.75
  // and 0.5 × 0.5 = 0.25 to the centred 0.5. A bus name that matches nothing is no error: that
  // source is just not heard.
  EXPECT_EQ(out[10], (Frame{0.5f + 0.75f, 0.5f + 0.25f}));
  EXPECT_GE(state.render_duration.count(), 0);
}

TEST(SoundContextTest, PositionPansAndAttenuatesWithTheSpatialBlend) {
  context::State state;
  state.distance_model = DistanceModel::InverseDistance;
  SoundSource right = constant_source(1.0f);
  right.set_spatial_blend(1.0f);
  right.set_position({2, 0, 0});  // larger x than the listener: on the right
  state.add_source(std::move(right));
  // Frame 0 already has the final gain, so a new source does not fade in from silence.
  const Frame f = render(state)[0];
  // g = 1 / (1 + 1) = 0.5, pan3d = -1.
  EXPECT_EQ(f, (Frame{0.0f, 1.0f}));
}

TEST(SoundContextTest, GainChangesRampOverOneBlock) {
  context::State state;
  const Handle<SoundSource> h = state.add_source(constant_source(1.0f));
  // This block has to come first, as it leaves 1.0 as the gain from which the next one ramps.
  // Frame i of 100 then gets 1 - i / 100: 0.5 at frame 50 and 0.01 at frame 99. The target 0 is
  // reached on the first frame of the block after.
  render(state, 100);
  state.sources.borrow_mut(h).set_gain(0.0f);
  const std::vector<Frame> out = render(state, 100);
  EXPECT_EQ(out[0].left, 1.0f) << "starts from the previous gain";
  EXPECT_NEAR(out[50].left, 0.5f, 1e-5f);
  EXPECT_NEAR(out[99].left, 0.01f, 1e-5f);
  EXPECT_EQ(render(state, 100)[0].left, 0.0f);
}

TEST(SoundContextTest, PausedContextsHoldStillAndOneShotsAreRemoved) {
  context::State state;
  const Handle<SoundSource> looping = state.add_source(constant_source(0.5f));
  // 1000 frames have to run out within one block of kBlock frames, since a single render is
  // expected to stop this source.
  SoundSource once = constant_source(0.5f, "Primary", 1000);
  once.play_once = true;
  const Handle<SoundSource> shot = state.add_source(std::move(once));
  state.paused = true;
  EXPECT_EQ(render(state)[0], Frame{});
  EXPECT_EQ(state.sources.borrow(looping).playback_pos, 0.0);
  state.paused = false;
  render(state);
  // The stopped source is still in the pool here, so its handle can be borrowed once more.
  EXPECT_EQ(state.sources.borrow(shot).status, Status::Stopped);
  render(state);
  EXPECT_FALSE(state.sources.try_borrow(shot)) << "gone at the start of the next render";
}

TEST(SoundContextTest, LowPassAndReverbSend) {
  context::State state;
  const Handle<AudioBus> reverb = state.bus_graph.add_bus(AudioBus("Reverb"), state.bus_graph.root);
  state.bus_graph.try_get_bus_mut(reverb)->gain = 0.0f;  // only to see the send by itself
  SoundSource source = constant_source(1.0f);
  source.set_reverb_send(0.5f);
  source.set_lowpass_cutoff_hz(30000.0f);
  const Handle<SoundSource> h = state.add_source(std::move(source));
  render(state);
  // The bus buffer shows what was sent, 1.0 × 0.5 = 0.5, although the bus gain of 0 keeps it out
  // of the mix.
  EXPECT_EQ(state.bus_graph.try_get_bus(reverb)->ping_pong_buffer.current()[7], (Frame{0.5f, 0.5f}));
  EXPECT_TRUE(std::isnan(state.sources.borrow(h).lpf_tuned_cutoff_hz)) << "above 22050 Hz: no filter";
  state.sources.borrow_mut(h).set_lowpass_cutoff_hz(100.0f);
  // The filter starts from silence, so at 100 Hz a constant 1.0 rises slowly and the first frame
  // is still near 0.
  const std::vector<Frame> filtered = render(state);
  EXPECT_LT(filtered[0].left, 0.1f);
  EXPECT_EQ(state.sources.borrow(h).lpf_tuned_cutoff_hz, 100.0f);
}

TEST(SoundContextTest, ASourceThatIsNotFiniteIsLeftOutWithOneLogLine) {
  // Registered before the renders so that their messages are received.
  auto log = Log::add_listener();
  context::State state;
  state.add_source(constant_source(0.25f));
  SoundSource broken = constant_source(0.5f);
  broken.name = "broken";
  broken.gain = std::numeric_limits<f32>::quiet_NaN();
  state.add_source(std::move(broken));
  // Adding a NaN would turn the whole mix into NaN, so a clean 0.25 shows that the broken source
  // was skipped. The second render is there to show that the log line is not repeated for every
  // block.
  EXPECT_EQ(render(state)[5], (Frame{0.25f, 0.25f}));
  EXPECT_EQ(render(state)[5], (Frame{0.25f, 0.25f}));
  usize lines = 0;
  while (auto message = log->try_recv()) lines += message->text.find("source 'broken'") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
}

TEST(SoundContextTest, HrtfPutsASourceOnTheRightEarlierAndLouderInTheRightEar) {
  context::State state;
  // The resource starts out pending, to cover a render before the HRIR data has arrived. The
  // renderer refers to the same resource as the test, so the commit further down reaches it.
  auto resource = Resource<HrirSphereResourceData>(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  state.set_renderer(Renderer{HrtfRenderer(resource)});
  std::vector<f32> click(kBlock * 3, 0.0f);
  // The click sits 100 frames into the second block. The first render uses up one block while the
  // resource is still loading, so the click falls on frame 100 of the block that is measured.
  click[kBlock + 100] = 1.0f;
  SoundSource source;
  ASSERT_TRUE(source.set_buffer(test::generic_resource(click)));
  source.set_position({3, 0, 0});
  source.set_spatial_blend(1.0f);
  state.distance_model = DistanceModel::None;
  source.play();
  state.add_source(std::move(source));
  EXPECT_EQ(render(state)[0], Frame{}) << "still loading: only the flat part, which is silent at blend 1";
  resource.untyped.commit_ok(std::make_unique<HrirSphereResourceData>(test::head_sphere()));
  state.prepare_renderer();
  const std::vector<Frame> out = render(state);
  // kBlock is one past the last index and means "not found yet". The threshold of 1e-3 keeps small
  // rounding noise from counting as the arrival of the click.
  usize first_right = kBlock, first_left = kBlock;
  f32 peak_right = 0, peak_left = 0;
  for (usize i = 0; i < out.size(); ++i) {
    if (std::abs(out[i].right) > 1e-3f && first_right == kBlock) first_right = i;
    if (std::abs(out[i].left) > 1e-3f && first_left == kBlock) first_left = i;
    peak_right = std::max(peak_right, std::abs(out[i].right));
    peak_left = std::max(peak_left, std::abs(out[i].left));
  }
  // The right ear gets the click undelayed at full level, the left ear 20 frames later at 0.3.
  EXPECT_EQ(first_right, 100u);
  EXPECT_EQ(first_left, 120u);
  EXPECT_NEAR(peak_right, 1.0f, 1e-4f);
  EXPECT_NEAR(peak_left, 0.3f, 1e-4f);
}

// Writes the state and reads it into a fresh one; an error from either visit is handed back. The
// options are set before reading because they decide which parts are read. The bus "Kept" is added
// to the target alone, so finding it afterwards means that the stored graph was not applied.
std::expected<context::State, VisitError> round_trip(context::State& state, SerializationOptions options = {}) {
  Visitor writer;
  if (auto ok = state.visit("Context", writer); !ok) return std::unexpected(ok.error());
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  context::State loaded;
  loaded.serialization_options = options;
  loaded.bus_graph.add_bus(AudioBus("Kept"), loaded.bus_graph.root);
  if (auto ok = loaded.visit("Context", *reader); !ok) return std::unexpected(ok.error());
  return loaded;
}

TEST(SoundContextTest, SavedContextsComeBack) {
  context::State state;
  state.listener.position = {1, 2, 3};
  state.distance_model = DistanceModel::ExponentDistance;
  state.paused = true;
  state.bus_graph.add_bus(AudioBus("Reverb"), state.bus_graph.root);
  SoundSource plain;
  plain.name = "plain";
  state.add_source(plain);
  // A renderer without a resource, so that the empty handle has to survive saving as well.
  state.renderer.value = HrtfRenderer{};

  auto loaded = round_trip(state);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(loaded->listener.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(loaded->distance_model, DistanceModel::ExponentDistance);
  EXPECT_TRUE(loaded->paused);
  EXPECT_EQ(loaded->sources.alive_count(), 1u);
  EXPECT_TRUE(loaded->bus_graph.find_bus("Reverb").is_some());
  EXPECT_TRUE(loaded->bus_graph.find_bus("Kept").is_none()) << "the stored graph replaces the one there";
  ASSERT_TRUE(loaded->renderer.is_hrtf());
  EXPECT_FALSE(loaded->renderer.as_hrtf()->hrir_resource);

  // The sources are left out on writing, so the reader must skip them too. The bus graph is
  // written but skipped on reading, which leaves the target's own graph in place.
  state.serialization_options.skip_sources = true;
  auto skipped = round_trip(state, {.skip_sources = true, .skip_bus_graph = true});
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->sources.alive_count(), 0u);
  EXPECT_TRUE(skipped->bus_graph.find_bus("Kept").is_some());

  // A context written by hand, with valid entries ahead of the bad one so that reading gets as far
  // as the distance model. The inner scopes close one region before its sibling is opened.
  Visitor bad;
  {
    auto region = bad.enter_region("Context");
    {
      auto listener = bad.enter_region("Listener");
      glm::mat3 basis{1.0f};
      glm::vec3 position{0.0f};
      ASSERT_TRUE(torvu::visit("Basis", basis, bad));
      ASSERT_TRUE(torvu::visit("Position", position, bad));
    }
    {
      auto renderer = bad.enter_region("Renderer");
      u32 id = 0;
      ASSERT_TRUE(torvu::visit("Id", id, bad));
    }
    bool paused = false;
    ASSERT_TRUE(torvu::visit("Paused", paused, bad));
    auto model = bad.enter_region("DistanceModel");
    u32 id = 7;
    ASSERT_TRUE(torvu::visit("Id", id, bad));
  }
  auto reader = Visitor::load_from_memory(*bad.save_binary_to_vec());
  context::State target;
  // The data holds neither sources nor a bus graph; without these flags the read could fail on
  // them before it meets the id 7.
  target.serialization_options = {.skip_sources = true, .skip_bus_graph = true};
  auto result = target.visit("Context", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Unknown ID for type `DistanceModel`: `7`");
}

TEST(SoundContextTest, DeepCopiesAreIndependentTwins) {
  SoundContext context;
  Handle<SoundSource> third;
  {
    auto state = context.state();
    state->add_source(constant_source(0.5f));
    const Handle<SoundSource> second = state->add_source(constant_source(0.5f));
    third = state->add_source(constant_source(0.25f));
    // Freeing the middle source leaves a gap in the pool. The third handle can then find its
    // source in the copy only if cloning keeps the slots as they are instead of closing the gap.
    state->sources.free(second);
    render(*state);
  }
  SoundContext copy = context.deep_clone();
  EXPECT_FALSE(copy.same_as(context));
  auto a = context.state();
  auto b = copy.state();
  EXPECT_EQ(b->sources.alive_count(), 2u);
  EXPECT_EQ(b->sources.borrow(third).playback_pos, a->sources.borrow(third).playback_pos);
  EXPECT_EQ(render(*a), render(*b)) << "both continue from the same position";
}

TEST(SoundContextTest, ADeepCopyNeverSharesAStream) {
  auto stream = StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, std::vector<i16>(9000, 1000))));
  const auto resource = Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::External, SoundBuffer(std::move(*stream)));
  SoundContext context;
  Handle<SoundSource> h;
  {
    SoundSource source;
    ASSERT_TRUE(source.set_buffer(resource));
    source.play();
    h = context.state()->add_source(std::move(source));
  }
  // A stream has a single read position, so two sources on it would take samples from each other.
  // The copied source therefore keeps its handle but has no buffer, and the use count stays at 1.
  SoundContext copy = context.deep_clone();
  EXPECT_FALSE(copy.state()->sources.borrow(h).buffer());
  EXPECT_EQ(resource.data_ref()->as_streaming()->use_count, 1u);
  render(*copy.state());
  EXPECT_EQ(render(*context.state())[0].left, 1000.0f / 32768.0f) << "the original plays from where it was";
}

}  // namespace
}  // namespace torvu::sound
