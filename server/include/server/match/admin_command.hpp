#pragma once

// The admin console's command language: one line typed on the server's standard input becomes
// nothing (a blank line), one `AdminCommand`, or an error text for the operator. The reader
// thread parses; the server thread runs what it queued.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "server/match/server_services.hpp"

namespace varlen::server::match {

struct AdminCommand {
  struct Help {};
  struct ListPlayers {};
  struct Status {};
  struct ListMaps {};
  struct Say {
    std::string message;
  };
  struct Kick {
    std::string target;
  };
  struct Ban {
    std::string target;
    std::string reason;
  };
  struct Unban {
    std::string key;
  };
  struct Suspicion {};
  struct ChangeLevel {
    std::string map;
  };
  struct RestartMatch {};
  struct RestartRound {};
  struct EndRound {
    Team team = Team::Red;
  };
  struct HalfTime {};
  struct EndMatch {
    Team team = Team::Red;
  };
  struct Money {
    std::string target;
    u32 amount = 0;
  };
  struct MoneyAll {
    u32 amount = 0;
  };
  struct Slay {
    std::string target;
  };
  struct TeamSwitch {
    std::string target;
    Team team = Team::Red;
  };
  struct TeamSize {
    u64 size = 0;
  };
  struct SkipRound {};
  struct ForceStart {};

  std::variant<Help, ListPlayers, Status, ListMaps, Say, Kick, Ban, Unban, Suspicion, ChangeLevel, RestartMatch,
               RestartRound, EndRound, HalfTime, EndMatch, Money, MoneyAll, Slay, TeamSwitch, TeamSize, SkipRound,
               ForceStart>
      value;
};

// The help text, 23 lines each ending in a line feed.
extern const std::string_view kAdminHelp;

// " red ", "R", "b", "BLUE": Red or Blue; anything else none.
std::optional<Team> parse_team(std::string_view text);
// None for a blank line; the operator's error text for a refused one.
std::expected<std::optional<AdminCommand>, std::string> parse_admin_command(std::string_view line);
// One line, debug form: "Kick { target: \"Big Bob\" }".
std::string admin_command_debug(const AdminCommand& command);

// The unbounded queue from the reader thread to the server thread.
class AdminChannel {
 public:
  void send(AdminCommand command);
  // Everything queued now, in arrival order, without waiting.
  std::deque<AdminCommand> drain();
  // The receiving end went away: sends fail from now on.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<AdminCommand> queue_;
  bool closed_ = false;
};

// "admin> ", flushed.
void print_prompt(std::FILE* err);
// The reader loop over any pair of streams: prompt, then one line at a time until end of
// input, a read error (bad UTF-8 included) or a closed channel.
void run_admin_reader(std::FILE* in, std::FILE* err, AdminChannel& channel);
// Starts the detached reader thread on standard input; the server keeps the channel.
std::shared_ptr<AdminChannel> spawn_stdin_admin_reader();

}  // namespace varlen::server::match
