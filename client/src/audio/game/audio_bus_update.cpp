/*
 * Shapes the mix from what the viewed player hears: room reverb, tinnitus, wind, ambience and the
 * volume settings. mix_room_tinnitus_and_wind advances the room estimator and the two accumulators
 * in AudioState and writes the results to the mixer's buses. mix_ambience_loops_and_volumes turns
 * the same accumulators into gains for two endless loops, so these follow the current frame only
 * when it runs second. It also copies the settings into the shared AudioMixGlobals, sets the
 * limiter's drive and logs the mixer's state about once a second.
 */
#include "client/audio/game/audio_bus_update.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include <glm/geometric.hpp>

#include "client/audio/audio_gains.hpp"
#include "client/audio/sound_playback.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/received/local_senses.hpp"
#include "client/state/received/remote_players.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client {

using game::f32;
using game::PlayerId;
using game::usize;
namespace proto = game::protocol;

namespace audio_bus_update_cpp {

using NodeHandle = torvu::Handle<torvu::Node>;

constexpr std::string_view kAudioTarget = "client::audio";
constexpr std::string_view kWindLoopPath = "data/sounds/player/fast.ogg";

// Whose ears the mix follows: the local player, the followed one, or nobody in free roam.
std::optional<PlayerId> viewed_player(const Spectating& spectating, const ConnectionState& connection) {
  // A death camera still hears with the local player's ears. An empty result is an ordinary
  // answer, and the two input functions below turn it into 0.
  switch (spectating.spectator_mode) {
    case SpectatorMode::None:
    case SpectatorMode::DeathCam:
      return connection.my_player_id;
    case SpectatorMode::FollowPlayer:
      return spectating.spectated_player_id;
    case SpectatorMode::FreeRoam:
      break;
  }
  return std::nullopt;
}

const proto::NetworkPlayer* remote_record(const RemotePlayers& remote, std::optional<PlayerId> player) {
  if (!player) return nullptr;
  const auto found = remote.remote_players.find(*player);
  return found == remote.remote_players.end() ? nullptr : &found->second;
}

bool is_local(const ConnectionState& connection, std::optional<PlayerId> player) {
  // Two empty optionals compare equal, so the engaged test has to come first: with nobody viewed,
  // the answer is false whatever the own id holds.
  return player && connection.my_player_id == player;
}

f32 tinnitus_input(const LocalSenses& senses, const RemotePlayers& remote, const ConnectionState& connection,
                   std::optional<PlayerId> player) {
  if (is_local(connection, player)) return senses.local_tinnitus_level;
  const proto::NetworkPlayer* record = remote_record(remote, player);
  return record ? record->tinnitus_level : 0.0f;
}

// Wind follows the full speed in three dimensions, falling included: a velocity of (3, 4, 0) gives
// 5. A dead or unknown player gives 0, so a corpse's last velocity makes no wind.
f32 wind_input(const game::PlayerState& local_player, const RemotePlayers& remote,
               const ConnectionState& connection, std::optional<PlayerId> player) {
  if (is_local(connection, player))
    return local_player.is_alive ? glm::length(local_player.velocity.vec()) : 0.0f;
  const proto::NetworkPlayer* record = remote_record(remote, player);
  return record && record->is_alive ? glm::length(record->velocity) : 0.0f;
}

// Looks at the first effect alone, so the low-pass of the Gameplay bus and the limiter of the
// primary bus are found just when they stand first in their chains. Callers must expect null for
// an empty chain or another kind of effect.
template <class Effect>
Effect* first_effect(torvu::sound::AudioBus& bus) {
  return bus.effects.empty() ? nullptr : bus.effects.front().get_if<Effect>();
}

void apply_bus_mix(torvu::sound::AudioBusGraph& buses, const TinnitusMix& mix) {
  for (auto& bus : buses.buses) {
    if (bus.name == "Reverb") {
      bus.gain = mix.reverb_gain;
    } else if (bus.name == "Ambient") {
      bus.gain = mix.ambient_gain;
    } else if (bus.name == "Gameplay") {
      bus.gain = mix.gameplay_gain;
      if (auto* filter = first_effect<torvu::sound::LowPassFilterEffect>(bus))
        filter->set_cutoff_frequency_hz(mix.cutoff_hz);
    }
  }
}

// One second of the three-tone ring, mono at 44 100 Hz.
torvu::SoundBufferResource tinnitus_buffer() {
  // Whole-hertz tones complete whole cycles in one second, so the last sample runs into the first
  // without a click when looped. The 799, 800 and 801 Hz tones beat once a second: near the start
  // they add up to about 3 × 0.117 = 0.351, and half a second later the sum has shrunk to about
  // 0.117.
  constexpr f32 kTwoPi = 6.2831853f;
  std::vector<f32> samples(44100);
  for (usize n = 0; n < samples.size(); ++n) {
    const f32 t = static_cast<f32>(n) / 44100.0f;
    samples[n] = 0.117f * (std::sin(kTwoPi * 800.0f * t) + std::sin(kTwoPi * 801.0f * t) +
                           std::sin(kTwoPi * 799.0f * t));
  }
  auto buffer = torvu::sound::new_generic_sound_buffer(torvu::sound::DataSource::raw(44100, 1, std::move(samples)));
  if (!buffer) torvu::panic("raw buffer construction should not fail");
  return *buffer;
}

// The loop's node when it is a live sound; otherwise a new one (a lost node would leave the loop
// silent for good), unless the sources are over the cap.
torvu::Sound* ensure_loop(torvu::Graph& graph, NodeHandle& handle, const torvu::SoundBufferResource& buffer) {
  if (torvu::Sound* sound = graph.try_get_as_mut<torvu::Sound>(handle)) return sound;
  if (sound_sources_over_cap(graph)) return nullptr;
  // The new handle overwrites the lost one in AudioState, so the next call finds this node instead
  // of stacking a second loop. The loop plays on Primary, apart from the three buses whose gains
  // apply_bus_mix changes.
  handle = torvu::SoundBuilder(torvu::BaseBuilder())
               .with_buffer(buffer)
               .with_status(torvu::sound::Status::Playing)
               .with_looping(true)
               .with_audio_bus("Primary")
               .build(graph);
  return graph.try_get_as_mut<torvu::Sound>(handle);
}

// A volume is never below 0; a value that is not finite (1e39 in settings.json reads as +inf)
// takes the field's default. 120 dB above unity is far past anything audible and keeps every
// product of the mix finite (1e38 in a file would make the reverb's gain infinite).
constexpr f32 kLoudestVolume = 1e6f;
// The finite test must come before the clamp, since clamping NaN yields NaN. So -0.5 becomes 0,
// 2e6 becomes 1e6, and NaN becomes the fallback, itself clamped to the same range.
f32 floored(f32 value, f32 fallback) {
  return std::clamp(std::isfinite(value) ? value : fallback, 0.0f, kLoudestVolume);
}

void record_observations(ScenarioLink runner, const AudioState& audio, const torvu::sound::AudioBusGraph& buses) {
  std::optional<f32> reduction;
  const torvu::sound::AudioBus* primary = buses.try_get_bus(buses.root);
  if (primary && !primary->effects.empty())
    if (const auto* limiter = std::get_if<torvu::sound::LimiterEffect>(&primary->effects.front().value))
      reduction = limiter->peak_reduction_db_seen;
  runner.measure_mix(audio.tinnitus_accumulator.current, reduction);
}

void report_mixer(const torvu::sound::SoundContext& context) {
  std::string line;
  // NaN marks a missing limiter. It compares unequal to 0, so the test before the log line lets
  // the report through in that case, while a limiter that has seen nothing stays quiet.
  f32 peak_in = NAN;
  usize live = 0;
  std::map<std::string, usize> per_bus;
  {
    auto state = context.state();
    const torvu::sound::AudioBusGraph& buses = state->bus_graph;
    const torvu::sound::AudioBus* primary = buses.try_get_bus(buses.root);
    if (primary == nullptr) torvu::panic("The handle must be valid!");
    f32 drive = NAN, peak_red = NAN;
    if (!primary->effects.empty())
      if (const auto* limiter = std::get_if<torvu::sound::LimiterEffect>(&primary->effects.front().value))
        drive = limiter->input_gain_lin, peak_in = limiter->peak_input_seen, peak_red = limiter->peak_reduction_db_seen;
    line = fmt::format("[BUS-DBG] primary={:.4f} limiter_drive={:.4f} peak_in={:.4f} peak_red={:.2f}dB",
                       primary->gain, drive, peak_in, peak_red);
    for (const auto& bus : buses.buses) line += fmt::format(" {}={:.4f}", bus.name, bus.gain);
    for (const auto& source : state->sources) {
      ++live;
      ++per_bus[source.bus];
    }
  }
  // Until something reaches the limiter there is no level to report: a silent process (a bot,
  // a client started without sound) would write the same line every second.
  if (!(peak_in == 0.0f)) VLOG_INFO(kAudioTarget, "{}", line);
  if (live >= kSourceCap) {
    std::vector<std::string> counts;
    for (const auto& [bus, n] : per_bus) counts.push_back(fmt::format("{}={}", bus, n));
    VLOG_ERROR(kAudioTarget,
               "audio: sound-source pool reached {} alive sources (cap {}). That means looping sources are leaking "
               "— likely culprits: voice playback speakers not evicting, ambient markers from a previous map not "
               "unloaded on reload, smoke/fire ambient loops outliving their parent effect, or an in-game test "
               "cycle re-spawning loops without removing the prior instance. Per-bus source counts: {}",
               live, kSourceCap, fmt::join(counts, ", "));
  } else if (live >= kSourceWarnCap) {
    VLOG_WARN(kAudioTarget, "audio: sound-source pool at {} alive sources — past WARN cap {}, leak suspected (panic at {})",
              live, kSourceWarnCap, kSourceCap);
  }
}

}  // namespace audio_bus_update_cpp

bool sound_sources_over_cap(const torvu::Graph& graph) {
  return graph.sound_context.native().state()->sources.alive_count() >= kSourceCap;
}

MixVolumes mix_volumes(const GameSettings& s) {
  using audio_bus_update_cpp::floored;
  // A default-constructed GameSettings supplies the fallbacks, so each field falls back to its own
  // default: a NaN explosion volume takes d.explosion_volume and leaves the other fields alone.
  const GameSettings d;
  MixVolumes v;
  // Above the settings screen's 5 the master only drives the limiter harder.
  v.master = floored(s.master_volume, d.master_volume);
  v.combat = floored(s.combat_volume, d.combat_volume);
  v.explosion = floored(s.explosion_volume, d.explosion_volume);
  v.ambience = floored(s.ambience_volume, d.ambience_volume);
  v.movement = floored(s.movement_volume, d.movement_volume);
  v.ui = floored(s.ui_volume, d.ui_volume);
  v.tinnitus = floored(s.tinnitus_volume, d.tinnitus_volume);
  v.reverb = floored(s.reverb_volume, d.reverb_volume);
  return v;
}

void mix_room_tinnitus_and_wind(AudioState& audio, const MapScene& map_scene, const Spectating& spectating,
                                const LocalSenses& senses, const ConnectionState& connection,
                                const game::PlayerState& local_player, const RemotePlayers& remote,
                                torvu::Handle<torvu::Node> camera, torvu::Graph& graph, f32 dt) {
  using namespace audio_bus_update_cpp;
  const torvu::sound::SoundContext& context = graph.sound_context.native();
  // The room at the listener, seen along the camera's axes.
  const glm::vec3 listener = context.state()->listener.position;
  // In this column-major matrix, columns 1 and 2 are the camera's y and z axes in world space. The
  // position comes from the sound listener instead of the camera.
  const glm::mat4& axes = graph[camera].base().global_transform();
  audio.room_estimator.update(graph, map_scene.surface_colliders, listener, glm::vec3(axes[1]),
                              glm::vec3(axes[2]), dt);
  apply_reverb(audio.room_estimator.current, context.state()->bus_graph);
  // Tinnitus and wind of the viewed player on the buses.
  const std::optional<PlayerId> viewed = viewed_player(spectating, connection);
  const f32 level = tinnitus_input(senses, remote, connection, viewed);
  check_audio_f32("tinnitus.set_level", level);
  // Both accumulators must be advanced before apply, because the mix combines the tinnitus state
  // with the wind level. They are not reset here when the viewed player changes; the new player's
  // input simply continues from the old state.
  audio.tinnitus_accumulator.set_level(level);
  audio.tinnitus_accumulator.tick(dt);
  audio.wind_accumulator.update(wind_input(local_player, remote, connection, viewed), dt);
  const TinnitusMix mix = audio.tinnitus_accumulator.apply(audio.wind_accumulator.level());
  apply_bus_mix(context.state()->bus_graph, mix);
}

void mix_ambience_loops_and_volumes(AudioState& audio, const GameSettings& settings, bool no_sound,
                                    ScenarioLink observer, torvu::Graph& graph,
                                    const torvu::ResourceManager& resources, f32 dt) {
  using namespace audio_bus_update_cpp;
  const torvu::sound::SoundContext& context = graph.sound_context.native();
  const glm::vec3 listener = context.state()->listener.position;
  // The ambience at the listener.
  if (audio.ambient_sounds) {
    audio.ambient_sounds->update(graph, listener, dt);
    if (observer)
      for (const AmbientZone& zone : audio.ambient_sounds->zones) observer.measure_ambient_gain(zone.stem, zone.gain);
  }
  // What a scenario measures of the mix.
  if (observer) record_observations(observer, audio, context.state()->bus_graph);
  AudioMixGlobals& globals = audio_mix_globals();
  // The ring.
  if (!audio.tinnitus_loop_buffer) audio.tinnitus_loop_buffer = tinnitus_buffer();
  const f32 active = audio.tinnitus_accumulator.active();
  check_audio_f32("tinnitus_loop.active", active);
  // The exponent below 1 lifts faint ringing: at volume 1, an activity of 0.5 gives 0.5^0.7 ×
  // 0.42, about 0.26, instead of 0.21, and 1 gives 0.42. The activity must not be negative, as a
  // fractional power of it would be NaN.
  const f32 ring_gain = std::pow(active, 0.7f) * 0.42f * globals.vol_tinnitus;
  check_audio_f32("tinnitus_loop.gain", ring_gain);
  if (torvu::Sound* ring = ensure_loop(graph, audio.tinnitus_loop_handle, *audio.tinnitus_loop_buffer))
    ring->set_gain(ring_gain);
  // The local wind.
  if (!audio.wind_loop_buffer)
    audio.wind_loop_buffer = resources.request<torvu::sound::SoundBuffer>(std::string(kWindLoopPath));
  const f32 wind_level = audio.wind_accumulator.level();
  check_audio_f32("wind_loop.level", wind_level);
  const f32 base_gain = audio_gain("fast");
  check_audio_f32("wind_loop.base_gain", base_gain);
  // The level is clamped, so the wind can reach but not exceed the file's own gain times the
  // combat volume: 1.4 counts as 1.
  const f32 wind_gain = base_gain * std::clamp(wind_level, 0.0f, 1.0f) * globals.vol_combat;
  check_audio_f32("wind_loop.gain", wind_gain);
  if (torvu::Sound* wind = ensure_loop(graph, audio.wind_loop_handle, *audio.wind_loop_buffer)) wind->set_gain(wind_gain);
  // The volume settings; values above used the last frame's.
  const MixVolumes volumes = mix_volumes(settings);
  // The master volume acts as the limiter's input gain and not as a bus gain, so raising it pushes
  // the mix into limiting. It has no effect if the primary bus does not lead with a limiter.
  const f32 drive = volumes.master * kLimiterDrivePerMaster;
  check_audio_f32("apply_primary_gain.gain", drive);
  {
    auto state = context.state();
    torvu::sound::AudioBus* primary = state->bus_graph.try_get_bus_mut(state->bus_graph.root);
    if (primary == nullptr) torvu::panic("The handle must be valid!");
    if (auto* limiter = first_effect<torvu::sound::LimiterEffect>(*primary)) limiter->set_input_gain_lin(drive);
    if (no_sound) primary->gain = 0.0f;
  }
  // Written after the loop gains above were computed, so a changed tinnitus or combat volume
  // reaches the ring and the wind one frame later. spawn_3d_track reads the same globals when it
  // starts a sound.
  globals.vol_combat = volumes.combat;
  globals.vol_explosion = volumes.explosion;
  globals.vol_ambience = volumes.ambience;
  globals.vol_movement = volumes.movement;
  globals.vol_ui = volumes.ui;
  globals.vol_tinnitus = volumes.tinnitus;
  globals.vol_reverb = volumes.reverb;
  // The mixer's state in the log once a second.
  if (audio.bus_dbg_timer >= 1.0f) {
    // The timer is tested before dt is added, and the remainder is dropped: from 0 with dt 0.4 it
    // reaches 1.2 after three frames, and the fourth reports and leaves 0.4.
    report_mixer(context);
    audio.bus_dbg_timer = 0.0f;
  }
  audio.bus_dbg_timer += dt;
}

}  // namespace varlen::client
