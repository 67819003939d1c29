#pragma once

// The statistics queries of an admission (ban, ranks, weapon career, career card) run on a
// thread of their own, so a slow store never stalls the tick; the main loop collects the answers
// in a later pass and finishes the admission there.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/protocol/career.hpp"
#include "game/protocol/socket_address.hpp"
#include "game/team.hpp"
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
};

class AdmissionWorker {
 public:
  explicit AdmissionWorker(stats::StatsHandle& stats);
  ~AdmissionWorker();

  void submit(AdmissionJob job);
  // Answers ready now, in the order they were finished.
  std::vector<AdmissionResult> take_finished();
  // Whether a job for this address is still being answered.
  bool pending_for(const game::protocol::SocketAddress& addr) const;
  // Waits until every submitted job is answered (tests).
  void wait_idle();

 private:
  void run(std::stop_token stop);
  AdmissionResult answer(AdmissionJob job);

  stats::StatsHandle& stats_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<AdmissionJob> jobs_;
  std::vector<AdmissionResult> finished_;
  std::vector<game::protocol::SocketAddress> in_flight_;
  std::jthread thread_;
};

}  // namespace varlen::server
