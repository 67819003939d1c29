/*
 * Ties the rule modules of one match together and is the server's way into them. Each module gets
 * a reference to the Match and reaches the others, the settings and the services through it. The
 * server drives it by ticks, client messages, admin lines and the hooks around a throw or a
 * departure. Answers from the stats store are registered in queries and handled in a later tick,
 * so code that asks the store must not expect a result at once.
 */
#include "server/match/match.hpp"
#include "game/log.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "game/protocol/client_message.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

// The modules receive *this while the Match is still being built, so their constructors may keep
// the reference but must not use modules that are not constructed yet.
Match::Match(ServerServices& s, MatchSettings c)
    : services(s),
      settings(c),
      flow(*this),
      start_rules(*this),
      economy(*this),
      bomb(*this),
      combat(*this),
      ordnance(*this),
      ground(*this),
      recorder(*this),
      map_voting(*this),
      chat_votes(*this),
      kick_votes(*this),
      moderation(*this),
      admin(*this) {
  // Has to wait for the constructor body, since it asks map_voting whether a vote is open.
  flow.reset_match_state();
}

// The order matters: store answers come first, so a kick they cause is made before the flow counts
// players. The flow runs before the bomb and so judges the round by the bomb state left from
// before this tick.
void Match::tick() {
  queries.poll();
  flow.tick();
  map_voting.tick();
  chat_votes.tick();
  bomb.tick();
  combat.tick_flash_states();
  ordnance.tick();
  ground.update_dropped_weapons();
  ground.auto_pickup_walkover();
}

// Returns true if the ban voids the match, which needs an open competitive match. The recorder is
// marked at once, while the end itself comes after the delay kept by the flow.
bool Match::on_ban_announced(const std::string& name, proto::BanAnnounceReason reason) {
  if (!recorder.match_open || settings.mode != game::GameMode::Comp) return false;
  recorder.match_void = true;
  flow.schedule_match_void(name, reason);
  return true;
}

void Match::apply_end_of_match_autobans() {
  auto [tx, rx] = stats::make_reply_channel<std::vector<stats::AutoBan>>();
  services.stats().send(stats::Request::CheckAutobans{std::move(tx), settings.mode == game::GameMode::Comp ? "comp" : "casual"});
  queries.add<std::vector<stats::AutoBan>>(std::move(rx), [this](std::optional<std::vector<stats::AutoBan>> bans) {
    // Without an answer nobody is banned.
    if (!bans) return;
    for (const stats::AutoBan& ban : *bans) {
      VLOG_WARN("server::match::match", "[ANTICHEAT] auto-ban {}: {}", ban.name, ban.reason);
      services.send_server_chat_to_all(fmt::format("{} banned {}", ban.moderation ? "[MODERATION]" : "[ANTICHEAT]", ban.name));
      services.announce_ban(ban.name,
                            ban.moderation ? proto::BanAnnounceReason::RepeatAbandon : proto::BanAnnounceReason::CheatStatistical,
                            true);
      // A banned player may have left already; the ban is announced all the same and only the kick
      // is skipped. The loop stops right after the kick, so it does not walk on through a client
      // list that the disconnect may have changed.
      for (const ClientInfo& c : services.clients()) {
        if (c.client_id == ban.client_id) {
          kick_player_now(c.player);
          break;
        }
      }
    }
  });
}

void Match::run_admin_commands(AdminChannel& channel) {
  for (AdminCommand& command : channel.drain()) admin.execute_admin_command(std::move(command));
}

void Match::execute_admin_line(std::string_view line) {
  // There are three outcomes: an error, which is printed if a printer is set; a valid line with no
  // command in it, which does nothing; and a command, which is run.
  auto parsed = parse_admin_command(line);
  if (!parsed) {
    if (admin.print) admin.print(fmt::format("[admin] {}", parsed.error()));
    return;
  }
  if (*parsed) admin.execute_admin_command(std::move(**parsed));
}

void Match::clear_moderation_tallies() {
  moderation.clear();
  kick_votes.clear_counters();
}

void Match::handle_client_message(PlayerId sender, const proto::ClientMessage& message) {
  using M = proto::ClientMessage;
  // Used where spectators have no say: they can neither be ready nor consent to a short start. A
  // team change is not held back by it, since spectators must be able to ask for a team.
  const auto on_team = [&] {
    const auto team = services.game_state().get_player_team(sender);
    return team && (*team == Team::Red || *team == Team::Blue);
  };
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        // The branches are chosen at compile time, so each one can use the fields of its own
        // message type. A type without a branch compiles and is silently ignored, so a new message
        // needs a branch here.
        if constexpr (std::is_same_v<T, M::BuyWeapon>) {
          economy.process_weapon_purchase_request(sender, m.slot, m.to_offhand);
        } else if constexpr (std::is_same_v<T, M::RefundWeapon>) {
          economy.process_weapon_refund_request(sender, m.slot);
        } else if constexpr (std::is_same_v<T, M::StartPlant>) {
          bomb.initiate_bomb_planting(sender);
        } else if constexpr (std::is_same_v<T, M::CancelPlant>) {
          bomb.cancel_bomb_planting(sender);
        } else if constexpr (std::is_same_v<T, M::ThrowBomb>) {
          bomb.handle_bomb_throw(sender);
        } else if constexpr (std::is_same_v<T, M::StartDefuse>) {
          bomb.initiate_bomb_defusal(sender);
        } else if constexpr (std::is_same_v<T, M::CancelDefuse>) {
          bomb.cancel_bomb_defusal(sender);
        } else if constexpr (std::is_same_v<T, M::SetReady>) {
          if (on_team()) start_rules.handle_set_ready(sender, m.ready);
        } else if constexpr (std::is_same_v<T, M::SetShortStartConsent>) {
          if (on_team()) start_rules.handle_set_short_start_consent(sender, m.consent);
        } else if constexpr (std::is_same_v<T, M::ChangeTeam>) {
          start_rules.handle_change_team(sender, m.team);
        } else if constexpr (std::is_same_v<T, M::DropWeapon>) {
          ground.handle_drop_weapon(sender, m.hand);
        } else if constexpr (std::is_same_v<T, M::PickupWeapon>) {
          ground.handle_pickup_weapon(sender, m.dropped_weapon_id, m.mode);
        } else if constexpr (std::is_same_v<T, M::LoadOffhand>) {
          ground.handle_load_offhand(sender, m.weapon_id);
        } else if constexpr (std::is_same_v<T, M::StartReload>) {
          ground.resolve_dual_before_reload(sender, m.keep_hand);
        } else if constexpr (std::is_same_v<T, M::StartCookGrenade>) {
          ordnance.start_cook(sender, m.grenade);
        } else if constexpr (std::is_same_v<T, M::KickVote>) {
          kick_votes.process_kick_vote(sender, m.target, m.active);
        } else if constexpr (std::is_same_v<T, M::ReportPlayer>) {
          kick_votes.process_player_report(sender, m.target, m.reason, m.active);
        } else if constexpr (std::is_same_v<T, M::MapVote>) {
          map_voting.handle_map_vote(sender, m.map_index, m.accept);
        } else if constexpr (std::is_same_v<T, M::Chat>) {
          moderation.handle_chat(sender, m.text, m.team_only);
        }
      },
      message.value);
}

// Returns the fuse time left at the throw. A fuse of 3.0 s cooked for 1.2 s gives 1.8 s; one
// cooked past its fuse gives 0, and one not cooked keeps the full time. Only the first cook of
// this kind is removed, so others of the player's go on.
f32 Match::on_grenade_thrown(PlayerId player, game::WeaponType kind) {
  f32 fuse = grenade_fuse_secs(kind);
  if (auto it = ordnance.active_cooks.find(player); it != ordnance.active_cooks.end()) {
    auto& cooks = it->second;
    auto c = std::find_if(cooks.begin(), cooks.end(), [&](const ActiveCook& a) { return a.grenade_type == kind; });
    if (c != cooks.end()) {
      fuse = std::max(fuse - c->elapsed, 0.0f);
      cooks.erase(c);
    }
    if (cooks.empty()) ordnance.active_cooks.erase(it);
  }
  economy.consume_purchase_of(player, kind);
  if (game::is_grenade(kind)) recorder.stats_note_utility_thrown(player, kind);
  return fuse;
}

void Match::before_player_leaves(PlayerId player) {
  combat.apply_disconnect_kill_and_drop_carried(player);
  recorder.stats_note_disconnect(player);
}

// The player's traces go first and the recounts follow. A smaller team also lowers the kick
// threshold: when a team of 5 becomes 4, the points needed fall from 6 to 4, so a departure alone
// can complete a vote against somebody else.
void Match::after_player_left(PlayerId player) {
  flow.reset_player_round_state(player);
  combat.purge_attacker_from_ledgers(player);
  moderation.forget(player);
  kick_votes.forget(player);
  record().warmup_respawn_timers.erase(player);
  start_rules.on_roster_changed();
  kick_votes.reevaluate_kick_votes();
}

void Match::kick_player_now(PlayerId player) {
  // A player without a client is left alone, so late verdicts may call this for somebody who has
  // gone.
  if (!services.client(player)) return;
  // Must be sent before the disconnect, while the player can still be reached.
  services.send_direct(player, proto::ServerMessage::PlayerLeft{player, proto::LeaveReason::Kicked});
  services.disconnect_player(player);
}

}  // namespace varlen::server::match
