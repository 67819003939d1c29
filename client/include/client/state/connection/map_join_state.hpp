#pragma once

// The join of one map on a connection: the map the server named and its load, the server's
// fingerprint of it, and the ClientReady that proves it. The join code fills it; a new connection
// or a map change starts it afresh (`map_join = {}`), a map change keeping only a fingerprint that
// came with the new connection.
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Model;
}

namespace varlen::client {

struct MapJoinState {
  std::optional<std::string> pending_map_path;
  std::optional<torvu::Resource<torvu::Model>> pending_map_load;
  std::optional<std::array<game::u8, 32>> server_map_sha256;
  std::optional<std::chrono::steady_clock::time_point> map_load_completed_at;
  std::optional<std::chrono::steady_clock::time_point> map_load_started_at;
  bool client_ready_sent = false;
  // Until the baseline comes, ClientReady is sent again each time this runs out.
  game::f32 client_ready_resend_timer = 0.5f;
};

}  // namespace varlen::client
