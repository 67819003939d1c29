/*
 * Passes messages and statistics requests on to the network client; with none set, sends are
 * dropped without notice and stats() returns nullopt.
 */
#include "client/state/connection/server_link.hpp"

#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

void ServerLink::send(const game::protocol::ClientMessage& message) const {
  if (network_ != nullptr) network_->send(message);
}

void ServerLink::send_reliable(const game::protocol::ClientMessage& message) const {
  if (network_ != nullptr) network_->send_reliable(message);
}

std::optional<NetStatsSnapshot> ServerLink::stats() const {
  if (network_ == nullptr) return std::nullopt;
  return network_->stats_snapshot();
}

}  // namespace varlen::client
