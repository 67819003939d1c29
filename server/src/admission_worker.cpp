/*
 * Answers admission jobs on a background thread so that the submitting thread need not wait for
 * the store. submit queues a job and also records it as in flight; run takes jobs in order, asks
 * either the supplied callback or the store, and leaves the result for take_finished. Jobs past
 * the time limit are handed back by take_finished as unanswered, and a late answer to one is
 * dropped, so a job yields at most one result. One mutex guards the queue, the in-flight list, the
 * address counts and the finished results.
 */
#include "admission_worker.hpp"

#include <algorithm>
#include <mutex>
#include <stop_token>

namespace varlen::server {

namespace admission_worker_detail {

game::protocol::CareerCard career_card_of(const stats::CareerSummary& s) {
  game::protocol::CareerCard c;
  c.matches = s.matches;
  c.wins = s.wins;
  c.hours = s.hours;
  c.preaim_deg = s.preaim_deg;
  c.crosshair_deg = s.crosshair_deg;
  c.reaction_ms = s.reaction_ms;
  c.ttd_ms = s.ttd_ms;
  c.flick_deg = s.flick_deg;
  c.accuracy = s.accuracy;
  c.spray_acc = s.spray_acc;
  c.head_acc = s.head_acc;
  c.hs_pct = s.hs_pct;
  c.adr = s.adr;
  c.kast = s.kast;
  c.kd = s.kd;
  c.opening_kills = s.opening_kills;
  c.opening_deaths = s.opening_deaths;
  c.clutch_wins = s.clutch_wins;
  c.clutch_attempts = s.clutch_attempts;
  c.clutch_won_by = s.clutch_won_by;
  c.clutch_att_by = s.clutch_att_by;
  c.awp_share = s.awp_share;
  c.utility_damage_pr = s.utility_damage_pr;
  c.flash_assists_pr = s.flash_assists_pr;
  c.trade_kills_pr = s.trade_kills_pr;
  c.trade_deaths_pr = s.trade_deaths_pr;
  c.kill_isolation = s.kill_isolation;
  c.deagle_share = s.deagle_share;
  c.smg_share = s.smg_share;
  c.shotgun_share = s.shotgun_share;
  c.bait_share = s.bait_share;
  return c;
}

}  // namespace admission_worker_detail

using namespace admission_worker_detail;

// The thread keeps using the handle after construction, so the handle must outlive the worker.
AdmissionWorker::AdmissionWorker(stats::StatsHandle& stats, MonoClock::duration limit)
    : stats_(&stats), limit_(limit), thread_([this](std::stop_token stop) { run(stop); }) {}

AdmissionWorker::AdmissionWorker(Answer answer, MonoClock::duration limit)
    : answer_(std::move(answer)), limit_(limit), thread_([this](std::stop_token stop) { run(stop); }) {}

AdmissionWorker::~AdmissionWorker() {
  thread_.request_stop();
  wake_.notify_all();
}

void AdmissionWorker::submit(AdmissionJob job, MonoClock::time_point now) {
  {
    // Numbering and both insertions share one lock, which keeps the two lists in the same order;
    // take_finished relies on that. The in-flight copy lets it return the job even after the
    // thread has taken the queued one.
    std::lock_guard lock(mutex_);
    const game::u64 seq = next_seq_++;
    ++in_flight_addresses_[job.addr];
    in_flight_.push_back({seq, job, now});
    jobs_.emplace_back(seq, std::move(job));
  }
  wake_.notify_all();
}

std::vector<AdmissionResult> AdmissionWorker::take_finished(MonoClock::time_point now) {
  std::vector<AdmissionResult> out;
  {
    std::lock_guard lock(mutex_);
    out = std::exchange(finished_, {});
    // The oldest first: the walk ends at the first job still within the limit.
    while (!in_flight_.empty() && now >= in_flight_.front().since && now - in_flight_.front().since >= limit_) {
      // With a limit of 2 s, a job submitted at 10 s expires at exactly 12 s. If the thread
      // already holds job 7, the queue starts at 8 or later and nothing is popped from it.
      Pending& oldest = in_flight_.front();
      // Still queued: it is not asked at all. Queued jobs are in the same order.
      while (!jobs_.empty() && jobs_.front().first <= oldest.seq) jobs_.pop_front();
      // Must come before the job is moved from, since it reads the address.
      forget_address(oldest.job.addr);
      AdmissionResult defaults;
      defaults.job = std::move(oldest.job);
      defaults.unanswered = true;
      out.push_back(std::move(defaults));
      in_flight_.pop_front();
    }
  }
  idle_.notify_all();
  return out;
}

bool AdmissionWorker::pending_for(const game::protocol::SocketAddress& addr) const {
  std::lock_guard lock(mutex_);
  return in_flight_addresses_.contains(addr);
}

void AdmissionWorker::forget_address(const game::protocol::SocketAddress& addr) {
  const auto it = in_flight_addresses_.find(addr);
  // Counts rather than flags: with two jobs from one address, finishing the first leaves it
  // pending.
  if (it != in_flight_addresses_.end() && --it->second == 0) in_flight_addresses_.erase(it);
}

void AdmissionWorker::wait_idle() {
  std::unique_lock lock(mutex_);
  // Waits for jobs to be answered or expired, not for their results to be collected.
  idle_.wait(lock, [&] { return in_flight_.empty(); });
}

void AdmissionWorker::run(std::stop_token stop) {
  while (true) {
    std::pair<game::u64, AdmissionJob> job;
    {
      std::unique_lock lock(mutex_);
      // After a stop request the wait still returns true while jobs remain, so the queue is
      // drained before the thread ends.
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, so a slow answer does not block submit or take_finished.
    AdmissionResult result = answer_ ? answer_(std::move(job.second)) : answer_from_store(std::move(job.second));
    {
      std::lock_guard lock(mutex_);
      const auto it = std::ranges::find_if(in_flight_, [seq = job.first](const Pending& p) { return p.seq == seq; });
      // Otherwise the job went ahead without this answer.
      if (it != in_flight_.end()) {
        forget_address(it->job.addr);
        in_flight_.erase(it);
        finished_.push_back(std::move(result));
      }
    }
    idle_.notify_all();
  }
}

AdmissionResult AdmissionWorker::answer_from_store(AdmissionJob job) {
  AdmissionResult r;
  r.banned = stats_->check_ban(job.client_id, job.mac);
  // Banned players and observers keep the default rating and get no career data.
  if (!r.banned && !job.observer) {
    const stats::RankSummary comp = stats_->rank(job.client_id, "comp", job.is_bot);
    const stats::RankSummary casual = stats_->rank(job.client_id, "casual", job.is_bot);
    r.rating = job.casual ? casual.rating : comp.rating;
    if (job.ranked) {
      const std::string_view mode = job.casual ? "casual" : "comp";
      for (const stats::WeaponAgg& w : stats_->career_weapons(job.client_id, mode))
        r.weapons.push_back({w.weapon_id, w.kills, w.damage, w.shots, w.hits, w.headshots});
      r.career = career_card_of(stats_->career(job.client_id, mode));
      r.ranks.comp = {comp.rank, comp.total};
      r.ranks.casual = {casual.rank, casual.total};
    }
  }
  // Moved last because the lookups above still read the job.
  r.job = std::move(job);
  return r;
}

}  // namespace varlen::server
