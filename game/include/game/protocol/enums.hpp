#pragma once

// The small enumerations of the protocol. On the wire each is a 32-bit variant index (its
// position here) followed by the variant's fields, if any; a decoder refuses an index at or
// beyond the variant count.
#include <string>
#include <string_view>
#include <variant>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

// The cause of a death.
struct KillType {
  struct Unknown {
    friend constexpr bool operator==(const Unknown&, const Unknown&) = default;
  };
  // Shot or stabbed; `weapon_id` is a WeaponType index.
  struct Weapon {
    u8 weapon_id = 0;
    bool headshot = false;
    friend constexpr bool operator==(const Weapon&, const Weapon&) = default;
  };
  // Killed by the damage of a collision with another player, who is named as killer.
  struct PlayerCollision {
    friend constexpr bool operator==(const PlayerCollision&, const PlayerCollision&) = default;
  };
  // The bomb's explosion; such deaths come without a killer.
  struct Bomb {
    friend constexpr bool operator==(const Bomb&, const Bomb&) = default;
  };
  // A grenade or its fire; `grenade_type` is a WeaponType index.
  struct Grenade {
    u8 grenade_type = 0;
    friend constexpr bool operator==(const Grenade&, const Grenade&) = default;
  };
  struct FallDamage {
    friend constexpr bool operator==(const FallDamage&, const FallDamage&) = default;
  };
  struct WallCollision {
    friend constexpr bool operator==(const WallCollision&, const WallCollision&) = default;
  };
  struct KillZone {
    friend constexpr bool operator==(const KillZone&, const KillZone&) = default;
  };
  struct TeamSwitch {
    friend constexpr bool operator==(const TeamSwitch&, const TeamSwitch&) = default;
  };
  struct Disconnect {
    friend constexpr bool operator==(const Disconnect&, const Disconnect&) = default;
  };

  std::variant<Unknown, Weapon, PlayerCollision, Bomb, Grenade, FallDamage, WallCollision, KillZone,
               TeamSwitch, Disconnect>
      value;

  friend bool operator==(const KillType&, const KillType&) = default;
  // "Unknown", "Weapon { weapon_id: 5, headshot: true }", "Grenade { grenade_type: 10 }"
  std::string debug() const;
};

// The body zone a hit struck.
enum class Hitbox : u32 { Head, Chest, Stomach, LeftArm, RightArm, LeftLeg, RightLeg, UpperLeg, LowerLeg };
constexpr u32 variant_count(Hitbox) { return 9; }
std::string_view hitbox_name(Hitbox hitbox);

// Why a player's money changed.
enum class MoneyReason : u32 {
  KillReward,
  RoundWin,
  RoundLoss,
  BombPlant,
  BombDefuse,
  OvertimeStart,
  Admin,
  Backfill
};
constexpr u32 variant_count(MoneyReason) { return 8; }
std::string_view money_reason_name(MoneyReason reason);
// The round-bonus label ("Kill Reward", ...); empty for Backfill, which is never listed.
std::string_view money_reason_label(MoneyReason reason);
// The round's bonuses, which a client lists for the player at the round's end.
constexpr bool is_round_bonus(MoneyReason reason) {
  return reason == MoneyReason::RoundWin || reason == MoneyReason::RoundLoss || reason == MoneyReason::BombPlant ||
         reason == MoneyReason::BombDefuse;
}

// Why a player left.
enum class LeaveReason : u32 { Disconnected, TimedOut, Kicked };
constexpr u32 variant_count(LeaveReason) { return 3; }
std::string_view leave_reason_name(LeaveReason reason);
// "{} left the game", "{} timed out", "{} was kicked"
std::string leave_notice(LeaveReason reason, std::string_view name);

// Why a report was filed.
enum class ReportReason : u32 { Cheating, Toxic };
constexpr u32 variant_count(ReportReason) { return 2; }
std::string_view report_reason_name(ReportReason reason);
// "cheating", "toxic behavior"
std::string_view report_reason_word(ReportReason reason);

// Why an account was banned.
enum class BanAnnounceReason : u32 {
  CheatAimbot,
  CheatStatistical,
  ToxicChat,
  ChatSpam,
  CommunityToxic,
  ReportAbuse,
  CoordinatedKick,
  RepeatAbandon,
  VoteKick,
  Admin,
};
constexpr u32 variant_count(BanAnnounceReason) { return 10; }
std::string_view ban_reason_name(BanAnnounceReason reason);
// "{}'s account was banned for {}" with the reason text, or the line of its own of VoteKick and
// Admin.
std::string ban_announcement(BanAnnounceReason reason, std::string_view name);

// The phase of the round.
enum class RoundState : u32 { Warmup, BuyPhase, Playing, RoundEnd, MatchEnd };
constexpr u32 variant_count(RoundState) { return 5; }
std::string_view round_state_name(RoundState state);

// Why a round ended. A Timeout round always has a winner (the defenders without a plant).
enum class RoundEndReason : u32 { Elimination, BombExploded, BombDefused, Timeout, Draw };
constexpr u32 variant_count(RoundEndReason) { return 5; }
std::string_view round_end_reason_name(RoundEndReason reason);

// A sound a player made, relayed to the others.
enum class PlayerSoundType : u32 {
  Footstep,
  FootstepWalk,
  Jump,
  Land,
  Reload,
  WeaponSwitch,
  PinPull,
  Zoom,
  DryFire,
  KnifeSwing,
  GrenadeThrow,
  Impact,
  WeaponPickup,
};
constexpr u32 variant_count(PlayerSoundType) { return 13; }
std::string_view player_sound_name(PlayerSoundType sound);

}  // namespace varlen::game::protocol
