#pragma once

// What the client's sound passes keep between frames: the map's ambience, the room at the
// listener, the tinnitus and wind mixes and their two loops, the sources the sound-effects pass
// tracks, the local shot and landing sounds, and the buffers the map load keeps warm. The frame's
// mix pass and sound-effects pass write it; the tick asks for a landing sound and the network
// handlers give the local tinnitus level and the plant instant. The output device the mix plays
// on is opened by the plugin's start and reopened on a device change.
#include <optional>
#include <utility>
#include <vector>

#include "client/audio/ambient_sounds.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/audio/room_estimator.hpp"
#include "client/audio/sound_class.hpp"
#include "client/audio/tinnitus.hpp"
#include "client/audio/wind.hpp"
#include "client/state/optional_box.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Node;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

struct AudioState {
  using NodeHandle = torvu::Handle<torvu::Node>;
  using SoundBufferResource = torvu::Resource<torvu::sound::SoundBuffer>;

  // The map's ambience beds; none when its map has no "ambience_" marker.
  OptionalBox<AmbientSoundSystem> ambient_sounds;
  RoomEstimator room_estimator;
  SoundTracker sound_tracker;
  TinnitusAccumulator tinnitus_accumulator;
  WindAccumulator wind_accumulator;
  // Seconds since the last mixer report.
  game::f32 bus_dbg_timer = 0.0f;
  game::f32 dryfire_cooldown = 0.0f;
  // Seconds since the plant, counted by the frame's own clock.
  game::f32 bomb_beep_elapsed = 0.0f;
  // The local shot still playing, which the next shot of the same weapon cuts off.
  std::optional<std::pair<game::WeaponType, NodeHandle>> current_weapon_sound;
  // The fall speed of a landing the tick asked to be heard.
  std::optional<game::f32> pending_land_sound;
  game::f32 last_land_sound_time = 0.0f;
  // The sign of the walking bob at the last frame: a step falls on each change.
  bool footstep_bob_sin_positive = false;
  NodeHandle tinnitus_loop_handle;
  std::optional<SoundBufferResource> tinnitus_loop_buffer;
  NodeHandle wind_loop_handle;
  std::optional<SoundBufferResource> wind_loop_buffer;
  // Held for the map's lifetime so that its first sounds play without a load.
  std::vector<SoundBufferResource> preloaded_sound_buffers;
  // The local player's ring as the server last gave it.
  game::f32 local_tinnitus_level = 0.0f;
  // None before the start opened it or after a device failed.
  OptionalBox<GameAudioOutput> audio_output;
};

}  // namespace varlen::client
