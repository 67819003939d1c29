#pragma once

// Chat lines beginning with "/" are commands: majority votes to kick a player, restart the round
// or end the match, with /yes and /no ballots from the players on a team.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr f32 kChatVoteSecs = 30.0f;

struct VoteAction {
  struct Kick {
    std::string name;
    PlayerId target;
  };
  struct Restart {};
  struct EndMatch {};
  std::variant<Kick, Restart, EndMatch> value;
};

struct VoteState {
  VoteAction action;
  std::set<PlayerId> yes;
  std::set<PlayerId> no;
  f32 time_left = kChatVoteSecs;
};

class ChatVotes {
 public:
  explicit ChatVotes(Match& match) : m_(match) {}

  std::optional<VoteState> vote;

  void handle_admin_command(PlayerId sender, std::string_view text);
  void check_vote_result();
  void execute_vote_action(const VoteAction& action);
  void tick();

 private:
  usize eligible() const;
  Match& m_;
};

}  // namespace varlen::server::match
