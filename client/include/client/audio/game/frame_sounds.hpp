#pragma once

// The frame's sound-effects pass: the requests the message handlers, the tick and the effects left
// in their sound cues, each played once; the frame empties the cues after the pass.
#include <functional>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "client/audio/game/bomb_countdown.hpp"
#include "client/audio/scheduled_audio.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/queues/net_sound_cues.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "client/state/shown/audio_state.hpp"
#include "client/state/shown/sound_schedule.hpp"
#include "game/player.hpp"
#include "game/protocol/enums.hpp"
#include "game/surface_material.hpp"

namespace torvu {
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

// What the pass reads of the rest of the game, and what it moves beside the sound state: the
// planted bomb's countdown.
struct SfxFrame {
  // The sounds the producers asked for since the last pass.
  const NetSoundCues& net;
  const TickSoundCues& tick;
  const FxSoundCues& fx;
  const game::PlayerState& local_player;
  SpectatorMode spectator_mode = SpectatorMode::None;
  // The game clock at this frame, and the phase of the walking bob, whose sign changes are steps.
  game::f32 elapsed_time = 0.0f;
  game::f32 bob_phase = 0.0f;
  const std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>& surface_colliders;
  // Walked on as concrete.
  torvu::Handle<torvu::Node> invisible_collider;
  const std::function<AudioInstant()>& clock;
  // Tells the server of a sound of the local player (jump, landing, step).
  const std::function<void(game::protocol::PlayerSoundType)>& tell_server;
  BombCountdown countdown;
};

// Plays the frame's requests in their fixed order, taking the new delayed and scheduled sounds into
// `schedule`. `dt` is the frame time in seconds.
void play_frame_sounds(AudioState& audio, SoundSchedule& schedule, const SfxFrame& frame, torvu::Scene& scene,
                       const torvu::ResourceManager& resources, game::f32 dt);

}  // namespace varlen::client
