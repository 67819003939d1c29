#pragma once

// The requests the store thread serves, in dispatch order. Requests without an answer are
// recorded and forgotten; queries carry the sending end of a single-use reply channel.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "stats/match_player_row.hpp"
#include "stats/records.hpp"

namespace varlen::stats {

namespace reply_detail {
template <class T>
struct Slot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_alive = true;
};
}  // namespace reply_detail

template <class T>
class ReplyReceiver;

// The sending end of a reply channel: delivers one value, or reports being dropped unanswered.
template <class T>
class ReplySender {
 public:
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      drop();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { drop(); }

  // A value sent after the receiver has gone is simply dropped.
  void send(T value) {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->value = std::move(value);
      slot_->sender_alive = false;
    }
    slot_->ready.notify_all();
    slot_.reset();
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply_channel();
  explicit ReplySender(std::shared_ptr<reply_detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  void drop() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->sender_alive = false;
    }
    slot_->ready.notify_all();
    slot_.reset();
  }

  std::shared_ptr<reply_detail::Slot<T>> slot_;
};

template <class T>
class ReplyReceiver {
 public:
  // Waits without a time limit; none when the sender was dropped without answering.
  std::optional<T> wait() {
    std::unique_lock lock(slot_->mutex);
    slot_->ready.wait(lock, [&] { return !slot_->sender_alive; });
    return std::move(slot_->value);
  }
  // Whether `wait` would return at once: answered, or the sender dropped. Lets the server
  // thread poll for an answer instead of stalling its tick.
  bool ready() const {
    std::lock_guard lock(slot_->mutex);
    return !slot_->sender_alive;
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply_channel();
  explicit ReplyReceiver(std::shared_ptr<reply_detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  std::shared_ptr<reply_detail::Slot<T>> slot_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply_channel() {
  auto slot = std::make_shared<reply_detail::Slot<T>>();
  return {ReplySender<T>(slot), ReplyReceiver<T>(slot)};
}

// Answer of `Request::Flush`: nothing but the fact that every earlier request has run.
struct Flushed {};

class Request {
 public:
  // ---- Recorded without an answer ----

  // A player's connection was accepted: name, last MAC and last-seen time of the user.
  struct PlayerSeen {
    std::string client_id;
    std::string name;
    std::string mac;      // "aa:bb:cc:dd:ee:ff", or empty when the client could not read one
    bool is_bot = false;  // the server spawned this player as a bot
  };
  struct BanPlayer {
    std::string client_id;
    std::string mac;
    std::string name;
    std::string reason;
  };
  struct SessionOpened {
    std::string client_id;
    std::string map_name;
  };
  struct SessionClosed {
    std::string client_id;
    bool map_change = false;
  };
  // The whole match and its player lines, recorded in one transaction.
  struct MatchEnded {
    std::string map_name;
    std::string mode;  // "comp" or "casual"
    std::string winner;
    std::vector<MatchPlayerRow> players;
    u32 red_score = 0;
    u32 blue_score = 0;
    f32 duration_secs = 0.0f;
  };
  struct VoteStarted {
    std::vector<std::string> options;  // map names in offer order
  };
  struct VoteCast {
    std::string client_id;
    std::string map_name;
    bool approved = false;  // true: now approves; false: no longer approves
  };
  struct VoteFinalized {
    std::string winner;
    u32 total_votes = 0;
  };

  // ---- Queries ----

  struct QueryRank {
    ReplySender<RankSummary> reply;
    std::string client_id;
    std::string mode;
    bool is_bot = false;  // the requester was spawned as a bot: ranked among bots and humans
  };
  struct QueryCareer {
    ReplySender<CareerSummary> reply;
    std::string client_id;
    std::string mode;
  };
  struct QueryCareerWeapons {
    ReplySender<std::vector<WeaponAgg>> reply;
    std::string client_id;
    std::string mode;
  };
  struct QueryMapVoteStats {
    ReplySender<std::vector<MapVoteStats>> reply;
  };
  struct CheckBan {
    ReplySender<bool> reply;
    std::string client_id;
    std::string mac;
  };
  struct ResolveIdentity {
    ReplySender<IdentityResolution> reply;
    std::string client_id;
    std::string mac;
  };
  struct RecordReport {
    ReplySender<ReportVerdict> reply;
    std::string reporter_client_id;
    std::string target_client_id;
    ReportReason reason = ReportReason::Cheat;
    bool active = true;  // true files (or re-files), false withdraws
  };
  struct QueryReportMask {
    ReplySender<u8> reply;
    std::string reporter_client_id;
    std::string target_client_id;
  };
  struct RecordKickVote {
    ReplySender<KickVoteVerdict> reply;
    std::string voter_client_id;
    std::string target_client_id;
  };
  struct CheckAutobans {
    ReplySender<std::vector<AutoBan>> reply;
    std::string mode;
  };
  struct UnbanUser {
    ReplySender<u32> reply;
    std::string target;  // a user id, or a name compared without ASCII case
  };
  struct SuspicionReport {
    ReplySender<std::string> reply;
  };
  // Answered once every request sent before it has run.
  struct Flush {
    ReplySender<Flushed> reply;
  };

  using Variant = std::variant<PlayerSeen, BanPlayer, SessionOpened, SessionClosed, MatchEnded, VoteStarted,
                               VoteCast, VoteFinalized, QueryRank, QueryCareer, QueryCareerWeapons,
                               QueryMapVoteStats, CheckBan, ResolveIdentity, RecordReport, QueryReportMask,
                               RecordKickVote, CheckAutobans, UnbanUser, SuspicionReport, Flush>;

  template <class T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Request>)
  Request(T&& value) : value(std::forward<T>(value)) {}  // NOLINT: implicit by design

  Variant value;
};

// Whether a request kind carries a reply channel.
template <class T>
concept QueryRequest = requires(T request) { request.reply; };

}  // namespace varlen::stats
