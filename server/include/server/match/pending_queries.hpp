#pragma once

// Store answers awaited without stalling the tick: each query's reply channel is polled once
// per tick and its answer applied on the server thread when it has arrived.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "stats/request.hpp"

namespace varlen::server::match {

class PendingQueries {
 public:
  // `apply` gets the answer, or none when the store dropped the query unanswered.
  template <class T>
  void add(stats::ReplyReceiver<T> reply, std::function<void(std::optional<T>)> apply) {
    auto rx = std::make_shared<stats::ReplyReceiver<T>>(std::move(reply));
    entries_.push_back([rx, apply = std::move(apply)]() {
      if (!rx->ready()) return false;
      apply(rx->wait());
      return true;
    });
  }
  // Applies every answer that has arrived, in the order the queries were sent.
  void poll();
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::function<bool()>> entries_;
};

}  // namespace varlen::server::match
