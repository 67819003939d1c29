#pragma once

// The expectation table: one row per registered scenario, naming who takes part, on which server
// setup, with which options, within which limit, and what the run must come to.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"
#include "game/team.hpp"
#include "scenario_driver/judge.hpp"

namespace varlen::server {
struct ServerConfig;
}
namespace varlen::client {
struct TestScenario;
}

namespace varlen::scenario_driver {

// The server configurations the rows run on.
enum class ServerSetup : game::u8 {
  WarmupKept,         // one player held in the warm-up (casual: 16000 money)
  LoneLiveRound,      // no warm-up, one player starts rounds, a buy phase of 10 s
  LoneBuyAnytime,     // the same, buying in any phase and 16000 money a round
  TwoTeams,           // two teams after a short warm-up and buy phase
  TwoTeamsBuyAnytime, // the same, buying in any phase and 16000 money a round
  RoundsAtOnce,       // rounds start at once (a 1 s buy phase) for scripts that do not wait
  CompetitiveDuo,     // competitive, team size 2 (friendly fire)
  BombPair,           // the planter and the defuser bots: one competitive round, kept with one side empty
  CasualCountdown,    // casual as shipped: a 30 s countdown once both teams have a player
  PairAtOnce,         // two players, no warm-up, a 3 s buy phase: for scripts that do not wait
  HalfTimeAfterOne,   // two teams, regulation of one round a half
  MatchOfOneWin,      // two teams, the first round's win ends the match
  CompetitiveSolo,    // competitive, one a side: starts once both ready up
  CompetitiveFive,    // competitive, five a side: a 1v1 starts only short and unranked
  LoneLongBuy,        // a lone player, no warm-up, a 20 s buy phase, 16000 money a round
  CompetitiveRejoin,  // competitive, one a side, a lone player's rounds start at once, a 1 s buy phase
  PlayingPairWords,   // `PairAtOnce` with a word list of the run's own for the chat check
  AtOnceBuyAnytime,   // rounds at once, buying in any phase and 16000 money a round
  ChosenTeams,        // competitive (asked teams kept), team size 2, no warm-up once two are in
  PlayingPairRich,    // `PairAtOnce` with 16000 money a round, for buyers of the dearer guns
  TeamsAtOnce,        // competitive (asked teams kept), one a side, rounds at once: partners start together
  TeamsAtOnceRich,    // `TeamsAtOnce` with buying in any phase and 16000 money a round
  TwoTeamsRedDefends, // `TwoTeams` with Red defending: the bomb goes to a Blue player
};
std::string_view server_setup_name(ServerSetup setup);
std::optional<ServerSetup> server_setup_named(std::string_view name);
// The server's configuration for a setup on `map` (port 0: a free one).
server::ServerConfig server_config_for(ServerSetup setup, std::string_view map);

struct Expectation {
  // Chance: the game draws the outcome from what differs run to run (a shot's seed is the
  // shooter's frame counter), so the row matches its pass or its one failure, nothing else.
  enum class Kind : game::u8 { Pass, Refused, KnownFault, Lines, Chance };
  Kind kind = Kind::Pass;
  std::string_view reason;                 // why a known fault, a refusal or chance is expected
  std::string_view failure_text;           // a known fault's (or a chance row's) failure must contain this
  std::vector<std::string_view> lines;     // a bot run's lines that count, in order
};

std::string_view expectation_name(Expectation::Kind kind);

// A client played to its end on the run's server before the participants start.
struct Prelude {
  std::string_view name;
  game::Team team = game::Team::Red;
  std::vector<std::string_view> options;
};

// A process started with a run besides its partners: an extra client its checks need, which
// may take part in other runs too.
struct Guest {
  std::string_view name;
  bool after_previous = false;             // started once the one before it has ended
  std::vector<std::string_view> options;   // after the row's own
};

struct ManifestRow {
  std::string_view name;
  std::vector<std::string_view> partners;  // the other processes of the same run
  ServerSetup setup = ServerSetup::LoneLiveRound;
  std::string_view map;                    // the run's map: the scenario's own unless the row names another
  game::Team team = game::Team::Red;
  std::vector<std::string_view> options;   // after the common ones
  game::u32 start_offset_ms = 0;
  bool joins_last = false;                 // joins after its partners of the same team (spawn order)
  bool leaves_when_done = false;           // a bot that leaves once its lines are in; the run goes on
  bool joins_after_previous_left = false;  // starts once the participant before it has ended
  bool starts_with_previous = false;       // started with the participant before it, not once it is admitted
  game::u32 limit_s = 60;                  // wall clock until the run is stopped
  bool smoke = false;                      // part of the CI smoke set
  std::optional<Prelude> prelude;
  game::u32 copies = 1;                    // clients that run this row's scenario side by side
  std::vector<Guest> guests;               // started with this row's run, after its partners
  Expectation expect;
};

// A scripted row's wall-clock limit: its ticks played slowly, the phases its frames wait for on
// `setup`, joining, the grace after the verdict and a margin. Past it the run has no verdict.
game::u32 scripted_limit_s(const client::TestScenario& scenario, ServerSetup setup);

// Every registered scenario's row, in registry order.
const std::vector<ManifestRow>& scenario_manifest();
const ManifestRow* find_row(std::string_view name);

// What a run's server holds before it starts: the chat word list of its setup and, for the
// moderation gates, the history of reports and kick votes of the identities the row names.
void prepare_run_folder(const ManifestRow& first, const std::filesystem::path& run_dir, server::ServerConfig& config);
// The single line of the word list given to `PlayingPairWords` servers.
inline constexpr std::string_view kRunSlurWord = "quokkaberry";

// Whether the client of scenario `name` started with `options` keeps pictures (screenshots, pose
// captures, the light-probe view), as the client decides it from the same options and record.
bool keeps_pictures(std::string_view name, std::span<const std::string_view> options);

// Whether a judged run is what the row expects (a known fault that passes is a mismatch).
bool run_matches(const ManifestRow& row, const RunJudgement& judged, std::string_view out);

}  // namespace varlen::scenario_driver
