/*
 * Tests sound nodes from their builder and setters, through synchronisation with native sources,
 * to their saved form. Two flags carry the state of a field: a setter or a write by name leaves
 * MODIFIED and NEED_SYNC, and a later synchronisation copies the field to the native source and
 * leaves MODIFIED alone. Tests that need a source set values on the node, call update, then read a
 * copy of the source, because a value set on the node reaches the source during update. The
 * builder, setter and visitor tests work on nodes outside a graph, which have no source.
 */
#include "torvu-impl/scene/sound/sound.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/sound/sound_fixture.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/listener.hpp"

namespace torvu::sound_node_test {
namespace {

using namespace scene_testing;
using namespace sound_testing;
using sound::Status;

// State of a field with nothing waiting to be copied to the native source; kBoth adds NEED_SYNC,
// the mark that the next synchronisation acts on and clears.
constexpr VariableFlags kModified = VariableFlags::MODIFIED;
constexpr VariableFlags kBoth = VariableFlags::MODIFIED | VariableFlags::NEED_SYNC;
constexpr f32 kInf = std::numeric_limits<f32>::infinity();
constexpr f32 kMax = std::numeric_limits<f32>::max();

// The result arrives through a callback that writes to a local, so it must run before set_field
// returns; a callback that reports failure leaves the answer false.
bool set_by_name(Sound& node, std::string_view name, ReflectBox value) {
  bool stored = false;
  node.reflect_mut().set_field(name, std::move(value), [&](SetFieldResult r) { stored = r.has_value(); });
  return stored;
}

// Every field's flags, in the order of the table.
std::vector<VariableFlags> flags_of(const Sound& s) {
  // Listed by hand: a field added to the node has to be added here too, or the checks over the
  // flags miss it.
  return {s.buffer.flags(),
          s.play_once.flags(),
          s.gain.flags(),
          s.panning.flags(),
          s.status.flags(),
          s.looping.flags(),
          s.pitch.flags(),
          s.radius.flags(),
          s.max_distance.flags(),
          s.rolloff_factor.flags(),
          s.lowpass_cutoff_hz.flags(),
          s.reverb_send.flags(),
          s.playback_time.flags(),
          s.spatial_blend.flags(),
          s.audio_bus.flags()};
}

TEST(SoundBuilder, DefaultsAreTheTablesAndEveryFieldIsModifiedOnly) {
  Sound s = SoundBuilder(BaseBuilder().with_name("S"))
                .with_playback_time(std::chrono::milliseconds(1500))
                .build_sound();
  EXPECT_FALSE(s.buffer.get().has_value());
  EXPECT_EQ(s.gain.get(), 1.0f);
  EXPECT_EQ(s.status.get(), Status::Stopped);
  EXPECT_EQ(s.pitch.get(), 1.0);
  EXPECT_EQ(s.radius.get(), 10.0f);
  EXPECT_EQ(s.max_distance.get(), kMax);
  EXPECT_EQ(s.lowpass_cutoff_hz.get(), kInf);
  EXPECT_EQ(s.reverb_send.get(), 1.0f);
  EXPECT_EQ(s.spatial_blend.get(), 1.0f);
  EXPECT_EQ(s.audio_bus.get(), "Primary");
  EXPECT_FLOAT_EQ(s.playback_time.get(), 1.5f);
  EXPECT_TRUE(s.native().is_none());
  // Building leaves NEED_SYNC clear; creating the native source reads the current values, so no
  // copy has to be requested.
  for (const VariableFlags flags : flags_of(s)) EXPECT_EQ(flags, kModified);
  EXPECT_EQ(s.id().to_string(), "28621735-8cd1-4fad-8faf-ecd24bf8aa99");
  EXPECT_EQ(s.reflect().type_name(), "torvu_impl::scene::sound::Sound");
  EXPECT_EQ(Sound::constructor().group, "Sound");
}

// Setters and reflection apply the same rules, mark both bits and answer the old value.
TEST(SoundSetters, RulesApplyThroughSettersAndByName) {
  struct Case {
    std::string_view field;
    f32 value;
    f32 stored;
  };
  // Out-of-range input goes to the nearest limit: panning 3 becomes 1 and -7 becomes -1. NaN
  // becomes 0 for the cutoff and the playback time; a plain range check could let it through,
  // since ordering comparisons with NaN are false. Infinity is kept as a cutoff but stored as the
  // largest finite float as a playback time. The gain row is the unchanged case.
  const Case cases[] = {
      {"panning", 3.0f, 1.0f},
      {"panning", -7.0f, -1.0f},
      {"reverb_send", -0.5f, 0.0f},
      {"reverb_send", 4.0f, 1.0f},
      {"lowpass_cutoff_hz", -100.0f, 0.0f},
      {"lowpass_cutoff_hz", NAN, 0.0f},
      {"lowpass_cutoff_hz", kInf, kInf},
      {"spatial_blend", 2.0f, 1.0f},
      {"playback_time", -1.0f, 0.0f},
      {"playback_time", NAN, 0.0f},
      {"playback_time", kInf, kMax},
      {"gain", 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    for (const bool by_name : {false, true}) {
      Sound s = SoundBuilder(BaseBuilder()).build_sound();
      // A name that matches none of these falls through to gain, so a new row for another field
      // needs a branch here and in the setter chain below.
      InheritableVariable<f32>* field = c.field == "panning"             ? &s.panning
                                        : c.field == "reverb_send"       ? &s.reverb_send
                                        : c.field == "lowpass_cutoff_hz" ? &s.lowpass_cutoff_hz
                                        : c.field == "spatial_blend"     ? &s.spatial_blend
                                        : c.field == "playback_time"     ? &s.playback_time
                                                                         : &s.gain;
      const f32 before = field->get();
      if (by_name) {
        EXPECT_TRUE(set_by_name(s, c.field, make_reflect_box<f32>(c.value))) << c.field;
      } else {
        const f32 previous = c.field == "panning"             ? s.set_panning(c.value)
                             : c.field == "reverb_send"       ? s.set_reverb_send(c.value)
                             : c.field == "lowpass_cutoff_hz" ? s.set_lowpass_cutoff_hz(c.value)
                             : c.field == "spatial_blend"     ? s.set_spatial_blend(c.value)
                             : c.field == "playback_time"     ? s.set_playback_time(c.value)
                                                              : s.set_gain(c.value);
        EXPECT_EQ(previous, before) << c.field;
      }
      EXPECT_EQ(field->get(), c.stored) << c.field << " " << c.value << " by name " << by_name;
      EXPECT_EQ(field->flags(), kBoth) << c.field;
    }
  }
  Sound s = SoundBuilder(BaseBuilder()).build_sound();
  // Pitch is an f64, so it is outside the table above. Its sign is dropped: -2 is stored as 2, and
  // the setter still answers the old value 1.
  EXPECT_EQ(s.set_pitch(-2.0), 1.0);
  EXPECT_EQ(s.pitch.get(), 2.0);
  EXPECT_TRUE(set_by_name(s, "pitch", make_reflect_box<f64>(-3.0)));
  EXPECT_EQ(s.pitch.get(), 3.0);
  // A value of another type changes nothing.
  EXPECT_FALSE(set_by_name(s, "panning", make_reflect_box<f64>(0.5)));
  EXPECT_EQ(s.panning.get(), 0.0f);
}

class SoundSyncTest : public SoundSceneTest {
 protected:
  Handle<Node> add(SoundBuilder builder) { return std::move(builder).build(graph()); }
  // googletest makes a new fixture object for each test, so a buffer is shared by the nodes of one
  // test and not between tests.
  SoundBufferResource click = generated_buffer("c4_click", false);
};

TEST_F(SoundSyncTest, CreationCopiesTheCurrentValuesAndClearsNoFlag) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder().with_name("Shot").with_local_transform(
                                              placed_at(glm::vec3(1.0f, 2.0f, 3.0f))))
                                 .with_buffer(click)
                                 .with_gain(0.5f)
                                 .with_pitch(1.25)
                                 .with_radius(3.0f)
                                 .with_reverb_send(0.2f)
                                 .with_lowpass_cutoff_hz(800.0f)
                                 .with_audio_bus("Gameplay")
                                 .with_status(Status::Playing));
  node(h).set_gain(0.75f);
  const auto logged = logged_during([&] { update(); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native sound source was created for node: Shot"});
  auto source = source_of(h);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->name, "");
  EXPECT_EQ(source->bus, "Gameplay");
  EXPECT_EQ(source->gain, 0.75f);
  EXPECT_EQ(source->pitch, 1.25);
  EXPECT_EQ(source->radius, 3.0f);
  EXPECT_EQ(source->reverb_send, 0.2f);
  EXPECT_EQ(source->lowpass_cutoff_hz, 800.0f);
  EXPECT_EQ(source->status, Status::Playing);
  EXPECT_FALSE(source->play_once);
  EXPECT_EQ(source->position, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(node(h).native(), Handle<sound::SoundSource>(0, 1));
  // The gain set before the source existed is copied once more by the next synchronisation.
  EXPECT_EQ(node(h).gain.flags(), kBoth);
  {
    // The inner block releases the state before update needs it again; source_of does the same by
    // returning a copy.
    auto state = graph().sound_context.native().state();
    // A different value on the source makes the second copy visible: gain returns to 0.75 because
    // NEED_SYNC was still set.
    state->sources.borrow_mut(node(h).native()).gain = 0.1f;
  }
  update();
  EXPECT_EQ(source_of(h)->gain, 0.75f);
  EXPECT_EQ(node(h).gain.flags(), kModified);
}

TEST_F(SoundSyncTest, OnlyChangedFieldsAreCopiedOnceInOrder) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder()).with_buffer(click).with_status(Status::Paused));
  update();
  node(h).set_gain(0.3f);
  // Two writes before one update: the source receives the last, 0.6.
  node(h).set_gain(0.6f);
  // The buffer goes in before the seek: the source ends up at the playback time, not at 0.
  node(h).set_buffer(click);
  node(h).set_playback_time(0.05f);
  {
    auto state = graph().sound_context.native().state();
    // Changed on the source alone; since the node's radius has no NEED_SYNC, the update must not
    // write its own value over 42.
    state->sources.borrow_mut(node(h).native()).radius = 42.0f;
  }
  update();
  auto source = source_of(h);
  EXPECT_EQ(source->gain, 0.6f);
  EXPECT_EQ(source->radius, 42.0f);  // not set on the node: left as the source has it
  // The count is in nanoseconds, so dividing by 1e9 gives seconds; the seek may be off by up to 1
  // ms.
  EXPECT_NEAR(static_cast<f64>(source->playback_time().count()) / 1e9, 0.05, 1e-3);
  for (const VariableFlags flags : flags_of(node(h))) EXPECT_EQ(flags, kModified);
  // Copied once: a change made on the source afterwards stays.
  {
    auto state = graph().sound_context.native().state();
    state->sources.borrow_mut(node(h).native()).gain = 0.9f;
  }
  update();
  EXPECT_EQ(source_of(h)->gain, 0.9f);
}

TEST_F(SoundSyncTest, APendingBufferMakesNoSourceUntilItHasLoaded) {
  const SoundBufferResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  const Handle<Node> h = add(SoundBuilder(BaseBuilder().with_name("Later")).with_buffer(pending));
  const auto logged = logged_during([&] {
    update();
    update();
  });
  // Waiting for a buffer is a normal state: two updates pass without a source and without a log
  // message.
  EXPECT_TRUE(logged.empty());
  EXPECT_TRUE(node(h).native().is_none());
  node(h).set_gain(0.4f);
  node(h).set_playback_time(0.02f);
  auto ogg = varlen::tools::build_sound_ogg("c4_click");
  // Completes the same resource the node already refers to, so no set_buffer is needed; the next
  // update finds it loaded and makes the source from the values set meanwhile.
  pending.untyped.commit_ok(std::make_unique<sound::SoundBuffer>(
      std::move(*sound::GenericBuffer::create(sound::DataSource::memory(std::move(*ogg))))));
  update();
  auto source = source_of(h);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->gain, 0.4f);
  EXPECT_NEAR(static_cast<f64>(source->playback_time().count()) / 1e9, 0.02, 1e-3);
}

TEST_F(SoundSyncTest, DisabledOrLeftOutNodesLoseTheirSource) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder().with_name("Hum")).with_buffer(click));
  update();
  const Handle<sound::SoundSource> first = node(h).native();
  ASSERT_TRUE(first.is_some());
  graph().node_mut(h).base_mut().set_enabled(false);
  auto logged = logged_during([&] { update(); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native sound source was removed for node: Hum"});
  EXPECT_TRUE(node(h).native().is_none());
  EXPECT_EQ(source_count(), 0u);
  graph().node_mut(h).base_mut().set_enabled(true);
  update();
  // The freed slot is reused with its generation raised by one, so the old handle in first does
  // not match the new source.
  EXPECT_EQ(node(h).native(), Handle<sound::SoundSource>(first.index(), first.generation() + 1));

  GraphUpdateSwitches restricted;
  // Engaging the optional restricts the update to the nodes in the set. With just the root in it,
  // the enabled sound node is treated like a disabled one and loses its source.
  restricted.only_nodes.emplace();
  restricted.only_nodes->insert(graph().root());
  logged = logged_during([&] { update(1.0f / 60.0f, restricted); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native sound source was removed for node: Hum"});
  EXPECT_EQ(source_count(), 0u);
  // update takes the switches by value, so this set is still whole and can be extended.
  restricted.only_nodes->insert(h);
  update(1.0f / 60.0f, restricted);
  EXPECT_EQ(source_count(), 1u);
}

TEST_F(SoundSyncTest, APlayOnceSoundIsGoneTwoUpdatesAfterItsEnd) {
  const f64 seconds = static_cast<f64>(click.data_ref()->duration().count()) / 1e9;
  const Handle<Node> h =
      add(SoundBuilder(BaseBuilder()).with_buffer(click).with_play_once(true).with_status(Status::Playing));
  update();
  ASSERT_EQ(source_count(), 1u);
  // Mix until the source has played through its buffer.
  const usize block = 1024;
  usize blocks = 0;
  // The status is read from the source because the node learns of it in the next update. The block
  // limit ends the loop if the sound does not stop.
  while (source_of(h)->status == Status::Playing && blocks < 10000) {
    render(block);
    ++blocks;
  }
  // The end is noticed at block boundaries, hence a tolerance of two blocks, about 0.046 seconds.
  EXPECT_NEAR(static_cast<f64>(blocks * block) / 44100.0, seconds, 2.0 * block / 44100.0);
  update();  // reads Stopped back
  EXPECT_TRUE(graph().pool().is_valid_handle(h));
  EXPECT_EQ(node(h).status.get(), Status::Stopped);
  update();  // no longer alive: removed with its source
  EXPECT_FALSE(graph().pool().is_valid_handle(h));
  EXPECT_EQ(source_count(), 0u);
}

TEST_F(SoundSyncTest, SmallMovesAddUpUntilTheSourceFollows) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder()).with_buffer(click));
  update();
  // Moves the node, updates and answers where the source is. The distance is measured from the
  // source's position: after 0.0012 was written, 0.0018 is 0.0006 away and is ignored.
  const auto move_to = [&](f32 x) {
    graph().node_mut(h).base_mut().local_transform_mut().set_position(glm::vec3(x, 0.0f, 0.0f));
    update();
    return source_of(h)->position.x;
  };
  EXPECT_EQ(move_to(0.0006f), 0.0f);     // one move below 0.001 is ignored
  EXPECT_EQ(move_to(0.0012f), 0.0012f);  // but the drift since the last write is not
  EXPECT_EQ(move_to(0.0018f), 0.0012f);
  EXPECT_EQ(move_to(5.0f), 5.0f);
}

TEST_F(SoundSyncTest, NonFinitePlaybackTimesSeekWithinTheBuffer) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder()).with_buffer(click).with_status(Status::Paused));
  update();
  const sound::Duration length = click.data_ref()->duration();
  // The node stores the largest finite float for infinity; the source must still end up within the
  // last millisecond of the buffer instead of at an overflowed time.
  EXPECT_TRUE(set_by_name(node(h), "playback_time", make_reflect_box<f32>(kInf)));
  update();
  EXPECT_LE(source_of(h)->playback_time(), length);
  EXPECT_GT(source_of(h)->playback_time(), length - std::chrono::milliseconds(1));
  node(h).set_playback_time(-5.0f);
  update();
  EXPECT_EQ(source_of(h)->playback_time(), sound::Duration{0});
}

TEST_F(SoundSyncTest, AStreamHeldByAnotherSourceLeavesTheNodeSilentUntilItsBufferChanges) {
  const SoundBufferResource voice = generated_buffer("c4_beep1", true);
  const Handle<Node> first = add(SoundBuilder(BaseBuilder().with_name("A")).with_buffer(voice));
  update();
  ASSERT_TRUE(node(first).native().is_some());
  // A clone shares the stream; so does a second node on the same voice.
  const Handle<Node> copy = graph().add_node(Node(Sound(node(first))));
  EXPECT_TRUE(node(copy).native().is_none());
  // Three updates, one error: a refused buffer is not tried again in every update.
  const auto logged = logged_during([&] {
    update();
    update();
    update();
  });
  EXPECT_EQ(texts_at(logged, LogLevel::Error),
            std::vector<std::string>{"Operation failed! Reason: streaming buffer in already in use"});
  EXPECT_TRUE(node(copy).native().is_none());
  // Setting a buffer allows another attempt, and this one is decoded whole, so several sources can
  // use it.
  node(copy).set_buffer(click);
  update();
  EXPECT_TRUE(node(copy).native().is_some());
}

TEST_F(SoundSyncTest, ABufferThatWasNeverRequestedStopsTheProgram) {
  // Makes googletest run the child as a fresh start of the test program, which is the dependable
  // style once threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SoundBufferResource unloaded(UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External));
  add(SoundBuilder(BaseBuilder().with_name("Shot")).with_buffer(unloaded));
  // The update runs in the child process, so the parent's scene stays as it was. Parentheses and
  // full stops of the message are escaped for the regular expression, and the buffer summary is
  // matched loosely because its text may vary.
  EXPECT_EXIT(update(), ::testing::ExitedWithCode(1),
              "FATAL: failed to create native sound source for node 'Shot' \\(buffer state: Unloaded, buffer "
              "summary: .*\\)\\. Reason: BufferFailedToLoad\\. If state is LoadError/Unloaded");
}

TEST_F(SoundSyncTest, ValidationNamesWhatIsWrongWithTheBuffer) {
  struct Case {
    // nullopt means that no buffer is set, unlike a resource in some state. An empty expected text
    // means that validation succeeds, as for a pending buffer, which may still load.
    std::optional<SoundBufferResource> buffer;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "Sound buffer is not set, the sound won't play!"},
      {SoundBufferResource(UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External)),
       "Sound buffer is unloaded because it was never requested."},
      {SoundBufferResource(UntypedResource::new_load_error("a.ogg", LoadError("no such file"))),
       "Sound buffer is failed to load. Reason: no such file"},
      {SoundBufferResource(UntypedResource::new_load_error("a.ogg", LoadError())),
       "Sound buffer is failed to load, the reason is unknown!"},
      {SoundBufferResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External)), ""},
      {click, ""},
  };
  for (const Case& c : cases) {
    const Sound s = SoundBuilder(BaseBuilder()).with_buffer(c.buffer).build_sound();
    const auto answer = s.validate(scene);
    EXPECT_EQ(answer ? std::string() : answer.error(), c.expected);
  }
}

TEST_F(SoundSyncTest, ACloneStartsWithoutASourceAndMakesItsOwn) {
  const Handle<Node> h = add(SoundBuilder(BaseBuilder()).with_buffer(click).with_status(Status::Playing));
  node(h).set_gain(0.5f);
  update();
  // Copied after an update, so the original has a source and the copy's empty handle is a real
  // difference; flags are copied as they are.
  Sound copy(node(h));
  EXPECT_TRUE(copy.native().is_none());
  EXPECT_EQ(copy.gain.flags(), node(h).gain.flags());
  const Handle<Node> c = graph().add_node(Node(std::move(copy)));
  update();
  EXPECT_TRUE(node(c).native().is_some());
  EXPECT_NE(node(c).native(), node(h).native());
  EXPECT_EQ(source_count(), 2u);
}

// ---- Saved form ----------------------------------------------------------------------------------

std::string saved_text(Sound& s) {
  Visitor writer;
  EXPECT_TRUE(s.visit("Sound", writer).has_value());
  return writer.save_ascii_to_string();
}

// `text` without the region `name` and what it holds.
std::string without_region(std::string text, std::string_view name) {
  // The tab before and the bracket after make the whole name match, so a region whose name merely
  // contains it is passed over.
  const usize at = text.find(std::string("\t") + std::string(name) + "[");
  if (at == std::string::npos) return text;
  // If no line break precedes the match, rfind gives npos and adding 1 wraps to 0, the start of
  // the text.
  const usize line_start = text.rfind('\n', at) + 1;
  const usize open = text.find('{', at);
  // Counts braces so that nested regions go too: with one region inside another the depth reaches
  // 2, and the search ends at the second closing brace.
  usize depth = 0, end = open;
  for (; end < text.size(); ++end) {
    if (text[end] == '{') ++depth;
    if (text[end] == '}' && --depth == 0) break;
  }
  // Adding 2 takes in the closing brace and the line break after it.
  return text.erase(line_start, end + 2 - line_start);
}

TEST(SoundVisit, RoundTripsInBothEncodingsAndOlderFilesGetTheDefaults) {
  Sound saved = SoundBuilder(BaseBuilder().with_name("Saved"))
                    .with_gain(0.3f)
                    .with_status(Status::Paused)
                    .with_pitch(1.5)
                    .with_lowpass_cutoff_hz(1200.0f)
                    .with_reverb_send(0.4f)
                    .with_playback_time(std::chrono::milliseconds(250))
                    .with_audio_bus("Ambient")
                    .build_sound();
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(saved.visit("Sound", writer).has_value());
    // The vector behind the span is a temporary that lasts until the end of this statement, so the
    // reader may not refer to it later.
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    Sound read;
    ASSERT_TRUE(read.visit("Sound", *reader).has_value());
    EXPECT_EQ(saved_text(read), saved_text(saved)) << binary;
    EXPECT_TRUE(read.native().is_none());
  }
  std::string old = saved_text(saved);
  // Cutting these regions imitates a file saved before the fields existed; the gain check below
  // shows that what remains is still read.
  for (std::string_view name : {"LowpassCutoffHz", "ReverbSend", "PlaybackTime", "AudioBus"})
    old = without_region(old, name);
  ASSERT_EQ(old.find("AudioBus"), std::string::npos) << old;
  auto reader = Visitor::load_from_memory(old);
  ASSERT_TRUE(reader.has_value());
  Sound read;
  ASSERT_TRUE(read.visit("Sound", *reader).has_value());
  EXPECT_EQ(read.lowpass_cutoff_hz.get(), kInf);
  EXPECT_EQ(read.reverb_send.get(), 1.0f);
  EXPECT_EQ(read.playback_time.get(), 0.0f);
  EXPECT_EQ(read.audio_bus.get(), "Primary");
  EXPECT_EQ(read.gain.get(), 0.3f);
  // A negative or broken playback time from a file is stored as no time at all.
  std::string negative = saved_text(saved);
  // 250 ms is saved as 0.25 seconds, a number that no other field set above has, so the search
  // finds the playback time.
  const usize at = negative.find("<f32:0.25>");
  ASSERT_NE(at, std::string::npos) << negative;
  negative.replace(at, 10, "<f32:-3>");
  auto negative_reader = Visitor::load_from_memory(negative);
  ASSERT_TRUE(negative_reader.has_value());
  ASSERT_TRUE(read.visit("Sound", *negative_reader).has_value());
  EXPECT_EQ(read.playback_time.get(), 0.0f);
}

// A whole scene through a file: the nodes come back without sources and make them again; the
// file never holds the native sources, however often it is saved.
TEST_F(SoundSyncTest, ASceneReadFromItsFileHasNoSourcesUntilItsNodesSynchronise) {
  ListenerBuilder(BaseBuilder().with_name("Ear")).build(graph());
  // No buffer is set, yet the update makes a source; a missing buffer does not hold it back as a
  // pending one does.
  add(SoundBuilder(BaseBuilder().with_name("Hum")).with_looping(true).with_status(Status::Playing));
  update();
  ASSERT_EQ(source_count(), 1u);
  const auto saved_bytes = [](Scene& from) {
    Visitor writer;
    EXPECT_TRUE(from.visit(writer));
    return through_binary_file(writer, "sound_scene");
  };
  const auto read = [](const std::vector<u8>& bytes) {
    auto reader = Visitor::load_from_memory(std::span<const u8>(bytes));
    EXPECT_TRUE(reader);
    // The node types that can occur in the file are registered on the reader's blackboard before
    // visit, which needs them to construct the nodes.
    auto context = std::make_shared<SerializationContext>();
    context->node_constructors.add<Pivot>();
    context->node_constructors.add<Sound>();
    context->node_constructors.add<Listener>();
    reader->blackboard().register_object(context);
    Scene loaded;
    EXPECT_TRUE(loaded.visit(*reader));
    return loaded;
  };
  Scene loaded = read(saved_bytes(scene));
  EXPECT_EQ(loaded.graph.sound_context.native().state()->sources.alive_count(), 0u);
  loaded.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  EXPECT_EQ(loaded.graph.sound_context.native().state()->sources.alive_count(), 1u);
  // Saved while a source is alive, so the empty pool after loading shows that it was left out of
  // the file.
  Scene again = read(saved_bytes(loaded));
  EXPECT_EQ(again.graph.sound_context.native().state()->sources.alive_count(), 0u);
  again.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  EXPECT_EQ(again.graph.sound_context.native().state()->sources.alive_count(), 1u);
}

}  // namespace
}  // namespace torvu::sound_node_test
