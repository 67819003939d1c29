/*
 * Keeps a sound node and its source in the mixer in step. sync_native creates the source when the
 * node is enabled and has none, forwards changed fields when it has one, and removes it when the
 * node is disabled or left out. In the other direction, update reads the status and playback time
 * back into the node, and is_alive uses that status to end sounds that play once. native_ links
 * the two sides; it can go stale, so the mixer's pool is asked before each use.
 */
#include "torvu-impl/scene/sound/sound.hpp"

#include <fmt/format.h>

#include <cmath>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-sound/context.hpp"

namespace torvu {

namespace sound_node_cpp {

// Largest change of a single matrix element that does not count as movement.
constexpr f32 kMoveEpsilon = 0.001f;

// The seek needs a finite, non-negative number of seconds that fits a duration; the source
// clamps it to the buffer's length.
sound::Duration seek_time(f32 seconds) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(seconds > 0.0f)) return sound::Duration{0};
  const f64 nanos = static_cast<f64>(seconds) * 1e9;
  // The limit converts to 2^63 as a double, which no longer fits, so only smaller values reach the
  // cast. For example, 1e10 seconds is 1e19 nanoseconds and gives the maximum, while 1.5 seconds
  // gives 1500000000.
  if (!(nanos < static_cast<f64>(std::numeric_limits<i64>::max()))) return sound::Duration::max();
  return sound::Duration{static_cast<i64>(nanos)};
}

// Divides in double precision and narrows last, because a float cannot hold large nanosecond
// counts exactly.
f32 seconds_of(sound::Duration time) { return static_cast<f32>(static_cast<f64>(time.count()) / 1e9); }

bool moved_beyond_epsilon(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::fabs(a[c][r] - b[c][r]) > kMoveEpsilon) return true;
  return false;
}

// "Unloaded", "Pending", "LoadError", "Ok", or "<no buffer>".
std::string buffer_state_text(const std::optional<SoundBufferResource>& buffer) {
  // create_native compares these words, so "Pending" and "Ok" must be changed in both places. "Ok"
  // is what remains once the other states are ruled out.
  if (!buffer) return "<no buffer>";
  if (buffer->untyped.is_unloaded()) return "Unloaded";
  if (buffer->is_loading()) return "Pending";
  if (buffer->is_load_error()) return "LoadError";
  return "Ok";
}

}  // namespace sound_node_cpp

using namespace sound_node_cpp;

// ---- Fields --------------------------------------------------------------------------------------

Sound::Sound(const Sound& other)
    : NodeOf<Sound>(other),
      base(other.base),
      buffer(other.buffer),
      play_once(other.play_once),
      gain(other.gain),
      panning(other.panning),
      status(other.status),
      looping(other.looping),
      pitch(other.pitch),
      radius(other.radius),
      max_distance(other.max_distance),
      rolloff_factor(other.rolloff_factor),
      lowpass_cutoff_hz(other.lowpass_cutoff_hz),
      reverb_send(other.reverb_send),
      playback_time(other.playback_time),
      spatial_blend(other.spatial_blend),
      audio_bus(other.audio_bus) {}

// The copy constructor leaves out native_, placed_at_ and refused_buffer_, so a copy does not hold
// the handle of the original's source. Assignment goes through such a copy and then the move
// assignment; without a move assignment this line would call itself.
Sound& Sound::operator=(const Sound& other) {
  if (this != &other) *this = Sound(other);
  return *this;
}

f32 Sound::clamp_panning(f32 value) { return std::clamp(value, -1.0f, 1.0f); }
f64 Sound::absolute_pitch(f64 value) { return std::abs(value); }
// Negative values and NaN both become 0, since neither compares greater than 0.
f32 Sound::raised_cutoff(f32 value) { return value > 0.0f ? value : 0.0f; }
f32 Sound::clamp_unit(f32 value) { return std::clamp(value, 0.0f, 1.0f); }
// NaN and negative times become 0, and infinity becomes the largest float, so the stored time is
// always finite.
f32 Sound::sanitised_playback_time(f32 seconds) {
  if (!(seconds > 0.0f)) return 0.0f;
  return std::min(seconds, std::numeric_limits<f32>::max());
}

// The setters touch only the node's own field. The mixer hears of the change when copy_changes
// runs in a later synchronisation.
std::optional<SoundBufferResource> Sound::set_buffer(std::optional<SoundBufferResource> value) {
  return buffer.replace_and_mark(std::move(value));
}
f32 Sound::set_panning(f32 value) { return panning.replace_and_mark(clamp_panning(value)); }
// The sign is dropped: -1.5 is stored as 1.5.
f64 Sound::set_pitch(f64 value) { return pitch.replace_and_mark(absolute_pitch(value)); }
f32 Sound::set_lowpass_cutoff_hz(f32 value) {
  return lowpass_cutoff_hz.replace_and_mark(raised_cutoff(value));
}
f32 Sound::set_reverb_send(f32 value) { return reverb_send.replace_and_mark(clamp_unit(value)); }
f32 Sound::set_playback_time(f32 seconds) {
  return playback_time.replace_and_mark(sanitised_playback_time(seconds));
}
f32 Sound::set_spatial_blend(f32 value) { return spatial_blend.replace_and_mark(clamp_unit(value)); }

// ---- Synchronisation -----------------------------------------------------------------------------

void Sound::sync_native(Handle<Node> self, NativeSyncContext& context) {
  const GraphUpdateSwitches* switches = context.switches;
  // Without switches, or without a list in them, no node is left out; with a list, only the nodes
  // in it keep a source.
  const bool left_out = switches != nullptr && switches->only_nodes && !switches->only_nodes->contains(self);
  if (!base.is_globally_enabled() || left_out) {
    // The check spares nodes that have no source from locking the sound context at every
    // synchronisation.
    if (native_.is_some()) context.sound_context.remove_sound(native_, base.name_str());
    // With the handle cleared, the node gets a new source once it is enabled again. That source
    // starts from the status and playback time the node still holds.
    native_ = {};
    return;
  }
  if (native_.is_none()) {
    create_native(context);
  } else {
    copy_changes(context);
  }
}

void Sound::create_native(NativeSyncContext& context) {
  const std::optional<SoundBufferResource>& wanted = buffer.get();
  // The mixer has already refused this buffer, so building again would fail and log the same error
  // at every synchronisation. Setting a different buffer lifts the block.
  if (refused_buffer_ && *refused_buffer_ == wanted) return;
  refused_buffer_.reset();
  const std::string state_text = buffer_state_text(wanted);
  // Still loading: tried again at every synchronisation until it has loaded.
  if (state_text == "Pending") return;
  const glm::mat4& global = base.global_transform();
  // The builder is told not to play once, whatever the node says: the node's own play_once is
  // applied by is_alive, from the status update reads back. Several values are put in range here
  // because a saved file or SoundBuilder may have stored them as given.
  sound::SoundSourceBuilder builder;
  builder.with_name("")
      .with_bus(audio_bus.get())
      .with_gain(gain.get())
      .with_looping(looping.get())
      .with_panning(panning.get())
      .with_pitch(pitch.get())
      .with_status(status.get())
      .with_radius(radius.get())
      .with_max_distance(max_distance.get())
      .with_rolloff_factor(rolloff_factor.get())
      .with_spatial_blend(clamp_unit(spatial_blend.get()))
      .with_reverb_send(clamp_unit(reverb_send.get()))
      .with_lowpass_cutoff_hz(raised_cutoff(lowpass_cutoff_hz.get()))
      .with_position(glm::vec3(global[3]))
      .with_play_once(false)
      .with_opt_buffer(wanted);
  std::expected<sound::SoundSource, sound::SoundError> built = builder.build();
  if (!built) {
    // A stream serves one source at a time: this node stays silent until it gets another
    // buffer, which is no reason to stop the program.
    if (state_text == "Ok" && built.error().kind() == sound::SoundError::Kind::StreamingBufferAlreadyInUse) {
      Log::verify(std::expected<void, sound::SoundError>(std::unexpected(built.error())));
      // Remembers the buffer itself, not just the failure, so that the check at the top can tell
      // when another one has been set.
      refused_buffer_ = wanted;
      return;
    }
    // A failure of any other kind ends the program, so the message carries the buffer's state and
    // summary for finding the cause.
    panic(fmt::format(
        "FATAL: failed to create native sound source for node '{}' (buffer state: {}, buffer summary: {}). "
        "Reason: {}. If state is LoadError/Unloaded, the .ogg file is missing or never requested — find the "
        "UUID above in data/resources.registry to see which file. If state is Ok, the buffer was decoded but "
        "the source build rejected it (e.g. zero duration, streaming buffer already in use).",
        base.name_str(), state_text, wanted ? wanted->untyped.to_string() : std::string("<no buffer>"),
        built.error().debug()));
  }
  // The seek comes before the source is handed over, so the mixer does not first play it from the
  // beginning.
  built->set_playback_time(seek_time(playback_time.get()));
  native_ = context.sound_context.native().state()->add_source(std::move(*built));
  // Records the transform the source was placed with; on_global_transform_changed measures later
  // movement from it.
  placed_at_ = global;
  Log::info(fmt::format("Native sound source was created for node: {}", base.name_str()));
}

void Sound::copy_changes(NativeSyncContext& context) {
  // Most nodes change nothing in most updates: they leave the context unlocked.
  const VariableFlags changed = buffer.flags() | max_distance.flags() | rolloff_factor.flags() |
                                lowpass_cutoff_hz.flags() | reverb_send.flags() | radius.flags() |
                                playback_time.flags() | pitch.flags() | looping.flags() | panning.flags() |
                                gain.flags() | spatial_blend.flags() | status.flags() | audio_bus.flags();
  // A field missing from the union above would not be forwarded when it alone changes. play_once
  // is not part of it because the mixer is not given its value.
  if (!changed.contains(VariableFlags::NEED_SYNC)) return;
  // Must outlive every use of source below: the reference points into the pool this state guards.
  auto state = context.sound_context.native().state();
  auto found = state->sources.try_borrow_mut(native_);
  if (!found) {
    // Someone else freed it: a fresh one is made at the next synchronisation.
    native_ = {};
    return;
  }
  sound::SoundSource& source = **found;
  // The buffer goes first so that a new playback time set in the same update is applied to the new
  // buffer and clamped to its length.
  buffer.sync_if_needed(
      [&](const std::optional<SoundBufferResource>& value) { Log::verify(source.set_buffer(value)); });
  max_distance.sync_if_needed([&](f32 value) { source.set_max_distance(value); });
  rolloff_factor.sync_if_needed([&](f32 value) { source.set_rolloff_factor(value); });
  lowpass_cutoff_hz.sync_if_needed([&](f32 value) { source.set_lowpass_cutoff_hz(raised_cutoff(value)); });
  reverb_send.sync_if_needed([&](f32 value) { source.set_reverb_send(clamp_unit(value)); });
  radius.sync_if_needed([&](f32 value) { source.set_radius(value); });
  // Only times set on the node arrive here. Those read back by update carry no flag, otherwise the
  // source would be made to seek to its own position again and again.
  playback_time.sync_if_needed([&](f32 value) { source.set_playback_time(seek_time(value)); });
  pitch.sync_if_needed([&](f64 value) { source.set_pitch(absolute_pitch(value)); });
  looping.sync_if_needed([&](bool value) { source.set_looping(value); });
  panning.sync_if_needed([&](f32 value) { source.set_panning(clamp_panning(value)); });
  gain.sync_if_needed([&](f32 value) { source.set_gain(value); });
  spatial_blend.sync_if_needed([&](f32 value) { source.set_spatial_blend(clamp_unit(value)); });
  // The status is carried out through the source's own calls rather than written to its field.
  status.sync_if_needed([&](sound::Status value) {
    switch (value) {
      case sound::Status::Playing:
        source.play();
        break;
      case sound::Status::Paused:
        source.pause();
        break;
      case sound::Status::Stopped:
        Log::verify(source.stop());
        break;
    }
  });
  audio_bus.sync_if_needed([&](const std::string& value) { source.set_bus(value); });
}

void Sound::on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) {
  // The comparison is with the last transform sent, not the last one seen, so small moves add up:
  // three steps of 0.0004 make 0.0012 and pass the threshold of 0.001. Smaller changes return
  // before the context is locked.
  if (native_.is_none() || !moved_beyond_epsilon(new_global_transform, placed_at_)) return;
  auto state = context.sound_context.native().state();
  if (auto found = state->sources.try_borrow_mut(native_)) {
    (*found)->set_position(glm::vec3(new_global_transform[3]));
    // Updated only once the position has reached the source, so a move that found no source is not
    // counted as sent.
    placed_at_ = new_global_transform;
  }
}

void Sound::update(NodeUpdateContext& context) {
  if (native_.is_none()) return;
  auto state = context.sound_context.native().state();
  auto found = state->sources.try_borrow(native_);
  // If the source is gone, the node keeps the last status and time it read.
  if (!found) return;
  // Read back without flags: the values came from the source and need not go back to it.
  status.get_value_mut_silent() = (*found)->status;
  playback_time.get_value_mut_silent() = seconds_of((*found)->playback_time());
}

// False only for a play-once sound that has stopped. A paused one stays alive, and so does a
// stopped sound without play_once.
bool Sound::is_alive() const { return !(play_once.get() && status.get() == sound::Status::Stopped); }

// The mixer does not learn of the removal by itself: without this the source would stay in its
// pool with no node to control it.
void Sound::on_removed_from_graph(Graph& graph) {
  graph.sound_context.remove_sound(native_, base.name_str());
  native_ = {};
}

// Reports a buffer that is missing, was never requested or failed to load. One that is still
// loading passes, since create_native waits for it.
std::expected<void, std::string> Sound::validate(const Scene& scene) const {
  (void)scene;
  const std::optional<SoundBufferResource>& value = buffer.get();
  if (!value) return std::unexpected(std::string("Sound buffer is not set, the sound won't play!"));
  // Held to the end of the method, because the error inspected below lives inside the locked
  // state.
  const auto header = value->untyped.lock();
  if (header->state.is_unloaded())
    return std::unexpected(std::string("Sound buffer is unloaded because it was never requested."));
  if (const ResourceState::LoadError* failed = header->state.as_load_error()) {
    if (failed->error.is_empty())
      return std::unexpected(std::string("Sound buffer is failed to load, the reason is unknown!"));
    return std::unexpected(
        fmt::format("Sound buffer is failed to load. Reason: {}", failed->error.to_string()));
  }
  return {};
}

// ---- Registry and saved form ---------------------------------------------------------------------

GraphNodeConstructor<Node, Graph> Sound::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Sound>().with_group("Sound").with_variant(
      "Sound Source", [](Graph&) {
        return VariantResult<Node>::owned(SoundBuilder(BaseBuilder().with_name("Sound Source")).build_node());
      });
}

VisitResult Sound::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Buffer", buffer, visitor));
  TORVU_VISIT_TRY(torvu::visit("PlayOnce", play_once, visitor));
  TORVU_VISIT_TRY(torvu::visit("Gain", gain, visitor));
  TORVU_VISIT_TRY(torvu::visit("Panning", panning, visitor));
  TORVU_VISIT_TRY(torvu::visit("Status", status, visitor));
  TORVU_VISIT_TRY(torvu::visit("Looping", looping, visitor));
  TORVU_VISIT_TRY(torvu::visit("Pitch", pitch, visitor));
  TORVU_VISIT_TRY(torvu::visit("Radius", radius, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxDistance", max_distance, visitor));
  TORVU_VISIT_TRY(torvu::visit("RolloffFactor", rolloff_factor, visitor));
  // Fields newer files have: an older or broken entry keeps the value.
  (void)torvu::visit("LowpassCutoffHz", lowpass_cutoff_hz, visitor);
  (void)torvu::visit("ReverbSend", reverb_send, visitor);
  (void)torvu::visit("PlaybackTime", playback_time, visitor);
  // An error here ends the visit, unlike for the optional entries around it.
  TORVU_VISIT_TRY(torvu::visit("SpatialBlend", spatial_blend, visitor));
  (void)torvu::visit("AudioBus", audio_bus, visitor);
  // A file can hold any number as the time, so it is put in range silently, without marking a
  // change. The handle and the refused buffer belong to the node as it was before reading;
  // clearing them lets the next synchronisation build a source from the loaded values.
  if (visitor.is_reading()) {
    playback_time.get_value_mut_silent() = sanitised_playback_time(playback_time.get());
    native_ = {};
    refused_buffer_.reset();
  }
  return {};
}

// Consumes the builder: the base, the buffer and the bus name are moved out of it. Apart from the
// playback time, the values are stored as given.
Sound SoundBuilder::build_sound() && {
  Sound node(std::move(base_builder_).build_base());
  node.buffer = InheritableVariable<std::optional<SoundBufferResource>>(std::move(buffer_));
  node.play_once = InheritableVariable<bool>(play_once_);
  node.gain = InheritableVariable<f32>(gain_);
  node.panning = InheritableVariable<f32>(panning_);
  node.status = InheritableVariable<sound::Status>(status_);
  node.looping = InheritableVariable<bool>(looping_);
  node.pitch = InheritableVariable<f64>(pitch_);
  node.radius = InheritableVariable<f32>(radius_);
  node.max_distance = InheritableVariable<f32>(max_distance_);
  node.rolloff_factor = InheritableVariable<f32>(rolloff_factor_);
  node.lowpass_cutoff_hz = InheritableVariable<f32>(lowpass_cutoff_hz_);
  node.reverb_send = InheritableVariable<f32>(reverb_send_);
  // Whole seconds and the remainder are converted apart and then added, which keeps the fraction
  // precise until the final narrowing: 2500000000 nanoseconds become 2 + 0.5 = 2.5.
  node.playback_time = InheritableVariable<f32>(Sound::sanitised_playback_time(
      static_cast<f32>(static_cast<f64>(playback_time_.count() / 1'000'000'000) +
                       static_cast<f64>(playback_time_.count() % 1'000'000'000) / 1e9)));
  node.spatial_blend = InheritableVariable<f32>(spatial_blend_);
  node.audio_bus = InheritableVariable<std::string>(std::move(audio_bus_));
  return node;
}

// Adding the node makes no source yet; that happens when the graph first synchronises it.
Handle<Node> SoundBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
