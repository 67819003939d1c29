/*
 * Accepts a sequence number once while it is remembered; when full, the oldest is forgotten and
 * could pass again.
 */
#include "game/protocol/reliable.hpp"

namespace varlen::game::protocol {

bool ReliableReceiver::accept(u32 seq) {
  if (seen_.contains(seq)) return false;
  if (order_.size() == kReliableMemory) {
    seen_.erase(order_.front());
    order_.pop_front();
  }
  order_.push_back(seq);
  seen_.insert(seq);
  return true;
}

}  // namespace varlen::game::protocol
