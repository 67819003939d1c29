// The special members of the remote players' record, where the character manager is whole.
#include "client/state/received/remote_players.hpp"

#include "game/character/character_manager.hpp"

namespace varlen::client {

RemotePlayers::RemotePlayers() = default;
RemotePlayers::RemotePlayers(const RemotePlayers&) = default;
RemotePlayers::RemotePlayers(RemotePlayers&&) noexcept = default;
RemotePlayers& RemotePlayers::operator=(const RemotePlayers&) = default;
RemotePlayers& RemotePlayers::operator=(RemotePlayers&&) noexcept = default;
RemotePlayers::~RemotePlayers() = default;

}  // namespace varlen::client
