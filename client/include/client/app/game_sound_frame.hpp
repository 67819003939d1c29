#pragma once

// The frame's mix pass as `Game` runs it (client/audio/game has the passes on their records).
#include "client/app/game_struct.hpp"

namespace torvu {
class ResourceManager;
class Scene;
class UserInterface;
}  // namespace torvu

namespace varlen::client {

// Once per frame while the game scene exists, before the sound-effects pass: the room's reverb,
// tinnitus and wind, voice and the speakers panel on `ui` (the HUD's interface), the light probes,
// the ambience, the loops, the volume settings and the mixer report. The camera must be live.
void update_reverb_and_audio_bus(Game& game, torvu::Scene& scene, torvu::UserInterface& ui,
                                 const torvu::ResourceManager& resources, f32 dt);

}  // namespace varlen::client
