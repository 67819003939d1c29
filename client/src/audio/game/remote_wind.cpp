// Every other fast-moving player's own wind: a looping sound at the player, built the first frame
// its smoothed speed passes 20 m/s and kept (at gain 0 when slow again) until death or leaving.
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "client/audio/game/remote_wind.hpp"

#include "client/audio/audio_gains.hpp"
#include "client/audio/game/audio_bus_update.hpp"
#include "client/audio/sound_class.hpp"
#include "client/audio/sound_playback.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/shown/audio_state.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

using game::f32;
using game::PlayerId;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace remote_wind_cpp {

// The ceiling of the player-wind class, -10 dB.
constexpr f32 kWindCeiling = 0.31622776f;

// Does nothing for an empty handle or a node the graph no longer holds, so callers need not check
// first.
void remove_live(torvu::Graph& graph, NodeHandle handle) {
  if (graph.try_get_node(handle)) graph.remove_node(handle);
}

// No gain is set here: the caller must set it in the same frame, or the loop would sound at the
// builder's default.
NodeHandle build_wind(torvu::Graph& graph, const torvu::SoundBufferResource& buffer, glm::vec3 at) {
  return torvu::SoundBuilder(
             torvu::BaseBuilder().with_local_transform(torvu::TransformBuilder().with_local_position(at).build()))
      .with_buffer(buffer)
      .with_status(torvu::sound::Status::Playing)
      .with_looping(true)
      .with_play_once(false)
      .with_pitch(1.0)
      .with_panning(0.0f)
      .with_radius(1.0f)
      .with_max_distance(35.0f)
      .with_rolloff_factor(1.3f)
      .with_lowpass_cutoff_hz(std::numeric_limits<f32>::infinity())
      .with_reverb_send(0.15f)
      .with_spatial_blend(1.0f)
      .with_audio_bus("Gameplay")
      .build(graph);
}

}  // namespace remote_wind_cpp

// Advances each remote player's smoothed speed and drives one looping sound from it. The state
// entry owns the sound's handle, so whatever drops or resets the entry must also remove the node.
// The viewed player is skipped in the loop but keeps its entry while still listed in
// remote_players.
void update_remote_wind_loops(const RemotePlayers& remote, const RemoteAnimations& animations, AudioState& audio,
                              std::optional<PlayerId> viewed, torvu::Scene& scene,
                              const torvu::ResourceManager& resources, f32 dt) {
  using namespace remote_wind_cpp;
  torvu::Graph& graph = scene.graph;
  const f32 base = audio_gain("fast");
  for (const auto& [id, peer] : remote.remote_players) {
    if (viewed == id) continue;
    RemoteWindState& state = audio.remote_wind_states[id];
    if (!peer.is_alive) {
      // The node goes before the handle is cleared, since the handle is the only way to reach it
      // here. Zeroing the speed makes a respawned player build up wind from rest instead of
      // resuming at the old level.
      remove_live(graph, state.handle);
      state.handle = {};
      state.acc.smoothed_speed = 0.0f;
      continue;
    }
    // The animation's smoothed velocity is preferred; the velocity in the player's record serves
    // only until an animation state exists.
    const auto anim = animations.remote_anim_states.find(id);
    const f32 speed = glm::length(anim != animations.remote_anim_states.end() ? anim->second.smoothed_velocity
                                                                          : peer.velocity);
    state.acc.update(speed, dt);
    const f32 level = state.acc.level();
    const glm::vec3 at = peer.position;
    if (state.handle.is_none()) {
      // The handle stays empty on this path, so the spawn is tried again next frame, with the
      // speed still being smoothed meanwhile. The cap blocks only new sounds; a loop that already
      // exists is updated below regardless.
      if (level <= 0.0f || sound_sources_over_cap(graph)) continue;
      check_audio_f32("remote_wind.spawn.x", at.x);
      check_audio_f32("remote_wind.spawn.y", at.y);
      check_audio_f32("remote_wind.spawn.z", at.z);
      // The buffer is requested at the first spawn and then shared by all later ones.
      if (!audio.wind_loop_buffer)
        audio.wind_loop_buffer = resources.request<torvu::sound::SoundBuffer>("data/sounds/player/fast.ogg");
      state.handle = build_wind(graph, *audio.wind_loop_buffer, at);
    }
    check_audio_f32("remote_wind.update.level", level);
    check_audio_f32("remote_wind.update.base_gain", base);
    check_audio_f32("remote_wind.update.pos.x", at.x);
    check_audio_f32("remote_wind.update.pos.y", at.y);
    check_audio_f32("remote_wind.update.pos.z", at.z);
    // The ceiling applies before the combat volume, so that volume scales the capped value. With
    // level 0.5, base 1.0 and volume 0.5, the product 0.5 is cut to about 0.316 and the gain
    // becomes about 0.158.
    const f32 gain = std::min(std::clamp(level, 0.0f, 1.0f) * base, kWindCeiling) * audio_mix_globals().vol_combat;
    check_audio_f32("remote_wind.update.gain", gain);
    if (torvu::Sound* sound = graph.try_get_as_mut<torvu::Sound>(state.handle)) {
      if (sound->base.local_transform().position().get() != at)
        sound->base.local_transform_mut().set_position(at);
      if (sound->gain.get() != gain) sound->set_gain(gain);
    }
  }
  // Players who left are not visited by the loop above, so their nodes are removed here, before
  // the entry holding the handle is erased.
  std::erase_if(audio.remote_wind_states, [&](const auto& entry) {
    if (remote.remote_players.contains(entry.first)) return false;
    remove_live(graph, entry.second.handle);
    return true;
  });
}

}  // namespace varlen::client
