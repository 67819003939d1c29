#pragma once

// The sound source node: a plain description of one sound of the scene (buffer, gain, pitch,
// distances, filter and reverb settings, playing status) that owns at most one native source in
// the scene's sound context. Each graph update copies the fields changed through the setters
// into that source and reads its status and playback time back; a play-once node leaves the
// graph once its sound has stopped.
#include <chrono>
#include <limits>
#include <optional>
#include <string>

#include <glm/mat4x4.hpp>

#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/source.hpp"

namespace torvu {

class Graph;

using SoundBufferResource = Resource<sound::SoundBuffer>;

// A sound's status is saved as a region holding "Id" (0 Stopped, 1 Playing, 2 Paused).
template <>
struct VisitTraits<sound::Status> {
  static VisitResult visit(std::string_view name, sound::Status& value, Visitor& visitor) {
    return sound::visit_status(name, value, visitor);
  }
};

class Sound final : public NodeOf<Sound> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("28621735-8cd1-4fad-8faf-ecd24bf8aa99");

  Base base;
  InheritableVariable<std::optional<SoundBufferResource>> buffer{std::nullopt};
  InheritableVariable<bool> play_once{false};
  InheritableVariable<f32> gain{1.0f};
  InheritableVariable<f32> panning{0.0f};
  InheritableVariable<sound::Status> status{sound::Status::Stopped};
  InheritableVariable<bool> looping{false};
  InheritableVariable<f64> pitch{1.0};
  InheritableVariable<f32> radius{10.0f};
  InheritableVariable<f32> max_distance{std::numeric_limits<f32>::max()};
  InheritableVariable<f32> rolloff_factor{1.0f};
  // Cut-off of the source's one-pole low-pass filter in hertz; +inf leaves it unfiltered.
  InheritableVariable<f32> lowpass_cutoff_hz{std::numeric_limits<f32>::infinity()};
  // Share of the signal sent to the reverb bus: 1 all of it, 0 dry.
  InheritableVariable<f32> reverb_send{1.0f};
  InheritableVariable<f32> playback_time{0.0f};  // seconds
  InheritableVariable<f32> spatial_blend{1.0f};  // 0 two-dimensional, 1 fully positional
  InheritableVariable<std::string> audio_bus{std::string("Primary")};

  Sound() = default;
  explicit Sound(Base b) : base(std::move(b)) {}
  // Every field with its flags; the copy makes a native source of its own.
  Sound(const Sound& other);
  Sound& operator=(const Sound& other);
  Sound(Sound&&) noexcept = default;
  Sound& operator=(Sound&&) noexcept = default;

  // Empty while the node has no native source; otherwise a live source only this node removes.
  Handle<sound::SoundSource> native() const { return native_; }

  // The setters apply the rules of their fields, mark the value MODIFIED and NEED_SYNC and give
  // the previous value.
  std::optional<SoundBufferResource> set_buffer(std::optional<SoundBufferResource> value);
  bool set_play_once(bool value) { return play_once.replace_and_mark(value); }
  f32 set_gain(f32 value) { return gain.replace_and_mark(value); }
  f32 set_panning(f32 value);  // clamped to [-1, 1]
  sound::Status set_status(sound::Status value) { return status.replace_and_mark(value); }
  sound::Status play() { return set_status(sound::Status::Playing); }
  sound::Status pause() { return set_status(sound::Status::Paused); }
  sound::Status stop() { return set_status(sound::Status::Stopped); }
  bool set_looping(bool value) { return looping.replace_and_mark(value); }
  f64 set_pitch(f64 value);  // its absolute value
  f32 set_radius(f32 value) { return radius.replace_and_mark(value); }
  f32 set_max_distance(f32 value) { return max_distance.replace_and_mark(value); }
  f32 set_rolloff_factor(f32 value) { return rolloff_factor.replace_and_mark(value); }
  f32 set_lowpass_cutoff_hz(f32 value);  // not above 0 (NaN too) becomes 0
  f32 set_reverb_send(f32 value);        // clamped to [0, 1]
  f32 set_playback_time(f32 seconds);    // NaN and negatives 0, +inf the largest finite value
  f32 set_spatial_blend(f32 value);      // clamped to [0, 1]
  std::string set_audio_bus(std::string value) { return audio_bus.replace_and_mark(std::move(value)); }

  // The stored form of each ruled field, also used by reflection and loading.
  static f32 clamp_panning(f32 value);
  static f64 absolute_pitch(f64 value);
  static f32 raised_cutoff(f32 value);
  static f32 clamp_unit(f32 value);
  static f32 sanitised_playback_time(f32 seconds);

  void on_removed_from_graph(Graph& graph) override;
  void sync_native(Handle<Node> self, NativeSyncContext& context) override;
  void on_global_transform_changed(const glm::mat4& new_global_transform,
                                   NativeSyncContext& context) override;
  bool is_alive() const override;
  void update(NodeUpdateContext& context) override;
  std::expected<void, std::string> validate(const Scene& scene) const override;

  // Group "Sound", variant "Sound Source".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", then every field under its saved name; a broken "LowpassCutoffHz", "ReverbSend",
  // "PlaybackTime" or "AudioBus" keeps the field's value.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Sound, "torvu_impl::scene::sound::Sound", "torvu-impl", reflect_doc(" Sound source."),
      reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
      TORVU_FIELD(buffer).display_name("Buffer").setter<&Sound::set_buffer>(),
      TORVU_FIELD(play_once).display_name("Play Once").setter<&Sound::set_play_once>(),
      TORVU_FIELD(gain).display_name("Gain").min(0.0).step(0.05).setter<&Sound::set_gain>(),
      TORVU_FIELD(panning)
          .display_name("Panning")
          .min(-1.0)
          .max(1.0)
          .step(0.05)
          .setter<&Sound::set_panning>(),
      TORVU_FIELD(status).display_name("Status").setter<&Sound::set_status>(),
      TORVU_FIELD(looping).display_name("Looping").setter<&Sound::set_looping>(),
      TORVU_FIELD(pitch).display_name("Pitch").min(0.0).step(0.05).setter<&Sound::set_pitch>(),
      TORVU_FIELD(radius).display_name("Radius").min(0.0).step(0.05).setter<&Sound::set_radius>(),
      TORVU_FIELD(max_distance)
          .display_name("Max Distance")
          .min(0.0)
          .step(0.05)
          .setter<&Sound::set_max_distance>(),
      TORVU_FIELD(rolloff_factor)
          .display_name("Rolloff Factor")
          .min(0.0)
          .step(0.05)
          .setter<&Sound::set_rolloff_factor>(),
      TORVU_FIELD(lowpass_cutoff_hz)
          .display_name("Lowpass Cutoff Hz")
          .doc(
              " Per-source low-pass cut-off in hertz, driving a one-pole low-pass filter on the native "
              "source. "
              "Gameplay code sets it from a continuous function of wall count and distance (smooth occlusion "
              "and air absorption, no per-tier bus routing). Positive infinity disables the filter.")
          .setter<&Sound::set_lowpass_cutoff_hz>(),
      TORVU_FIELD(reverb_send)
          .display_name("Reverb Send")
          .doc(" Aux reverb-bus send level: 1.0 full send, 0.0 dry only. Loud classes such as gunshots set "
               "1.0, quiet classes such as footsteps set it low.")
          .setter<&Sound::set_reverb_send>(),
      TORVU_FIELD(playback_time).display_name("Playback Time").min(0.0).setter<&Sound::set_playback_time>(),
      TORVU_FIELD(spatial_blend).display_name("Spatial Blend").setter<&Sound::set_spatial_blend>(),
      TORVU_FIELD(audio_bus)
          .display_name("Audio Bus")
          .doc(" A name of a sound effect to which the sound will attach to when instantiated."))

 private:
  void create_native(NativeSyncContext& context);
  void copy_changes(NativeSyncContext& context);

  Handle<sound::SoundSource> native_;
  // The transform whose translation the source was last placed at: small moves add up.
  glm::mat4 placed_at_{1.0f};
  // A streaming buffer another source held when the source was to be made: tried again once the
  // node's buffer changes.
  std::optional<std::optional<SoundBufferResource>> refused_buffer_;
};

class SoundBuilder {
 public:
  explicit SoundBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

#define TORVU_SOUND_BUILDER_SETTER(name, type) \
  SoundBuilder& with_##name(type value)& {     \
    name##_ = std::move(value);                \
    return *this;                              \
  }                                            \
  SoundBuilder&& with_##name(type value)&& { return std::move(with_##name(std::move(value))); }
  TORVU_SOUND_BUILDER_SETTER(buffer, std::optional<SoundBufferResource>)
  TORVU_SOUND_BUILDER_SETTER(play_once, bool)
  TORVU_SOUND_BUILDER_SETTER(gain, f32)
  TORVU_SOUND_BUILDER_SETTER(panning, f32)
  TORVU_SOUND_BUILDER_SETTER(status, sound::Status)
  TORVU_SOUND_BUILDER_SETTER(looping, bool)
  TORVU_SOUND_BUILDER_SETTER(pitch, f64)
  TORVU_SOUND_BUILDER_SETTER(radius, f32)
  TORVU_SOUND_BUILDER_SETTER(max_distance, f32)
  TORVU_SOUND_BUILDER_SETTER(rolloff_factor, f32)
  TORVU_SOUND_BUILDER_SETTER(lowpass_cutoff_hz, f32)
  TORVU_SOUND_BUILDER_SETTER(reverb_send, f32)
  TORVU_SOUND_BUILDER_SETTER(playback_time, std::chrono::nanoseconds)
  TORVU_SOUND_BUILDER_SETTER(spatial_blend, f32)
  TORVU_SOUND_BUILDER_SETTER(audio_bus, std::string)
#undef TORVU_SOUND_BUILDER_SETTER

  // Every field MODIFIED only (not NEED_SYNC): the first synchronisation makes the source from
  // the values as they are.
  Sound build_sound() &&;
  Node build_node() && { return Node(std::move(*this).build_sound()); }
  // Added to `graph` at its next free handle, under the root.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  std::optional<SoundBufferResource> buffer_;
  bool play_once_ = false;
  f32 gain_ = 1.0f;
  f32 panning_ = 0.0f;
  sound::Status status_ = sound::Status::Stopped;
  bool looping_ = false;
  f64 pitch_ = 1.0;
  f32 radius_ = 10.0f;
  f32 max_distance_ = std::numeric_limits<f32>::max();
  f32 rolloff_factor_ = 1.0f;
  f32 lowpass_cutoff_hz_ = std::numeric_limits<f32>::infinity();
  f32 reverb_send_ = 1.0f;
  std::chrono::nanoseconds playback_time_{0};
  f32 spatial_blend_ = 1.0f;
  std::string audio_bus_ = "Primary";
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Sound)

}  // namespace torvu
