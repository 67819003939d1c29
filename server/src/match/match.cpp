#include "server/match/match.hpp"

#include <fmt/format.h>

#include "stats/stats_handle.hpp"
#include "torvu-core/log.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
using torvu::Log;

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
      moderation(*this),
      admin(*this) {
  flow.reset_match_state();
}

void Match::tick() {
  queries.poll();
  flow.tick();
  map_voting.tick();
  chat_votes.tick();
  bomb.tick();
  combat.tick_flash_states();
  ordnance.tick();
  ground.update_dropped_weapons();
}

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
    if (!bans) return;
    for (const stats::AutoBan& ban : *bans) {
      Log::warn(fmt::format("[ANTICHEAT] auto-ban {}: {}", ban.name, ban.reason));
      services.send_server_chat_to_all(fmt::format("{} banned {}", ban.moderation ? "[MODERATION]" : "[ANTICHEAT]", ban.name));
      services.announce_ban(ban.name,
                            ban.moderation ? proto::BanAnnounceReason::RepeatAbandon : proto::BanAnnounceReason::CheatStatistical,
                            true);
      for (const ClientInfo& c : services.clients()) {
        if (c.client_id == ban.client_id) {
          kick_player_now(c.player);
          break;
        }
      }
    }
  });
}

void Match::clear_moderation_tallies() { moderation.clear(); }

void Match::kick_player_now(PlayerId player) {
  if (!services.client(player)) return;
  services.send_direct(player, proto::ServerMessage::PlayerLeft{player, proto::LeaveReason::Kicked});
  services.disconnect_player(player);
}

}  // namespace varlen::server::match
