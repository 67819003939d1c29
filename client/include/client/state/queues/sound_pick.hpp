#pragma once

// A sound whose file the frame's sound pass picks from one of its round-robins, as the effects ask
// for it: a ragdoll's impact by the part that struck, a casing's drop by the weapon that threw it,
// a bullet's impact by the surface it hit, a passing bullet's crack or whiz.
#include <optional>
#include <variant>

#include <glm/vec3.hpp>

#include "client/audio/scheduled_audio.hpp"
#include "client/audio/sound_class.hpp"
#include "game/scalars.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct RagdollImpactPick {
  enum class Part : game::u8 { Chest, Head, Limb };
  Part part = Part::Limb;
};
// Only a firing weapon throws casings.
struct ShellDropPick {
  game::WeaponType weapon = game::WeaponType::Rifle;
};
struct SurfaceImpactPick {
  game::SurfaceMaterial material = game::SurfaceMaterial::Concrete;
};
struct FlybyPick {
  bool crack = false;
};
using SoundPick = std::variant<RagdollImpactPick, ShellDropPick, SurfaceImpactPick, FlybyPick>;

// A positional sound the pass starts in the frame it was asked, at `gain` times its file's
// loudness.
struct PickedSound {
  SoundPick pick;
  SoundClass sound_class = SoundClass::SurfaceImpact;
  glm::vec3 at{0.0f};
  game::f32 gain = 1.0f;
};

// A sound to start at a later instant. With a pick, its buffer is the picked file's and its gain a
// factor of that file's loudness; without, it is whole (its debug line written when asked).
struct ScheduledCue {
  ScheduledSound sound;
  std::optional<SoundPick> pick;
};

}  // namespace varlen::client
