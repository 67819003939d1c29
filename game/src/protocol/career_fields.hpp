/*
 * Pairs the members of each career record with their names in one constexpr tuple per record, and
 * gives each record a wire walker that runs over that tuple. The walkers name no members
 * themselves, so the tuple alone decides what is carried. The JSON functions of these records go
 * through the same table namespace, which makes an edit to a tuple a change to more than one
 * format.
 */
#pragma once

// The field lists of the career records.
#include "game/protocol/career.hpp"
#include "protocol/record_table.hpp"
#include "protocol/wire.hpp"

namespace varlen::game::protocol::table {

// The table functions take a record type and look up its specialization here, so a record needs
// one before it can be walked. The entries hold member pointers, not values: one table serves all
// objects of the type.
template <>
struct Fields<ModeRank> {
  static constexpr std::string_view name = "ModeRank";
  // Treat the order of the entries as part of the wire format, since walk_table is given no other
  // order. A member added to the struct but not to this tuple is left out without a build error.
  static constexpr auto fields = std::tuple{field("rank", &ModeRank::rank), field("total", &ModeRank::total)};
};

template <>
struct Fields<PlayerRanks> {
  static constexpr std::string_view name = "PlayerRanks";
  static constexpr auto fields =
      std::tuple{field("comp", &PlayerRanks::comp), field("casual", &PlayerRanks::casual)};
};

template <>
struct Fields<CareerCard> {
  using C = CareerCard;
  static constexpr std::string_view name = "CareerCard";
  // The entries crosshair_deg, clutch_won_by and clutch_att_by pass a third argument that the
  // others leave at its default. It belongs to the entry and must move with it.
  static constexpr auto fields = std::tuple{
      field("matches", &C::matches),
      field("wins", &C::wins),
      field("hours", &C::hours),
      field("preaim_deg", &C::preaim_deg),
      field("crosshair_deg", &C::crosshair_deg, true),
      field("reaction_ms", &C::reaction_ms),
      field("ttd_ms", &C::ttd_ms),
      field("flick_deg", &C::flick_deg),
      field("accuracy", &C::accuracy),
      field("spray_acc", &C::spray_acc),
      field("head_acc", &C::head_acc),
      field("hs_pct", &C::hs_pct),
      field("adr", &C::adr),
      field("kast", &C::kast),
      field("kd", &C::kd),
      field("opening_kills", &C::opening_kills),
      field("opening_deaths", &C::opening_deaths),
      field("clutch_wins", &C::clutch_wins),
      field("clutch_attempts", &C::clutch_attempts),
      field("clutch_won_by", &C::clutch_won_by, true),
      field("clutch_att_by", &C::clutch_att_by, true),
      field("awp_share", &C::awp_share),
      field("utility_damage_pr", &C::utility_damage_pr),
      field("flash_assists_pr", &C::flash_assists_pr),
      field("trade_kills_pr", &C::trade_kills_pr),
      field("trade_deaths_pr", &C::trade_deaths_pr),
      field("kill_isolation", &C::kill_isolation),
      field("deagle_share", &C::deagle_share),
      field("smg_share", &C::smg_share),
      field("shotgun_share", &C::shotgun_share),
      field("bait_share", &C::bait_share),
  };
};

template <>
struct Fields<WeaponCareer> {
  using W = WeaponCareer;
  static constexpr std::string_view name = "WeaponCareer";
  static constexpr auto fields = std::tuple{
      field("weapon_id", &W::weapon_id), field("kills", &W::kills), field("damage", &W::damage),
      field("shots", &W::shots),         field("hits", &W::hits),   field("headshots", &W::headshots)};
};

// Some names here, such as adr and kast, also appear in CareerCard, but these entries point at
// members of MatchStatLine, so changing one table leaves the other as it was.
template <>
struct Fields<MatchStatLine> {
  using M = MatchStatLine;
  static constexpr std::string_view name = "MatchStatLine";
  static constexpr auto fields = std::tuple{
      field("name", &M::name),
      field("team", &M::team),
      field("kills", &M::kills),
      field("deaths", &M::deaths),
      field("assists", &M::assists),
      field("adr", &M::adr),
      field("kast", &M::kast),
      field("hs_pct", &M::hs_pct),
      field("rating", &M::rating),
      field("career_rating", &M::career_rating),
      field("opening_kills", &M::opening_kills),
      field("first_deaths", &M::first_deaths),
      field("clutch_wins", &M::clutch_wins),
      field("triple_kills", &M::triple_kills),
      field("had_ace", &M::had_ace),
      field("flash_assists", &M::flash_assists),
      field("enemies_flashed", &M::enemies_flashed),
      field("team_flashes", &M::team_flashes),
      field("utility_damage", &M::utility_damage),
  };
};

}  // namespace varlen::game::protocol::table

namespace varlen::game::protocol {

// The walker takes whatever io it is handed, so writing, reading and counting bytes follow one
// path and cannot disagree about the fields.
VARLEN_WIRE_RECORD(ModeRank) { table::walk_table(io, s); }
VARLEN_WIRE_RECORD(PlayerRanks) { table::walk_table(io, s); }
VARLEN_WIRE_RECORD(CareerCard) { table::walk_table(io, s); }
VARLEN_WIRE_RECORD(WeaponCareer) { table::walk_table(io, s); }
VARLEN_WIRE_RECORD(MatchStatLine) { table::walk_table(io, s); }

}  // namespace varlen::game::protocol
