#pragma once

// The categories of game sounds: how each is mixed (gain ceiling, category volume, reverb send,
// distance model) and how many of it may play at once; the tracker of the live sound nodes that
// enforces those caps and the global cap of 64.
#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "client/audio/occlusion.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Graph;
}  // namespace torvu

namespace varlen::client {

enum class SoundClass : game::u8 {
  Footstep,
  FootstepQuiet,
  Gunshot,
  RemoteGunshot,
  FlybyCrack,
  FlybyWhiz,
  Grenade,
  BombExplode,
  Movement,
  Reload,
  Ui,
  Ambience,
  SurfaceImpact,
  Bomb,
  PlayerWind,
  EarlyReflection,
};
inline constexpr game::usize kSoundClassCount = 16;
std::string_view sound_class_name(SoundClass value);

// Which of the category volumes scales a class.
enum class VolumeCategory : game::u8 { Combat, Explosion, Movement, Ui, Ambience };

struct SoundClassSpec {
  game::usize max_live = 0;
  game::u8 priority = 0;  // lower loses sounds first when the global cap is exceeded
  game::f32 ceiling_db = 0.0f;
  VolumeCategory volume = VolumeCategory::Combat;
  game::u8 reverb_tier = 0;
  game::f32 radius = 0.0f;
  game::f32 max_distance = 0.0f;
  game::f32 rolloff = 1.0f;
};

inline constexpr std::array<game::f32, 6> kReverbSends = {0.0f, 0.05f, 0.15f, 0.35f, 0.7f, 1.0f};
inline constexpr game::usize kGlobalSoundCap = 64;

const SoundClassSpec& sound_class_spec(SoundClass value);
// Only `Ui` has no spatial configuration.
inline bool is_2d_only(SoundClass value) { return value == SoundClass::Ui; }

// The process-wide mixing values read by every sound start: the seven category volumes
// (overwritten once per frame from the settings, never below 0) and the flag of the spatial audio
// probe that switches occlusion off. Main thread only.
struct AudioMixGlobals {
  game::f32 vol_combat = 1.0f;
  game::f32 vol_explosion = 1.0f;
  game::f32 vol_ambience = 1.0f;
  game::f32 vol_movement = 1.0f;
  game::f32 vol_ui = 1.0f;
  game::f32 vol_tinnitus = 1.0f;
  game::f32 vol_reverb = 1.0f;
  bool occlusion_bypass = false;

  game::f32 volume(VolumeCategory category) const;
};
AudioMixGlobals& audio_mix_globals();
// Every value back at its start (tests).
void reset_audio_mix_globals();

// The gain a class mixes a caller's gain at: min(gain, ceiling) × the category volume.
game::f32 class_mixed_gain(SoundClass value, game::f32 gain);

// The sound nodes still playing, per class (in class order), oldest first; created empty with
// the game and never cleared. Finished nodes are dropped lazily.
struct SoundTracker {
  std::map<SoundClass, std::deque<torvu::Handle<torvu::Node>>> tracked;
  // The frame's occlusion answers, shared by the sounds it starts.
  OcclusionMemo occlusion;

  // Records `handle`, a sound node of `value` just added to `graph`; stops (removes) the
  // farthest sounds from the listener beyond the class's cap and beyond the global cap.
  void register_sound(torvu::Graph& graph, SoundClass value, torvu::Handle<torvu::Node> handle);
  // The number of tracked handles.
  game::usize total() const;

  // SoundTracker { tracked: {Footstep: [1:1, 4:1]} }
  std::string debug() const;
};

}  // namespace varlen::client
