#pragma once

// The statistics queries of an admission (ban, ranks, weapon career, career card) run on a
// thread of their own, so a slow store never stalls the tick; the main loop collects the answers
// in a later pass and finishes the admission there.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "game/protocol/career.hpp"
#include "game/protocol/socket_address.hpp"
#include "game/team.hpp"
#include "server/clock.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::server {

struct AdmissionJob {
  game::protocol::SocketAddress addr;
  std::string name;  // cleaned
  game::Team team_preference = game::Team::Spectator;
  std::string client_id;
  std::string mac;
  bool observer = false;
  bool ranked = false;
  bool casual = true;
  bool is_bot = false;  // one of the host's own bot processes
};

struct AdmissionResult {
  AdmissionJob job;
  bool banned = false;
  game::protocol::PlayerRanks ranks;
  game::f32 rating = 1.0f;
  game::protocol::CareerCard career;
  std::vector<game::protocol::WeaponCareer> weapons;
  bool unanswered = false;  // the store gave no answer in time: these are its defaults
};

// A job the store has not answered in this long goes ahead with the store's default answers
// (not banned, no ranks, no career), so that a stalled store never keeps an address out: every
// later Connect from it would otherwise be dropped as a repeat.
inline constexpr std::chrono::seconds kAdmissionAnswerLimit{10};

class AdmissionWorker {
 public:
  using Answer = std::function<AdmissionResult(AdmissionJob)>;

  explicit AdmissionWorker(stats::StatsHandle& stats, MonoClock::duration limit = kAdmissionAnswerLimit);
  // Answers with `answer` in place of the store's queries (tests).
  AdmissionWorker(Answer answer, MonoClock::duration limit);
  ~AdmissionWorker();

  void submit(AdmissionJob job, MonoClock::time_point now);
  // Answers ready now, in the order they were finished, then the jobs unanswered for the limit
  // at `now`, with default answers. An answer that comes after its job went ahead is dropped.
  std::vector<AdmissionResult> take_finished(MonoClock::time_point now);
  // Whether a job for this address is still being answered.
  bool pending_for(const game::protocol::SocketAddress& addr) const;
  // Waits until every submitted job is answered or has gone ahead (tests).
  void wait_idle();
  MonoClock::duration limit() const { return limit_; }

 private:
  struct Pending {
    game::u64 seq = 0;
    AdmissionJob job;  // kept for the default answer
    MonoClock::time_point since;
  };

  void run(std::stop_token stop);
  // One job of the address left `in_flight_` (the lock held).
  void forget_address(const game::protocol::SocketAddress& addr);
  AdmissionResult answer_from_store(AdmissionJob job);

  stats::StatsHandle* stats_ = nullptr;
  Answer answer_;
  MonoClock::duration limit_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  game::u64 next_seq_ = 0;
  std::deque<std::pair<game::u64, AdmissionJob>> jobs_;
  std::vector<AdmissionResult> finished_;
  // In the order submitted, which is the order of `since`.
  std::deque<Pending> in_flight_;
  // How many of `in_flight_` each address has: asked for every Connect, of a crowd of thousands.
  std::unordered_map<game::protocol::SocketAddress, game::u32> in_flight_addresses_;
  std::jthread thread_;
};

}  // namespace varlen::server
