/*
 * Turns the protocol's enums and kill causes into text: plain names, labels and whole sentences
 * about a player. Most functions index a table by the enum's numeric value, so a table must keep
 * the order of its enum. A number past the end of a table gives a question mark, while the
 * functions that choose by comparison or switch have fallbacks of their own.
 */
#include "game/protocol/enums.hpp"

#include <array>

#include <fmt/format.h>

namespace varlen::game::protocol {
namespace {

// The table's length is deduced, so the bound follows the table: of nine names, index 8 gives the
// last and index 9 gives the question mark. The callers cast to u32, which turns a negative value
// into a large index that is caught the same way.
template <usize N>
std::string_view name_at(const std::array<std::string_view, N>& names, u32 index) {
  return index < N ? names[index] : std::string_view("?");
}

}  // namespace

// There is one overload per kill cause and no catch-all, so a cause added to the variant without
// an overload stops the build at std::visit. Doubled braces print as single ones: a grenade_type
// that formats as 2 gives Grenade { grenade_type: 2 }.
std::string KillType::debug() const {
  struct Printer {
    std::string operator()(const Unknown&) const { return "Unknown"; }
    std::string operator()(const Weapon& w) const {
      return fmt::format("Weapon {{ weapon_id: {}, headshot: {} }}", w.weapon_id, w.headshot);
    }
    std::string operator()(const PlayerCollision&) const { return "PlayerCollision"; }
    std::string operator()(const Bomb&) const { return "Bomb"; }
    std::string operator()(const Grenade& g) const {
      return fmt::format("Grenade {{ grenade_type: {} }}", g.grenade_type);
    }
    std::string operator()(const FallDamage&) const { return "FallDamage"; }
    std::string operator()(const WallCollision&) const { return "WallCollision"; }
    std::string operator()(const KillZone&) const { return "KillZone"; }
    std::string operator()(const TeamSwitch&) const { return "TeamSwitch"; }
    std::string operator()(const Disconnect&) const { return "Disconnect"; }
  };
  return std::visit(Printer{}, value);
}

// The returned view points at static text, so it stays valid after the call. The same holds for
// the other functions here that return a string_view.
std::string_view hitbox_name(Hitbox hitbox) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "Head", "Chest", "Stomach", "LeftArm", "RightArm", "LeftLeg", "RightLeg", "UpperLeg", "LowerLeg"};
  return name_at(kNames, static_cast<u32>(hitbox));
}

std::string_view money_reason_name(MoneyReason reason) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "KillReward", "RoundWin", "RoundLoss", "BombPlant", "BombDefuse", "OvertimeStart", "Admin", "Backfill"};
  return name_at(kNames, static_cast<u32>(reason));
}

// Wording for display, kept apart from the names: index 5 is OvertimeStart there and Overtime
// Reset here. Both tables run in the same order, so a new reason needs an entry at the same place
// in each.
std::string_view money_reason_label(MoneyReason reason) {
  static constexpr std::array<std::string_view, 8> kLabels = {
      "Kill Reward",       "Round Win Bonus", "Round Loss Bonus", "Bomb Plant Bonus",
      "Bomb Defuse Bonus", "Overtime Reset",  "Admin Adjustment", ""};
  return name_at(kLabels, static_cast<u32>(reason));
}

std::string_view leave_reason_name(LeaveReason reason) {
  static constexpr std::array<std::string_view, 3> kNames = {"Disconnected", "TimedOut", "Kicked"};
  return name_at(kNames, static_cast<u32>(reason));
}

std::string leave_notice(LeaveReason reason, std::string_view name) {
  switch (reason) {
    case LeaveReason::Disconnected:
      return fmt::format("{} left the game", name);
    case LeaveReason::TimedOut:
      return fmt::format("{} timed out", name);
    case LeaveReason::Kicked:
      return fmt::format("{} was kicked", name);
  }
  // Reached when the number matches none of the three cases, as a cast can produce. The bare name
  // is returned, since running off the end of the function would be undefined.
  return std::string(name);
}

// Just two outcomes: a value other than Cheating reads as Toxic, without the question mark the
// tables give. A third reason would need its own branch here and in report_reason_word.
std::string_view report_reason_name(ReportReason reason) {
  return reason == ReportReason::Cheating ? "Cheating" : "Toxic";
}
std::string_view report_reason_word(ReportReason reason) {
  return reason == ReportReason::Cheating ? "cheating" : "toxic behavior";
}

std::string_view ban_reason_name(BanAnnounceReason reason) {
  static constexpr std::array<std::string_view, 10> kNames = {
      "CheatAimbot", "CheatStatistical", "ToxicChat",     "ChatSpam", "CommunityToxic",
      "ReportAbuse", "CoordinatedKick",  "RepeatAbandon", "VoteKick", "Admin"};
  return name_at(kNames, static_cast<u32>(reason));
}

// The table has two entries fewer than the one in ban_reason_name, because VoteKick and Admin have
// sentences of their own. They must be handled before the lookup, or they would fall past the
// table and read as banned for a question mark. The other texts complete the last sentence: for
// the name P1, index 3 gives "P1's account was banned for spamming chat".
std::string ban_announcement(BanAnnounceReason reason, std::string_view name) {
  static constexpr std::array<std::string_view, 8> kTexts = {"cheating (aim manipulation)",
                                                             "cheating (impossible aim statistics)",
                                                             "toxic communications",
                                                             "spamming chat",
                                                             "being reported as too toxic to play with",
                                                             "abusing the report system",
                                                             "coordinated kicking of other players",
                                                             "repeatedly abandoning matches"};
  if (reason == BanAnnounceReason::VoteKick) return fmt::format("{} was vote-kicked out of the game", name);
  if (reason == BanAnnounceReason::Admin) return fmt::format("{}'s account was banned by an admin", name);
  return fmt::format("{}'s account was banned for {}", name, name_at(kTexts, static_cast<u32>(reason)));
}

std::string_view round_state_name(RoundState state) {
  static constexpr std::array<std::string_view, 5> kNames = {"Warmup", "BuyPhase", "Playing", "RoundEnd",
                                                             "MatchEnd"};
  return name_at(kNames, static_cast<u32>(state));
}

std::string_view round_end_reason_name(RoundEndReason reason) {
  static constexpr std::array<std::string_view, 5> kNames = {"Elimination", "BombExploded", "BombDefused",
                                                             "Timeout", "Draw"};
  return name_at(kNames, static_cast<u32>(reason));
}

std::string_view player_sound_name(PlayerSoundType sound) {
  // The length is written out, so a name too many does not build. Raising the length without
  // adding the name does build, and leaves an empty name in the last place.
  static constexpr std::array<std::string_view, 13> kNames = {
      "Footstep", "FootstepWalk", "Jump",       "Land",         "Reload", "WeaponSwitch", "PinPull",
      "Zoom",     "DryFire",      "KnifeSwing", "GrenadeThrow", "Impact", "WeaponPickup"};
  return name_at(kNames, static_cast<u32>(sound));
}

}  // namespace varlen::game::protocol
