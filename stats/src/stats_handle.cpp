/*
 * Runs the statistics store on a thread of its own and gives the rest of the program a handle to
 * it. send() appends requests to a locked queue and returns; serve() takes them out in order and
 * passes them to StatsDb. Queries go the same way but carry a reply sender, and ask() blocks until
 * the answer comes or the sender is gone. Closing refuses new requests while those already queued
 * are still served, and the thread ends once the queue is empty.
 */
#include "stats/stats_handle.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "stats_db.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/thread_name.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::stats {

// Shared by the handle and the store thread, which keeps it alive when it outlives the handle.
struct StatsHandle::Shared {
  // Guards `queue`, `closed` and `done`. `online` and `shutdown_timeout` are set before the thread
  // starts and not changed afterwards, so they are read without it.
  std::mutex mutex;
  std::condition_variable wake;      // a request arrived, or the queue was closed
  std::condition_variable finished;  // the thread ended
  std::deque<Request> queue;
  bool closed = false;
  // Set only after the database has been closed, so whoever sees it may open the file anew.
  bool done = false;
  // Stays true after close(): it tells a handle made by spawn() from an offline one, not whether
  // requests are still accepted.
  bool online = false;
  std::chrono::milliseconds shutdown_timeout{10000};
  // Must be joined or detached before Shared is destroyed, because destroying a joinable
  // std::thread ends the program.
  std::thread thread;
};

namespace {

// Holds its own reference to Shared and owns the database, so both last until the thread is
// finished, whatever happens to the handle.
void serve(std::shared_ptr<StatsHandle::Shared> shared, StatsDb db) {
  torvu::set_current_thread_name("stats-db");
  // Requests sent during the warm-up wait in the queue.
  db.warm_up();
  while (true) {
    // Made anew in each pass, so a handled request and its reply sender are destroyed before the
    // next wait.
    std::optional<Request> request;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->closed; });
      if (shared->queue.empty()) break;  // closed and drained
      // Moved out so that the lock is free while the database works; otherwise send() would block
      // for the length of a query.
      request.emplace(std::move(shared->queue.front()));
      shared->queue.pop_front();
    }
    // An exception leaving the thread function would end the whole program, so it costs just the
    // one request.
    try {
      db.handle(*request);
    } catch (const std::exception& e) {
      // A query's reply sender goes with the request: its caller gets the default answer.
      torvu::Log::err(fmt::format("stats: request failed: {}", e.what()));
    }
  }
  db.close_open_sessions();
  {
    // The connection closes before anyone learns that the thread is done.
    StatsDb closing = std::move(db);
  }
  {
    // Changed under the lock so that close() cannot test the flag, miss the notification and sleep
    // on until its timeout.
    std::lock_guard lock(shared->mutex);
    shared->done = true;
  }
  shared->finished.notify_all();
}

// Unset and not valid UTF-8 count the same, so an unreadable HOME makes default_db_path() go on to
// USERPROFILE.
std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !torvu::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

Clock system_clock() {
  return [] {
    return static_cast<i64>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
}

// With HOME set to /home/player the result is /home/player/.varlen/stats.sqlite. Only the path is
// built here; StatsDb::open creates the directory.
std::expected<std::filesystem::path, StatsError> default_db_path() {
  std::optional<std::string> home = environment_text("HOME");
  if (!home) home = environment_text("USERPROFILE");
  if (!home) return std::unexpected(StatsError{"neither HOME nor USERPROFILE set — cannot locate default stats DB"});
  return std::filesystem::path(*home) / ".varlen" / "stats.sqlite";
}

StatsHandle::StatsHandle(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

StatsHandle::StatsHandle(StatsHandle&&) noexcept = default;

StatsHandle& StatsHandle::operator=(StatsHandle&& other) noexcept {
  if (this != &other) {
    // Takes over the store held so far, whose destructor shuts it down at the end of this block.
    // The assignment can therefore block for up to that store's shutdown timeout.
    StatsHandle old(std::move(*this));
    shared_ = std::move(other.shared_);
  }
  return *this;
}

StatsHandle::~StatsHandle() {
  // Moved-from, offline and already closed handles have no thread left to wait for.
  if (!shared_ || !shared_->thread.joinable()) return;
  if (!close(shared_->shutdown_timeout)) {
    usize left = 0;
    {
      // The thread is still running and may be taking requests out, so even the count needs the
      // lock.
      std::lock_guard lock(shared_->mutex);
      left = shared_->queue.size();
    }
    torvu::Log::warn(fmt::format("stats: stats-db thread still busy after {} ms at shutdown ({} requests queued); "
                                 "leaving it to finish",
                                 shared_->shutdown_timeout.count(), left));
    // The thread goes on with its own reference to Shared. If the process exits first, the
    // requests still queued are lost.
    shared_->thread.detach();
  }
}

std::expected<StatsHandle, StatsError> StatsHandle::spawn(const std::filesystem::path& path) {
  StatsOptions options;
  options.path = path;
  return spawn(std::move(options));
}

std::expected<StatsHandle, StatsError> StatsHandle::spawn(StatsOptions options) {
  // Opened on the caller's thread, so a bad path or a failed migration comes back as the return
  // value and no thread is started.
  auto db = StatsDb::open(options);
  if (!db) return std::unexpected(StatsError{std::move(db.error())});
  auto shared = std::make_shared<Shared>();
  shared->online = true;
  shared->shutdown_timeout = options.shutdown_timeout;
  try {
    shared->thread = std::thread(serve, shared, std::move(*db));
  } catch (const std::system_error&) {
    return std::unexpected(StatsError{"stats: failed to spawn stats-db thread"});
  }
  return StatsHandle(std::move(shared));
}

// `closed` makes send() drop every request and `done` makes close() succeed at once, so no thread
// is needed.
StatsHandle StatsHandle::offline() {
  auto shared = std::make_shared<Shared>();
  shared->closed = true;
  shared->done = true;
  return StatsHandle(std::move(shared));
}

bool StatsHandle::is_online() const { return shared_ && shared_->online; }

void StatsHandle::send(Request request) {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->closed) {
      shared_->queue.push_back(std::move(request));
      shared_->wake.notify_one();
      return;
    }
  }
  // Dropped outside the lock: a query's reply sender tells its caller at once.
  if (shared_->online) torvu::Log::warn("stats: store is closed; request dropped");
}

// After a timeout the queue stays closed and the thread keeps draining it, so calling again simply
// waits longer. Waiting releases the lock, which the thread needs to take requests out.
bool StatsHandle::close(std::chrono::milliseconds timeout) {
  if (!shared_) return true;
  std::unique_lock lock(shared_->mutex);
  shared_->closed = true;
  shared_->wake.notify_all();
  if (!shared_->finished.wait_for(lock, timeout, [&] { return shared_->done; })) return false;
  lock.unlock();
  // With `done` set the thread has almost nothing left to do, so this join is short. The check
  // covers offline handles and repeated calls.
  if (shared_->thread.joinable()) shared_->thread.join();
  return true;
}

// Blocks the caller with no time limit, behind everything already queued. The store thread must
// not call it, as it would wait for itself.
template <class T, class MakeRequest>
T StatsHandle::ask(T fallback, MakeRequest&& make_request) {
  if (!is_online()) return fallback;
  auto [sender, receiver] = make_reply_channel<T>();
  send(make_request(std::move(sender)));
  std::optional<T> answer = receiver.wait();
  // No answer means that the request was destroyed unanswered: dropped by a closed queue or ended
  // by an exception in handle().
  if (!answer) {
    torvu::Log::err("stats: stats-db thread gave no answer; using the default");
    return fallback;
  }
  return std::move(*answer);
}

RankSummary StatsHandle::rank(std::string_view client_id, std::string_view mode, bool is_bot) {
  return ask(RankSummary{}, [&](ReplySender<RankSummary> reply) {
    return Request::QueryRank{std::move(reply), std::string(client_id), std::string(mode), is_bot};
  });
}

CareerSummary StatsHandle::career(std::string_view client_id, std::string_view mode) {
  return ask(CareerSummary{}, [&](ReplySender<CareerSummary> reply) {
    return Request::QueryCareer{std::move(reply), std::string(client_id), std::string(mode)};
  });
}

std::vector<WeaponAgg> StatsHandle::career_weapons(std::string_view client_id, std::string_view mode) {
  return ask(std::vector<WeaponAgg>{}, [&](ReplySender<std::vector<WeaponAgg>> reply) {
    return Request::QueryCareerWeapons{std::move(reply), std::string(client_id), std::string(mode)};
  });
}

std::vector<MapVoteStats> StatsHandle::map_vote_stats() {
  return ask(std::vector<MapVoteStats>{},
             [&](ReplySender<std::vector<MapVoteStats>> reply) { return Request::QueryMapVoteStats{std::move(reply)}; });
}

// false is also the answer when the store is offline or the lookup failed, so it does not prove
// that there is no ban.
bool StatsHandle::check_ban(std::string_view client_id, std::string_view mac) {
  return ask(false, [&](ReplySender<bool> reply) {
    return Request::CheckBan{std::move(reply), std::string(client_id), std::string(mac)};
  });
}

IdentityResolution StatsHandle::resolve_identity(std::string_view client_id, std::string_view mac) {
  return ask(IdentityResolution{std::string(client_id), {}}, [&](ReplySender<IdentityResolution> reply) {
    return Request::ResolveIdentity{std::move(reply), std::string(client_id), std::string(mac)};
  });
}

ReportVerdict StatsHandle::record_report(std::string_view reporter_client_id, std::string_view target_client_id,
                                         ReportReason reason, bool active) {
  return ask(ReportVerdict{}, [&](ReplySender<ReportVerdict> reply) {
    return Request::RecordReport{std::move(reply), std::string(reporter_client_id), std::string(target_client_id),
                                 reason, active};
  });
}

u8 StatsHandle::report_mask(std::string_view reporter_client_id, std::string_view target_client_id) {
  return ask(u8{0}, [&](ReplySender<u8> reply) {
    return Request::QueryReportMask{std::move(reply), std::string(reporter_client_id), std::string(target_client_id)};
  });
}

KickVoteVerdict StatsHandle::record_kick_vote(std::string_view voter_client_id, std::string_view target_client_id) {
  return ask(KickVoteVerdict{}, [&](ReplySender<KickVoteVerdict> reply) {
    return Request::RecordKickVote{std::move(reply), std::string(voter_client_id), std::string(target_client_id)};
  });
}

std::vector<AutoBan> StatsHandle::check_autobans(std::string_view mode) {
  return ask(std::vector<AutoBan>{}, [&](ReplySender<std::vector<AutoBan>> reply) {
    return Request::CheckAutobans{std::move(reply), std::string(mode)};
  });
}

// 0 also stands for an offline store or a failed request.
u32 StatsHandle::unban_user(std::string_view target) {
  return ask(u32{0}, [&](ReplySender<u32> reply) { return Request::UnbanUser{std::move(reply), std::string(target)}; });
}

// This text is returned as well when the thread gave no answer; a failure inside the query returns
// the database's error text instead.
std::string StatsHandle::suspicion_report() {
  return ask(std::string("stats: the statistics store is offline\n"),
             [&](ReplySender<std::string> reply) { return Request::SuspicionReport{std::move(reply)}; });
}

// Returns once every request queued before it has been handled, whether it succeeded or not. With
// an offline or closed store it returns without waiting for anything.
void StatsHandle::flush() {
  (void)ask(Flushed{}, [&](ReplySender<Flushed> reply) { return Request::Flush{std::move(reply)}; });
}

}  // namespace varlen::stats
