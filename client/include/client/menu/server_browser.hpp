#pragma once

// The server browser's lines and the last status reply of each listed server: the list of
// remembered and official servers, the status probes and the reading of their answers.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "game/protocol/network_socket.hpp"
#include "game/scalars.hpp"
#include "torvu-core/sip_hash.hpp"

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

struct ServerEntry;
struct MenuLine;

namespace server_browser {

inline constexpr game::usize kListed = 10;            // entries taken of each remembered list
inline constexpr game::usize kMaxNameChars = 64;      // code points of a server name
inline constexpr game::usize kMaxPongsPerUpdate = 64;
inline constexpr game::f32 kProbeInterval = 5.0f;
inline constexpr game::f32 kOnlineFor = 6.0f;

using StatusMap = std::unordered_map<std::string, ServerStatus>;
using ProbeTimes = torvu::KeyedMap<std::string, game::f32>;

// The text itself when it holds ":", else with the default port ":27015".
std::string normalised(std::string_view address);
// A name from outside made fit to show and store: control characters become spaces, cut to 64
// code points.
std::string clean_name(std::string_view name);
// Control characters as escapes, for the log.
std::string escaped(std::string_view text);

// The first ten of `first`, then every official address, then the first ten of `last`, each text
// once (a skipped repeat still counts toward its list's ten).
std::vector<std::string> gather(std::span<const ServerEntry> first, std::span<const std::string> officials,
                                std::span<const ServerEntry> last, bool officials_first = false);
// The browser's rows: favourites, officials, recents; the online ones first, stably.
std::vector<std::string> server_list(std::span<const ServerEntry> favorites, std::span<const std::string> officials,
                                     std::span<const ServerEntry> recents, const StatusMap& status);

// Pings every numeric address among recents, favourites and officials (names are not probed),
// notes the first probe time of each, and marks the statuses older than 6 s offline.
void probe_pass(const game::protocol::NetworkSocket& socket, std::span<const ServerEntry> recents,
                std::span<const ServerEntry> favorites, std::span<const std::string> officials, game::f32 now,
                ProbeTimes& sent_at, StatusMap& status);

// Reads at most 64 datagrams: Pongs from addresses this run probed are stored; other senders,
// other messages and malformed datagrams are skipped. The names of the matching remembered
// entries follow the answers; true when one of them really changed (the settings need saving).
bool read_answers(const game::protocol::NetworkSocket& socket, game::f32 now, const ProbeTimes& sent_at,
                  StatusMap& status, std::span<ServerEntry> favorites, std::span<ServerEntry> recents);

// What the page shows.
struct PageInput {
  const std::optional<std::string>* notice = nullptr;
  // The characters a line has room for on the screen; none: no limit.
  std::optional<game::usize> line_chars;
  ServerBrowserOption selection;
  bool editing = false;
  std::string_view buffer;
  std::string_view typed;
  std::span<const std::string> list;
  std::span<const ServerEntry> favorites;
  std::span<const ServerEntry> recents;
  const StatusMap* status = nullptr;
  const ProbeTimes* sent_at = nullptr;
  game::f32 now = 0.0f;
};
std::vector<MenuLine> page_lines(const PageInput& input);

}  // namespace server_browser

}  // namespace varlen::client
