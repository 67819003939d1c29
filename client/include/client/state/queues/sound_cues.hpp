#pragma once

// The sounds the frame is to play, as the fire path, the tick, the message handlers and the
// effects ask for them, and the round-robins that pick each sound's variant; the frame's sound
// pass plays each request once and clears it. The bomb's beep keeps its track and its last
// occlusion here too.
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/scheduled_audio.hpp"
#include "client/audio/shuffle_bag.hpp"
#include "client/audio/sound_class.hpp"
#include "game/protocol/enums.hpp"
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

struct SoundCues {
  // The variants of the flesh, surface and shell impacts, the hit feedback and the hits taken.
  ShuffleBag chest_impact_rr{0xC4E57A01};
  ShuffleBag limb_impact_rr{0x11B05A02};
  ShuffleBag head_impact_rr{0xEAD05A03};
  ShuffleBag surface_impact_rr_concrete{0x5051FACE};
  ShuffleBag surface_impact_rr_dirt{0xD127FACE};
  ShuffleBag surface_impact_rr_wood{0x600DFACE};
  ShuffleBag surface_impact_rr_glass{0x91A5FACE};
  ShuffleBag surface_impact_rr_metal{0xBEEFFACE};
  ShuffleBag surface_impact_rr_steel{0x57EE1FAC};
  ShuffleBag surface_impact_rr_tile{0x71E5FACE};
  ShuffleBag surface_impact_rr_carpet{0xCA99E701};
  ShuffleBag surface_impact_rr_sand{0x5A71DEAD};
  ShuffleBag surface_impact_rr_mud{0x14D5FACE};
  ShuffleBag surface_impact_rr_grass{0x61A55702};
  ShuffleBag surface_impact_rr_foliage{0xF01A6E03};
  ShuffleBag surface_impact_rr_cardboard{0xCA3D80A8};
  ShuffleBag shell_hit_rr_small{0x5A115E11};
  ShuffleBag shell_hit_rr_rifle{0x21F15E11};
  ShuffleBag shell_hit_rr_sniper{0x5A1B5E11};
  ShuffleBag shell_hit_rr_shotgun{0x50365E11};
  ShuffleBag hit_confirm_rr{0x4170C055};
  ShuffleBag took_body_hit_rr{0xB0D971D5};
  ShuffleBag took_head_hit_rr{0xEAD971D5};
  ShuffleBag took_limb_hit_rr{0x11B971D5};
  // The bullet passing by (crack, whiz), the steps, landings, grenades and knife swings.
  ShuffleBag crack_rr{0xC2ACC001};
  ShuffleBag whiz_rr{0xBEE5BEE5};
  ShuffleBag remote_footstep_index{0xF0075751};
  ShuffleBag footstep_index{0xF0075752};
  ShuffleBag land_index{0x1A8D1A8D};
  ShuffleBag flashbang_rr{0xF1A5F1A5};
  ShuffleBag he_rr{0x4E604E60};
  ShuffleBag molotov_rr{0x70707070};
  ShuffleBag knife_swing_rr{0x4B4E1FE5};

  // Flesh hit on other players, where and in which zone.
  std::vector<std::pair<glm::vec3, game::protocol::Hitbox>> pending_bystander_flesh_impact;
  std::vector<glm::vec3> pending_knife_wall_hits;
  std::optional<game::WeaponType> pending_dryfire_sound;
  bool pending_zoom_sound = false;
  std::vector<glm::vec3> pending_grenade_bounces;
  std::vector<glm::vec3> pending_ground_gun_impacts;
  // The local shot: its file and weapon.
  std::optional<std::pair<std::string_view, game::WeaponType>> pending_weapon_sound;
  // Each with the seconds it still waits.
  std::vector<std::tuple<game::f32, std::string_view, SoundClass>> pending_delayed_2d_sounds;
  // Other players' relayed sounds: where, what, the weapon index and whether positional.
  std::vector<std::tuple<glm::vec3, game::protocol::PlayerSoundType, game::u8, bool>>
      pending_remote_player_sounds;
  ScheduledAudio scheduled_audio;
  bool pending_jump_sound = false;
  bool pending_impact_sound = false;
  bool pending_bomb_plant_sound = false;
  std::optional<std::array<game::f32, 3>> pending_bomb_defuse_sound;
  std::optional<std::array<game::f32, 3>> pending_bomb_defuse_start_sound;
  std::optional<std::array<game::f32, 3>> pending_bomb_plant_start_sound;
  std::optional<std::array<game::f32, 3>> pending_bomb_explode_sound;
  std::vector<std::pair<glm::vec3, game::WeaponType>> pending_grenade_sounds;
  bool pending_hit_confirm_sound = false;
  bool pending_headshot_sound = false;
  std::optional<game::protocol::Hitbox> pending_took_hit_sound;
  bool pending_kill_confirm_sound = false;

  // The planted bomb's beep: the phase to the next beep, its looping source and track, and the
  // occlusion last applied to it.
  game::f32 bomb_beep_phase = 1.0f;
  torvu::Handle<torvu::Node> bomb_beep_source;
  std::optional<torvu::Resource<torvu::sound::SoundBuffer>> bomb_beep_track;
  std::optional<game::f32> bomb_beep_occ_gain;
  std::optional<game::f32> bomb_beep_occ_cutoff;
};

}  // namespace varlen::client
