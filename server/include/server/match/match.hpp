#pragma once

// The match logic of one server: every component of the match rules and administration, wired
// to each other and to the server core through `ServerServices`. The server core owns one
// `Match`, calls `tick` once per server tick and hands it the messages, joins and leaves.
#include "server/match/admin_console.hpp"
#include "server/match/bomb.hpp"
#include "server/match/chat_moderation.hpp"
#include "server/match/chat_votes.hpp"
#include "server/match/combat.hpp"
#include "server/match/economy.hpp"
#include "server/match/ground_weapons.hpp"
#include "server/match/kick_votes.hpp"
#include "server/match/match_flow.hpp"
#include "server/match/ordnance.hpp"
#include "server/match/pending_queries.hpp"
#include "server/match/server_services.hpp"
#include "server/match/start_rules.hpp"
#include "server/match/stats_recorder.hpp"
#include "server/match/voting.hpp"

namespace varlen::game::protocol {
struct ClientMessage;
}

namespace varlen::server::match {

class Match {
 public:
  Match(ServerServices& services, MatchSettings settings);
  Match(const Match&) = delete;
  Match& operator=(const Match&) = delete;

  ServerServices& services;
  MatchSettings settings;
  MatchFlow flow;
  StartRules start_rules;
  Economy economy;
  Bomb bomb;
  Combat combat;
  OrdnanceManager ordnance;
  GroundWeapons ground;
  StatsRecorder recorder;
  MapVoting map_voting;
  PendingQueries queries;
  ChatVotes chat_votes;
  KickVotes kick_votes;
  ChatModeration moderation;
  AdminConsole admin;

  MatchRecord& record() { return flow.record; }
  const MatchRecord& record() const { return flow.record; }

  // The match logic's share of one server tick: the phase step, the map vote, the bomb, flash
  // states, cooks and fire zones, the ground weapons. The core flies the grenades.
  void tick();

  // The match messages of a known sender: purchases and refunds, the bomb, readiness and team
  // changes, ground weapons, the reload toss, grenade cooks, kick votes, reports, map ballots and
  // chat. Other messages (input, throws, connection) are the core's and are ignored here.
  void handle_client_message(PlayerId sender, const game::protocol::ClientMessage& message);
  // An accepted `ThrowGrenade`: the player's first cook of the kind goes (the fuse left is
  // returned, the full fuse without a cook), the throw is no longer refundable and is counted.
  f32 on_grenade_thrown(PlayerId player, game::WeaponType kind);
  // The leave path, around the core's removal of the records: first the death or drops and the
  // statistics, then the cleanup of everything the match kept for the player and the re-counts.
  void before_player_leaves(PlayerId player);
  void after_player_left(PlayerId player);

  // The ban announcement's second flag: true when a recorded competitive match is open, which
  // is then voided 5 s later (the core's `announce_ban` asks before sending).
  bool on_ban_announced(const std::string& name, game::protocol::BanAnnounceReason reason);
  // The store decides the bans that depend on history; its answer arrives later and is applied
  // then (banned players are announced and kicked).
  void apply_end_of_match_autobans();
  // Report filings, kick-vote mark counts and the chat strike lists: emptied at the end of a
  // recorded match and at a map change.
  void clear_moderation_tallies();
  // added: the admin console. When the configuration turns it on, the core starts the reader
  // (`spawn_stdin_admin_reader`), keeps its channel and calls `run_admin_commands` once per
  // tick. `execute_admin_line` runs one line as the reader would queue it; a refused line
  // prints "[admin] <error>" through `admin.print`.
  void run_admin_commands(AdminChannel& channel);
  void execute_admin_line(std::string_view line);
  // `kick_player_now`: `PlayerLeft` (Kicked) straight to the client, then the leave path.
  void kick_player_now(PlayerId player);
};

}  // namespace varlen::server::match
