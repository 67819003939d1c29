#pragma once

// The game server's way into the statistics store. One thread, "stats-db", owns the database
// connection and serves `Request`s strictly in the order they were sent; the server thread never
// touches the database. Recording is sent and forgotten; queries block their caller until the
// store thread answers.
//
// Statistics are best-effort: a failing statement, a stored value that does not parse or an
// event out of order is logged and dropped, and a query that cannot be answered gets its
// default answer. Nothing here stops the game.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stats/records.hpp"
#include "stats/request.hpp"
#include "stats/types.hpp"

namespace varlen::stats {

struct StatsError {
  std::string message;

  std::string to_string() const { return message; }
};

// Whole seconds since 1970. The system clock is the default; tests inject their own.
using Clock = std::function<i64()>;
Clock system_clock();

struct StatsOptions {
  std::filesystem::path path;  // created with its missing directories; SQLite URI names accepted
  Clock clock;                 // empty: the system clock
  std::chrono::milliseconds busy_timeout{5000};      // waiting for another process's lock
  std::chrono::milliseconds shutdown_timeout{10000};  // draining the queue when the handle goes
  // Each commit waits for the disk. Off only for throwaway databases (tests, benchmarks): a
  // power loss may then lose the last commits.
  bool sync_commits = true;
};

// `$HOME/.varlen/stats.sqlite` (`USERPROFILE` when `HOME` is unset or not UTF-8).
std::expected<std::filesystem::path, StatsError> default_db_path();

class StatsHandle {
 public:
  // Opens (or creates) the database, brings it to the current schema, closes the map sessions an
  // earlier run left open and starts the store thread. Returns once the thread runs.
  static std::expected<StatsHandle, StatsError> spawn(const std::filesystem::path& path);
  static std::expected<StatsHandle, StatsError> spawn(StatsOptions options);
  // A store without database, for a server whose database could not be opened: events are
  // dropped and every query answers its default at once.
  static StatsHandle offline();

  StatsHandle(StatsHandle&&) noexcept;
  StatsHandle& operator=(StatsHandle&&) noexcept;
  StatsHandle(const StatsHandle&) = delete;
  StatsHandle& operator=(const StatsHandle&) = delete;
  // Closes the queue; the thread runs what is queued and is joined, waiting at most the
  // shutdown time-out.
  ~StatsHandle();

  bool is_online() const;

  // Queues any request without waiting; a query's reply sender answers later on the store
  // thread. Safe from any thread.
  void send(Request request);
  // The recording requests, by name.
  void event(Request request) { send(std::move(request)); }

  // ---- Blocking queries ----
  RankSummary rank(std::string_view client_id, std::string_view mode, bool is_bot = false);
  CareerSummary career(std::string_view client_id, std::string_view mode);
  std::vector<WeaponAgg> career_weapons(std::string_view client_id, std::string_view mode);
  std::vector<MapVoteStats> map_vote_stats();
  bool check_ban(std::string_view client_id, std::string_view mac);
  IdentityResolution resolve_identity(std::string_view client_id, std::string_view mac);
  ReportVerdict record_report(std::string_view reporter_client_id, std::string_view target_client_id,
                              ReportReason reason, bool active);
  u8 report_mask(std::string_view reporter_client_id, std::string_view target_client_id);
  KickVoteVerdict record_kick_vote(std::string_view voter_client_id, std::string_view target_client_id);
  std::vector<AutoBan> check_autobans(std::string_view mode);
  u32 unban_user(std::string_view target);
  std::string suspicion_report();
  // Returns once every request sent before it has run.
  void flush();

  // Closes the queue and waits up to `timeout` for the thread to finish what is queued. True when
  // it finished (the thread is joined); false when it is still busy (the wait can be repeated;
  // the destructor leaves such a thread running detached). Requests sent after closing are
  // dropped.
  bool close(std::chrono::milliseconds timeout);

  struct Shared;  // the queue and the thread's state

 private:
  explicit StatsHandle(std::shared_ptr<Shared> shared);

  template <class T, class MakeRequest>
  T ask(T fallback, MakeRequest&& make_request);

  std::shared_ptr<Shared> shared_;
};

}  // namespace varlen::stats
