#include "server/match/pending_queries.hpp"

namespace varlen::server::match {

void PendingQueries::poll() {
  // An answer may queue another query: take the list first.
  std::vector<std::function<bool()>> entries = std::move(entries_);
  entries_.clear();
  std::vector<std::function<bool()>> waiting;
  for (auto& e : entries)
    if (!e()) waiting.push_back(std::move(e));
  for (auto& e : entries_) waiting.push_back(std::move(e));
  entries_ = std::move(waiting);
}

}  // namespace varlen::server::match
