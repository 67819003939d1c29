#pragma once

// The per-frame pass's order: which stages run, in which situation, after the frame's ticks; and
// the `Game` forms of the world stages, which build their records from the whole state.
#include "client/app/game_struct.hpp"
#include "torvu-core/function_ref.hpp"

namespace torvu {
class Scene;
}  // namespace torvu

namespace varlen::client {

// The stages of `Game::update_audio_and_vfx` in the order they may run. The spectator stage and
// the living ones (camera to weapons) never both run in one pass.
enum class FrameStage : u8 {
  AreaCallout,
  AreaOverlay,
  ReverbAndBus,
  CharacterVisibility,
  SpectatorView,
  LivingCamera,
  ScenarioShowcases,
  AudioProbe,
  WeaponSync,
  FieldOfView,
  RoundVisualReset,
  GrenadeDetonations,
  Glass,
  Grenades,
  Bomb,
  GroundGuns,
  SmokeBlastAndFire,
  RemoteCharacters,
  ShotEffects,
  RemoteShotsAndImpacts,
  MoverDetail,
  FrameTiming,
  DebugOverlay,
};
using FrameStageObserver = torvu::FunctionRef<void(FrameStage)>;

// The whole pass; `observe` hears each stage just before it runs.
void run_frame_pass(Game& game, torvu::PluginContext& context, FrameStageObserver observe);

// Grenades in flight drawn, local throws flown, bounces queued, spent local grenades removed; the
// server's placed only when `place_received`.
void update_grenades(Game& game, torvu::Scene& scene, f32 dt, bool place_received = true);
// The dropped or planted bomb's box and the planted bomb's beacon, then the sky labels.
void update_bomb_visuals(Game& game, torvu::Scene& scene);

}  // namespace varlen::client
