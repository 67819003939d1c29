#pragma once

// The bomb's countdown beeps as one track, built when a map loads: the beep placed at a shrinking
// interval (1 s down to 0.15 s) and a rising pitch (1 to 1.3) over 35 s, mixed into one mono
// track at the beep's rate.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class ResourceManager;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

inline constexpr std::string_view kBombBeepPath = "data/sounds/bomb/c4_beep1.ogg";
inline constexpr game::f32 kBombBeepTrackSeconds = 35.0f;

// Waits for the beep sound; a beep that cannot serve (not loaded, streaming, not mono, empty) or
// a track the sound engine refuses gives the reason.
std::expected<torvu::Resource<torvu::sound::SoundBuffer>, std::string> build_bomb_beep_track(
    const torvu::ResourceManager& resources);

// The track's samples from the beep's, and the start sample of each beep.
struct BeepTrack {
  std::vector<game::f32> samples;
  std::vector<game::usize> beep_starts;
};
BeepTrack render_bomb_beep_track(std::span<const game::f32> beep, game::usize rate);

}  // namespace varlen::client
