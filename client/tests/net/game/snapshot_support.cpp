/*
 * Builds the players, position frames and game record that snapshot tests work on. The constructor
 * sets the clock, local player and team; each snapshot then goes straight to the game's state
 * handler, and warnings reads back what was logged under one target.
 */
#include "net/game/snapshot_support.hpp"

namespace varlen::client::snapshot_test {

proto::NetworkPlayer net_player(u32 id, glm::vec3 position, bool alive) {
  proto::NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = "P" + std::to_string(id);
  p.team = game::Team::Red;
  p.position = position;
  p.health = 100.0f;
  p.is_alive = alive;
  return p;
}

proto::PosFrame pos_frame(u64 tick, u32 id, glm::vec3 position) {
  proto::PosFrameEntry e;
  e.id = PlayerId(id);
  e.position = position;
  return proto::PosFrame{game::Tick(tick), {e}};
}

SnapshotGame::SnapshotGame() {
  // The clock is declared before g, so it is destroyed after the game that uses it.
  g.run_services.monotonic_clock = clock.fn();
  g.connection.my_player_id = kMe;
  g.config.player_name = "Me";
  g.roster.local_team = game::Team::Red;
}

SnapshotGame::~SnapshotGame() = default;

void SnapshotGame::snapshot(u64 tick, std::vector<proto::NetworkPlayer> players, Parts parts) {
  g.handle_game_state(std::move(players), game::Tick(tick), std::move(parts.frames), std::move(parts.grenades),
                      std::move(parts.glass), std::move(parts.dropped));
}

std::vector<std::string> SnapshotGame::warnings() const { return log.messages(Level::Warn, kGameState); }

}  // namespace varlen::client::snapshot_test
