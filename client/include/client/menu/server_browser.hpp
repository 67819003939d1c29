#pragma once

// The server browser's lines and the last status reply of each listed server.
#include <string>
#include <variant>

#include "game/scalars.hpp"

namespace varlen::client {

namespace server_browser_option {
struct DirectConnect {
  friend bool operator==(const DirectConnect&, const DirectConnect&) = default;
};
struct RecentServer {
  game::usize index = 0;
  friend bool operator==(const RecentServer&, const RecentServer&) = default;
};
struct Back {
  friend bool operator==(const Back&, const Back&) = default;
};
}  // namespace server_browser_option

using ServerBrowserOption = std::variant<server_browser_option::DirectConnect,
                                         server_browser_option::RecentServer, server_browser_option::Back>;

struct ServerStatus {
  std::string name;
  game::f32 last_seen = 0.0f;
  bool online = false;
  game::u32 players = 0;
  game::u32 capacity = 0;
};

}  // namespace varlen::client
