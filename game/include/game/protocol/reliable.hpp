#pragma once

// Reliability by blind repetition: a sender sends a numbered envelope at once and 7 more times,
// 0.1 s apart, and never waits for an acknowledgement; a receiver handles each number once,
// remembering the last 256 numbers it took.
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

inline constexpr u32 kReliableRepeats = 7;
inline constexpr f32 kReliableInterval = 0.1f;
inline constexpr usize kReliableMemory = 256;

// The receiving side of one connection (or one sender address).
class ReliableReceiver {
 public:
  // True the first time a number arrives (it is remembered, forgetting the oldest of 256); false
  // for a number among the last 256.
  bool accept(u32 seq);

 private:
  std::deque<u32> order_;
  std::unordered_set<u32> seen_;
};

// The sending side: envelopes already framed, each with its receivers, sent again until their
// repeats are used up.
template <class Receivers>
class ReliableResendQueue {
 public:
  struct Pending {
    std::vector<u8> datagram;
    Receivers receivers;
    f32 countdown = kReliableInterval;
    u32 repeats_left = kReliableRepeats;
  };

  // Keeps an envelope the caller has just sent for the first time.
  void push(std::vector<u8> datagram, Receivers receivers) {
    pending_.push_back(Pending{std::move(datagram), std::move(receivers)});
  }

  // Lowers every countdown by `dt` (the server passes one tick, 1/192 s, as a float) and calls
  // `send(datagram, receivers)` for each envelope that is due again; an envelope leaves after its
  // seventh repeat.
  template <class Send>
  void advance(f32 dt, Send&& send) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      it->countdown -= dt;
      if (it->countdown <= 0.0f) {
        send(static_cast<const std::vector<u8>&>(it->datagram), static_cast<const Receivers&>(it->receivers));
        it->countdown = kReliableInterval;
        if (--it->repeats_left == 0) {
          it = pending_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }

  usize size() const { return pending_.size(); }

 private:
  std::deque<Pending> pending_;
};

}  // namespace varlen::game::protocol
