#pragma once

// The per-frame mix pass over everything that is not a one-shot: the room's reverb, tinnitus and
// wind on the buses, voice and the speakers panel, the ambience and the light-probe blend, the
// two loops, the volume settings, the mute and the once-a-second mixer report.
#include "client/app/game_struct.hpp"

namespace torvu {
class UserInterface;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

// Once per frame while the game scene exists, before the sound-effects pass. `scene` is the game
// scene, `ui` the HUD's interface and `dt` the frame time in seconds. The camera must be live.
void update_reverb_and_audio_bus(Game& game, torvu::Scene& scene, torvu::UserInterface& ui,
                                 const torvu::ResourceManager& resources, f32 dt);

// The live sources the mixer report allows: above the warning a leak is suspected; above the
// cap the report logs an error with the per-bus counts, and no loop is built while it holds.
inline constexpr usize kSourceWarnCap = 128;
inline constexpr usize kSourceCap = 256;
// Whether `graph`'s sound context holds more live sources than the cap allows (no loop may be
// built then).
bool sound_sources_over_cap(const torvu::Graph& graph);

// The category volumes and the master volume from the settings, each at least 0 (and at most
// 1e6, which keeps the mix finite); a non-finite value takes the field's default. The master
// scales the signal before the primary limiter.
inline constexpr f32 kLimiterDrivePerMaster = 1.5f;
struct MixVolumes {
  f32 master = 0.5f;
  f32 combat = 1.0f;
  f32 explosion = 1.0f;
  f32 ambience = 1.0f;
  f32 movement = 1.0f;
  f32 ui = 1.0f;
  f32 tinnitus = 1.0f;
  f32 reverb = 1.0f;
  friend bool operator==(const MixVolumes&, const MixVolumes&) = default;
};
MixVolumes mix_volumes(const GameSettings& settings);

}  // namespace varlen::client
