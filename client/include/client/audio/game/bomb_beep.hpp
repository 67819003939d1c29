#pragma once

// The planted bomb's countdown beep and beacon, and the visuals of its explosion: the stages of
// the sound-effects pass that the world effects carry out.
#include <expected>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "client/app/game_struct.hpp"
#include "client/audio/sound_class.hpp"

namespace varlen::client {

inline constexpr std::string_view kBombBeepPath = "data/sounds/bomb/c4_beep1.ogg";
inline constexpr f32 kBombBeepTrackSeconds = 35.0f;

// The 35 s countdown rendered once: the beep at a shrinking interval (1 s to 0.15 s) and a rising
// pitch (1 to 1.3), mixed into one mono track at the beep's rate. Blocks until the beep loaded;
// a beep file that cannot serve gives the reason.
std::expected<Res<torvu::sound::SoundBuffer>, std::string> build_bomb_beep_track(
    const torvu::ResourceManager& resources);
// The same from the beep's samples at `rate`: the track's samples and the start sample of each
// beep.
struct BeepTrack {
  std::vector<f32> samples;
  std::vector<usize> beep_starts;
};
BeepTrack render_bomb_beep_track(std::span<const f32> beep, usize rate);

// A positional `Bomb` track playing from `start_time`; the program stops for a non-finite
// position or an invalid start time.
NodeHandle spawn_3d_track(torvu::Graph& graph, SoundClass value, torvu::SoundBufferResource buffer,
                          glm::vec3 position, f32 gain, f32 start_time);
void refresh_3d_track(torvu::Graph& graph, NodeHandle handle, f32 gain, f32 cutoff);

// The beep track and the beacon light of the frame, while the bomb is planted.
void update_bomb_beep(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// The fireball, shock wave, scorch and smoke of the bomb's explosion at `position`.
void spawn_bomb_explosion_effects(Game& game, torvu::Scene& scene, glm::vec3 position);

}  // namespace varlen::client
