/*
 * Applies the server's messages about money, inventory, half time, overtime, match end, kick
 * tallies and bans to the client's state, and sends kick votes and reports the other way. The
 * handlers keep nothing between calls: what one leaves for a later one (pending bonuses, pending
 * slot selections, the tick of the last inventory) lies in the state structs passed in. Timers are
 * only started here. With harness.test_player set, many handlers also record an event through
 * ScenarioLink, which often needs the old value and so comes before the overwrite.
 */
#include "client/net/game/match_messages.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/net/network_client.hpp"
#include "client/state/received/peer_text.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client::match_messages {

namespace game_net_match_detail {

using namespace match_events;
using game::f32;
using game::i32;
using game::u32;
using game::u8;
using game::WeaponType;

constexpr std::string_view kMatchTarget = "client::game_net_match";
constexpr std::string_view kMoneyTarget = "client::game_net_conn";
constexpr f32 kModerationNoticeSeconds = 6.0f;
constexpr f32 kBanBannerSeconds = 5.0f;
constexpr f32 kAnnounceSeconds = 3.0f;
constexpr f32 kRecapSeconds = 20.0f;
// Stands in when the caller has no starting money to pass at half time or match end.
constexpr u32 kDefaultStartMoney = 800;
constexpr std::string_view kVoidedLine = "\nCompetitive match voided — no rank change for either team";

// Keeps the timing of a weapon the player still holds (a reload or a draw goes on); the
// server's count of rounds holds.
void merge_weapon(std::optional<game::Weapon>& local, const std::optional<game::Weapon>& server) {
  // With the same type on both sides the local object stays and two counts are copied: 12 rounds
  // here and 11 on the server give 11, with the rest of the weapon untouched. In the other cases
  // the server's value is taken whole, so an empty server slot empties the local one.
  if (local && server && local->type() == server->type()) {
    local->ammo = server->ammo;
    local->reserve = server->reserve;
  } else {
    local = server;
  }
}

// The selected slot holds a weapon again; the previous slot stays.
void validate_selection(game::WeaponInventory& w) {
  using game::WeaponSlot;
  // The knife needs no check and is the last resort of the other slots. An empty pistol slot falls
  // back to the primary, an empty primary slot to the pistol. The slot is assigned directly, not
  // through switch_to_slot.
  switch (w.current_slot) {
    case WeaponSlot::Knife:
      return;
    case WeaponSlot::Pistol:
      if (!w.pistol) w.current_slot = w.primary ? WeaponSlot::Primary : WeaponSlot::Knife;
      return;
    case WeaponSlot::Primary:
      if (!w.primary) w.current_slot = w.pistol ? WeaponSlot::Pistol : WeaponSlot::Knife;
      return;
    default:
      // The remaining slots may be used up, so the inventory itself decides whether they still can
      // be selected; if not, the order is primary, pistol, knife.
      if (!w.can_select(w.current_slot))
        w.current_slot = w.primary ? WeaponSlot::Primary : w.pistol ? WeaponSlot::Pistol : WeaponSlot::Knife;
  }
}

std::optional<WeaponType> type_of(const std::optional<game::Weapon>& w) {
  return w ? std::optional<WeaponType>(w->type()) : std::nullopt;
}
std::string type_text(std::optional<WeaponType> type) {
  return type ? std::string(game::weapon_type_name(*type)) : std::string("None");
}

// Bots neither kick nor report, nor does anyone report themselves or watch and report.
bool may_moderate(const PlayerLookup& players, const Spectating& spectating, const ScenarioHarness& harness,
                  game::PlayerId target) {
  return !is_local(players.connection, target) && !spectating.observer && !is_bot_client(harness);
}

// The name comes from another player, so it goes through peer_text before it is put into the
// announcement.
std::string ban_text(std::string_view name, proto::BanAnnounceReason reason) {
  return proto::ban_announcement(reason, peer_text(name));
}

}  // namespace game_net_match_detail

using namespace game_net_match_detail;

// ---- Money and inventory

void handle_money_update(game::WeaponInventory& weapons, PeerRoster& roster, MatchNotices& notices,
                         ScenarioHarness& harness, const ConnectionState& connection,
                         const join::ServerWarningGate& warn, game::PlayerId id, u32 money, i32 amount,
                         proto::MoneyReason reason) {
  // Another player's money goes into the roster and nowhere else; the wallet, the bonuses and the
  // test record below belong to the local player.
  if (!is_local(connection, id)) {
    roster.peer_money[id] = money;
    return;
  }
  weapons.money = money;
  // A negative amount prints its own minus, so a plus is added for the others alone: 300 reads
  // "+300" and -200 reads "-200".
  VLOG_SERVER_INFO(warn, static_cast<u64>(reason), kMoneyTarget, "Money update: {}{} for {} (now ${})", amount >= 0 ? "+" : "", amount,
            proto::money_reason_name(reason), money);
  // Bonuses are gathered here for a later announcement; reset_wallet drops those still waiting
  // when the wallets are set anew.
  if (proto::is_round_bonus(reason)) notices.pending_bonuses.emplace_back(reason, amount);
  // An amount above the new money (a refund after a reset) is no wrap-around.
  if (harness.test_player) ScenarioLink(harness).record(MoneyChanged{static_cast<game::i64>(money) - amount, money});
}

// Brings the local inventory in line with the server's. The order matters: stale updates are
// dropped first, then slots and money are taken over, then the selection is repaired, and after
// that the waiting selections run, since they can succeed only once the new weapons are in their
// slots.
void handle_inventory_update(game::WeaponInventory& w, LocalInventory& local_inventory, GroundWeapons& ground,
                             ScenarioHarness& harness, const ConnectionState& connection,
                             const RemoteInterpState& interp, const join::ServerWarningGate& warn,
                             game::PlayerId id, game::Tick tick, const game::WeaponInventory& update,
                             const std::vector<u8>& refundable) {
  const auto in_reach = [&](game::u64 at) {
    return snapshot_messages::server_tick_in_reach(interp, at, warn.clock);
  };
  // An update stamped out of reach of the snapshots would outrank every later one.
  if (!in_reach(tick.value)) {
    VARLEN_SERVER_WARN(warn, ServerWarning::EventTick, kMoneyTarget,
                       "Dropped InventoryUpdate for player {} from the server: tick {} is out of reach of {}",
                       id.value, tick.value, interp.latest_server_tick);
    return;
  }
  // The first update for a player inserts its tick and passes. Later ones are dropped if older
  // than the stored tick: with 500 stored, 498 is dropped while 500 is applied again. A stored
  // tick that has itself gone out of reach no longer blocks, so the stream can start over at lower
  // ticks.
  auto [at, fresh] = local_inventory.last_inventory_ticks.try_emplace(id, tick);
  if (!fresh && tick < at->second && in_reach(at->second.value)) return;
  at->second = tick;
  // Ticks are kept for other players too, but their weapons are not applied to the local
  // inventory.
  if (!is_local(connection, id)) return;

  merge_weapon(w.pistol, update.pistol);
  merge_weapon(w.primary, update.primary);
  merge_weapon(w.offhand, update.offhand);
  // Utility has no local timing to keep here and is replaced whole.
  w.utility = update.utility;
  // Resets of the wallet (a competitive start, half time) come only in the inventory, with no money
  // message; the test record follows the wallet either way.
  if (harness.test_player && w.money != update.money) ScenarioLink(harness).record(MoneyChanged{w.money, update.money});
  w.money = update.money;
  // Must follow the merges, which may just have emptied the selected slot.
  validate_selection(w);

  // Set by spawn_reset_local_player when the player came back with the knife in hand. It stays set
  // while the knife is still the best there is, so a later update that brings a gun draws it.
  if (local_inventory.respawn_redraw_pending) {
    const game::WeaponSlot best = w.primary  ? game::WeaponSlot::Primary
                                  : w.pistol ? game::WeaponSlot::Pistol
                                             : game::WeaponSlot::Knife;
    w.switch_to_slot(best);
    local_inventory.respawn_redraw_pending = best == game::WeaponSlot::Knife;
  }
  // A picked-up weapon may not be in this update yet, so the request is kept until the switch has
  // really taken effect.
  if (ground.pending_pickup_select) {
    w.switch_to_slot(*ground.pending_pickup_select);
    if (w.current_slot == *ground.pending_pickup_select) ground.pending_pickup_select.reset();
  }
  // Unlike the pickup, this request is tried once and cleared whether or not the switch succeeds.
  // It runs last, so it has the final word when several selections are waiting.
  if (ground.pending_drop_select) {
    const game::WeaponSlot slot = *ground.pending_drop_select;
    ground.pending_drop_select.reset();
    w.switch_to_slot(slot);
  }
  local_inventory.my_refundable_slots = refundable;

  // The confirmed state is updated even without a test player; the old values are read first so
  // that the records below tell of changes, not of each update.
  const std::optional<WeaponType> offhand_before = harness.test_confirmed_offhand;
  const std::optional<WeaponType> primary_before = harness.test_confirmed_primary;
  const bool pistol_before = harness.test_confirmed_has_pistol;
  harness.test_confirmed_offhand = type_of(w.offhand);
  harness.test_confirmed_primary = type_of(w.primary);
  harness.test_confirmed_has_pistol = w.pistol.has_value();
  if (!harness.test_player) return;
  if (harness.test_confirmed_offhand != offhand_before)
    ScenarioLink(harness).record(InventoryConfirmed{"Offhand", type_text(harness.test_confirmed_offhand)});
  if (harness.test_confirmed_primary != primary_before)
    ScenarioLink(harness).record(InventoryConfirmed{"Primary", type_text(harness.test_confirmed_primary)});
  // A pistol is recorded when it appears, not when it goes, while offhand and primary record a
  // loss as "None".
  if (harness.test_confirmed_has_pistol && !pistol_before)
    ScenarioLink(harness).record(InventoryConfirmed{"Pistol", ""});
}

// ---- Half time, overtime and the match's end

namespace {

// The wallets set anew: the bonuses of the round before were never added to them, so the next
// round start does not announce them. The server resets everybody's at once and sends no money
// message for the others, so theirs follow ours.
void reset_wallet(game::WeaponInventory& weapons, PeerRoster& roster, MatchNotices& notices, u32 money) {
  weapons.money = money;
  // Changes the entries already in the roster; a player without one gets none here.
  for (auto& [id, theirs] : roster.peer_money) theirs = money;
  roster.consecutive_losses = 0;
  notices.pending_bonuses.clear();
}

}  // namespace

// The swap flag is taken from the message rather than toggled, so receiving the same message twice
// leaves the same sides.
void handle_half_time(MatchStatus& match, MatchNotices& notices, PeerRoster& roster,
                      game::WeaponInventory& weapons, ScenarioHarness& harness,
                      std::optional<u32> starting_money, const join::ServerWarningGate& warn,
                      const server_msg::HalfTime& m) {
  VLOG_SERVER_INFO(warn, 0, kMatchTarget, "=== HALF TIME === Sides swap (colour unchanged). sides_swapped={}",
            m.sides_swapped);
  match.sides_swapped = m.sides_swapped;
  notices.halftime_announce_timer = kAnnounceSeconds;
  reset_wallet(weapons, roster, notices, starting_money.value_or(kDefaultStartMoney));
  if (harness.test_player) ScenarioLink(harness).record(SidesSwapped{m.sides_swapped});
}

// Overtime counts its wins apart from the match score, which stays as it is. The wallet value
// comes with the message, so no fallback is needed.
void handle_overtime_start(MatchStatus& match, MatchNotices& notices, PeerRoster& roster,
                           game::WeaponInventory& weapons, const join::ServerWarningGate& warn,
                           const server_msg::OvertimeStart& m) {
  VLOG_SERVER_INFO(warn, 0, kMatchTarget,
            "=== OVERTIME === First to {} OT round wins takes the match. All wallets reset to ${}.", 2,
            m.money);
  match.is_overtime = true;
  match.ot_red_wins = 0;
  match.ot_blue_wins = 0;
  notices.overtime_announce_timer = kAnnounceSeconds;
  reset_wallet(weapons, roster, notices, m.money);
}

// Starts the recap that recap_countdown then counts down and ends. The stat rows come in a message
// of their own, through handle_match_stats.
void handle_match_end(MatchNotices& notices, PeerRoster& roster, game::WeaponInventory& weapons,
                      ScenarioHarness& harness, std::optional<u32> starting_money,
                      const join::ServerWarningGate& warn, const server_msg::MatchEnd& m) {
  // A spectator has no side that could win or lose, so this case comes first and names the winner.
  if (roster.local_team == game::Team::Spectator)
    VLOG_SERVER_INFO(warn, 0, kMatchTarget, "=== MATCH OVER === {} wins. Final: {} - {}", game::team_name(m.winner),
              m.red_score, m.blue_score);
  else if (m.winner == roster.local_team)
    VLOG_SERVER_INFO(warn, 0, kMatchTarget, "=== MATCH WON! === Final: {} - {}", m.red_score, m.blue_score);
  else
    VLOG_SERVER_INFO(warn, 0, kMatchTarget, "=== MATCH LOST === Final: {} - {}", m.red_score, m.blue_score);
  if (harness.test_player)
    ScenarioLink(harness).record(
        MatchResult{std::string(game::team_name(m.winner)), std::string(), m.red_score, m.blue_score});
  notices.match_recap_active = true;
  notices.match_recap_timer = kRecapSeconds;
  notices.recap_final_red = m.red_score;
  notices.recap_final_blue = m.blue_score;
  notices.recap_winner = m.winner;
  // Cleared before the test below, or a match that ended normally would still show the void
  // message of an earlier one.
  notices.recap_void_message.reset();
  if (m.void_reason) notices.recap_void_message = ban_text(m.void_reason->first, m.void_reason->second);
  reset_wallet(weapons, roster, notices, starting_money.value_or(kDefaultStartMoney));
}

// Replaces the rows whole. Until they are non-empty, recap_countdown records nothing.
void handle_match_stats(MatchNotices& notices, const server_msg::MatchStats& m) { notices.match_stat_rows = m.lines; }

// ---- Reports, kick votes and bans

void toggle_kick_vote(const PlayerLookup& players, const Spectating& spectating,
                      const ScenarioHarness& harness, GameSettings& settings, ChatState& chat,
                      NetworkClient* network, game::PlayerId target) {
  if (!may_moderate(players, spectating, harness, target)) return;
  // Marks are stored under the client id, not the player id, so a player whose client id is not
  // known yet cannot be marked.
  const auto known = players.roster.peer_client_ids.find(target);
  if (known == players.roster.peer_client_ids.end()) {
    VLOG_WARN(kMoneyTarget, "KICK ignored: no client_id known yet for player {}", target.value);
    return;
  }
  // The newest 256 marks are kept, so keys of long-gone players do not pile up.
  const bool cast = !settings.unmark_for_kick(known->second) && settings.mark_for_kick(known->second);
  // Saved for a mark and for a withdrawal alike, and before the send, so the choice is kept even
  // with no connection.
  settings.save();
  if (network) network->send_reliable(proto::ClientMessage::KickVote{target, cast});
  const std::string name = shown_name(players, target);
  push_notice_line(chat, std::string(),
                   cast ? fmt::format("Marked {} for kick — persists until you unmark them", name)
                        : fmt::format("Unmarked {} — kick withdrawn", name),
                   kModerationNoticeSeconds);
}

// Sends a stored mark to the server again, for a player whose client id is in the saved kick list.
// It changes neither the list nor the chat, and it can only cast a vote, not withdraw one.
void reassert_kick_vote(const PlayerLookup& players, const Spectating& spectating,
                        const ScenarioHarness& harness, const GameSettings& settings, NetworkClient* network,
                        game::PlayerId target, std::string_view client_id) {
  if (!may_moderate(players, spectating, harness, target) || !network) return;
  if (std::ranges::find(settings.kick_list, client_id) == settings.kick_list.end()) return;
  network->send_reliable(proto::ClientMessage::KickVote{target, true});
}

// Works as a toggle: a reason already set in the server's mask is withdrawn, another is reported.
// The mask itself is left alone here; handle_report_mask changes it when the server answers.
void send_player_report(const PlayerLookup& players, const Spectating& spectating,
                        const ScenarioHarness& harness, ChatState& chat, NetworkClient* network,
                        game::PlayerId target, proto::ReportReason reason) {
  if (!may_moderate(players, spectating, harness, target) || !network) return;
  const PeerRoster& roster = players.roster;
  const auto bits = roster.reported_players.find(target);
  // The reason of value 0 gives mask 1 and that of value 1 gives mask 2, which is tested against
  // the stored reasons below.
  const u8 bit = static_cast<u8>(static_cast<u32>(reason) + 1);
  const bool already = bits != roster.reported_players.end() && (bits->second & bit) != 0;
  network->send_reliable(proto::ClientMessage::ReportPlayer{target, reason, !already});
  const std::string name = shown_name(players, target);
  const std::string_view why = proto::report_reason_word(reason);
  push_notice_line(chat, std::string(),
                   already ? fmt::format("Withdrew report of {} for {}", name, why)
                           : fmt::format("Reported {} for {}", name, why),
                   kModerationNoticeSeconds);
}

// The server's mask replaces the old one and is not merged into it, so withdrawn reasons
// disappear.
void handle_report_mask(PeerRoster& roster, const server_msg::ReportMask& m) { roster.reported_players[m.target] = m.reasons; }

// A tally of zero removes the entry instead of storing a zero, yet the test record still gets the
// 0.
void handle_kick_vote_tally(PeerRoster& roster, ScenarioHarness& harness, const server_msg::KickVoteTally& m) {
  if (m.votes != 0)
    roster.kick_tallies[m.target] = {m.votes, m.needed};
  else
    roster.kick_tallies.erase(m.target);
  if (harness.test_player) ScenarioLink(harness).record(KickTally{m.target, m.votes});
}

void handle_ban_announce(MatchNotices& notices, ScenarioHarness& harness, const join::ServerWarningGate& warn,
                         const server_msg::BanAnnounce& m) {
  std::string text = ban_text(m.name, m.reason);
  if (m.voids_match) text += kVoidedLine;
  std::string joined;
  // The banner may span lines but the log entry should stay on one, so line breaks become " | " in
  // a copy. The copy is made before the text is moved into the notices.
  for (const char c : text) {
    if (c == '\n')
      joined += " | ";
    else
      joined += c;
  }
  VLOG_SERVER_INFO(warn, 0, kMatchTarget, "=== BAN ANNOUNCE === {}", shown_text(joined));
  notices.ban_announce_message = std::move(text);
  notices.ban_announce_timer = kBanBannerSeconds;
  if (harness.test_player) ScenarioLink(harness).record(BanAnnounced{m.name, m.reason});
}

}  // namespace varlen::client::match_messages
