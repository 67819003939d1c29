/*
 * Runs player votes from chat commands: kicking someone, restarting the round or ending the match.
 * At most one vote exists at a time, held in the optional vote: handle_admin_command opens it or
 * adds a ballot, and tick counts it down. check_vote_result closes it early once one side holds a
 * strict majority of the players then on Red or Blue, while expiry compares just the ballots cast.
 * Either way the vote is cleared before its action runs.
 */
#include "server/match/chat_votes.hpp"

#include <fmt/format.h>

#include "server/match/match.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

bool votes_is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Splits on Unicode whitespace, not just ASCII, by decoding one code point at a time. Runs of
// spaces yield no empty words, so a text of spaces alone gives an empty list, which the command
// handler must check before it takes the first word.
std::vector<std::string> votes_words(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (usize i = 0; i < text.size();) {
    char32_t c = 0;
    usize n = torvu::utf8::decode(text, i, c);
    const bool space = n != 0 && votes_is_space(c);
    // Zero means nothing decoded at i. Stepping one byte keeps the loop moving, and the byte stays
    // in the current word.
    if (n == 0) n = 1;
    if (space) {
      if (!cur.empty()) out.push_back(std::exchange(cur, {}));
    } else {
      cur.append(text.substr(i, n));
    }
    i += n;
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string votes_description(const VoteAction& a) {
  if (const auto* k = std::get_if<VoteAction::Kick>(&a.value)) return fmt::format("kick {}", k->name);
  if (std::holds_alternative<VoteAction::Restart>(a.value)) return "restart round";
  return "end match";
}

}  // namespace

// Counted afresh on each call, so the majority needed shifts when players join, leave or change
// team during a vote.
usize ChatVotes::eligible() const {
  usize n = 0;
  for (const ClientInfo& c : m_.services.clients()) {
    const auto team = m_.services.game_state().get_player_team(c.player);
    if (team && (*team == Team::Red || *team == Team::Blue)) ++n;
  }
  return n;
}

void ChatVotes::handle_admin_command(PlayerId sender, std::string_view text) {
  ServerServices& s = m_.services;
  const proto::NetworkPlayer* p = s.game_state().get_player(sender);
  if (p == nullptr || p->team == Team::Spectator)
    return s.send_server_chat_to_player(sender, "Observers cannot call or cast votes.");
  const std::vector<std::string> words = votes_words(text);
  if (words.empty()) return;
  const std::string& cmd = words.front();
  const std::string name = p->name;
  if (cmd == "/y" || cmd == "/yes" || cmd == "/n" || cmd == "/no") {
    const bool yes = cmd == "/y" || cmd == "/yes";
    if (!vote) return s.send_server_chat_to_player(sender, "No vote in progress.");
    // A ballot is final: a sender found in either set cannot vote again or change sides.
    if (vote->yes.contains(sender) || vote->no.contains(sender)) return s.send_server_chat_to_player(sender, "You already voted.");
    (yes ? vote->yes : vote->no).insert(sender);
    s.send_server_chat_to_all(fmt::format("{} voted {}", name, yes ? "yes" : "no"));
    return check_vote_result();
  }
  if (cmd == "/help")
    return s.send_server_chat_to_player(sender,
                                        "Commands: /kick <name>, /restart, /endmatch — all are votes. /yes /no to vote.");
  if (cmd != "/kick" && cmd != "/restart" && cmd != "/endmatch")
    return s.send_server_chat_to_player(sender, fmt::format("Unknown command: {}", cmd));
  if (vote) return s.send_server_chat_to_player(sender, "A vote is already in progress. Use /yes or /no.");
  VoteAction action;
  if (cmd == "/kick") {
    std::string query;
    // Rejoins the name with single spaces, so a name typed with several spaces between its parts
    // is searched for with one.
    for (usize i = 1; i < words.size(); ++i) query += (i > 1 ? " " : "") + words[i];
    if (query.empty()) return s.send_server_chat_to_player(sender, "Usage: /kick <name>");
    const std::string needle = lower_case_name(query);
    std::optional<VoteAction::Kick> found;
    // The first player whose lowercased name contains the query is taken, in container order. A
    // query of "an" can therefore hit "Dan" as well as "Anna".
    for (const auto& [id, q] : s.game_state().players) {
      if (q.team != Team::Spectator && lower_case_name(q.name).find(needle) != std::string::npos) {
        found = VoteAction::Kick{q.name, id};
        break;
      }
    }
    if (!found) return s.send_server_chat_to_player(sender, fmt::format("No player matching '{}'", query));
    action.value = *found;
  } else if (cmd == "/restart") {
    action.value = VoteAction::Restart{};
  } else {
    action.value = VoteAction::EndMatch{};
  }
  // Built before the action is moved into the vote state below.
  const std::string description = votes_description(action);
  // The caller's own yes is counted from the start.
  vote = VoteState{std::move(action), {sender}, {}, kChatVoteSecs};
  s.send_server_chat_to_all(fmt::format("{} called a vote: {} — /yes or /no (1/{} needed, {:.0f}s)", name, description,
                                        eligible() / 2 + 1, kChatVoteSecs));
  // That first yes may already decide it: with one eligible player half is 0, and 1 > 0 passes at
  // once.
  check_vote_result();
}

void ChatVotes::check_vote_result() {
  if (!vote) return;
  // Integer halving with a strict comparison: 5 eligible players give 2 and need 3 ballots, and 4
  // also give 2 and need 3.
  const usize half = eligible() / 2;
  if (vote->yes.size() > half) {
    const VoteAction action = std::move(vote->action);
    vote.reset();
    m_.services.send_server_chat_to_all("Vote passed!");
    execute_vote_action(action);
  } else if (vote->no.size() > half) {
    vote.reset();
    m_.services.send_server_chat_to_all("Vote failed.");
  }
}

void ChatVotes::tick() {
  if (!vote) return;
  vote->time_left -= game::kTickSeconds;
  if (vote->time_left > 0.0f) return;
  const VoteState v = std::move(*vote);
  vote.reset();
  // At expiry turnout does not matter: 1 to 0 passes, while 1 to 1 fails because the comparison is
  // strict.
  if (v.yes.size() > v.no.size()) {
    m_.services.send_server_chat_to_all("Vote passed!");
    execute_vote_action(v.action);
  } else {
    m_.services.send_server_chat_to_all("Vote expired — failed.");
  }
}

void ChatVotes::execute_vote_action(const VoteAction& action) {
  ServerServices& s = m_.services;
  if (std::holds_alternative<VoteAction::Restart>(action.value)) {
    s.send_server_chat_to_all("Round restarting...");
    m_.flow.initialize_new_round_and_spawn_players();
  } else if (std::holds_alternative<VoteAction::EndMatch>(action.value)) {
    s.send_server_chat_to_all("Match ended by vote");
    const MatchRecord& r = m_.record();
    // Level scores pass Spectator in place of a winning team.
    m_.flow.finalize_match_and_log_winner(r.red_score > r.blue_score   ? Team::Red
                                          : r.blue_score > r.red_score ? Team::Blue
                                                                       : Team::Spectator);
  } else {
    const auto& k = std::get<VoteAction::Kick>(action.value);
    // The target may have left while the vote was open; then nobody is kicked and no kick message
    // follows.
    if (!s.client(k.target)) return;
    s.send_server_chat_to_all(fmt::format("{} was kicked", k.name));
    m_.kick_player_now(k.target);
  }
}

}  // namespace varlen::server::match
