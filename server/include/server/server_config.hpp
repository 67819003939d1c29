#pragma once

// The settings a host fills from its command line and hands to the server, and the server's
// fixed timing.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::server {

using game::f32;
using game::u16;
using game::u32;
using game::u64;
using game::u8;
using game::usize;

inline constexpr u32 TICK_RATE = 192;
inline constexpr std::chrono::nanoseconds TICK_PERIOD{5'208'333};
// The largest team the protocol's one-byte capacity field can carry twice over.
inline constexpr u32 kMaxTeamSize = 127;

// Public-address discovery contacts outside hosts, so every list is empty unless the host
// configures it. The LAN probe only connects a UDP socket (nothing is sent); its targets default
// to documentation addresses, which pick the default route without naming a real host.
struct AddressLookups {
  std::vector<std::string> lan_probe_targets{"192.0.2.1:80", "[2001:db8::1]:80"};
  std::vector<std::string> echo_services;  // plain-HTTP address echo hosts
  std::vector<std::string> stun_servers;   // "host:port"
};

struct ServerConfig {
  std::optional<u64> net_sim_seed;
  std::string map;          // path of the map's GLB file
  std::string server_name;  // empty: the built-in name
  std::optional<std::string> net_sim_profile;
  std::optional<std::string> stats_db_path;
  std::optional<f32> net_sim_loss;
  std::optional<f32> net_latency_ms;
  u32 team_size = 5;
  u32 mr_rounds = 12;
  f32 warmup_secs = 60.0f;
  f32 buy_secs = 15.0f;
  f32 round_end_secs = 5.0f;
  f32 round_secs = 115.0f;
  u32 min_players_to_start = 2;
  u32 per_round_money = 800;
  u16 port = 0;  // 0: the system picks a free port
  bool practice_lobby = false;
  bool allow_empty_team_rounds = false;
  bool allow_buy_anytime = false;
  bool admin_stdin = false;
  bool casual = true;
  bool ranked = false;
  game::Team first_defenders = game::Team::Blue;

  // The folder that holds data/; map names sent to clients are relative to its data/ folder.
  std::string data_root = ".";
  // A file of words for the chat moderation in place of its built-in list; one that cannot be
  // read keeps the built-in list (a warning, not a stop).
  std::optional<std::string> hard_slur_list;
  // Addresses (IP literals, any port) allowed to change tunables besides the host itself.
  std::vector<std::string> cvar_addresses;
  // The embedded client of a hosting player speaks from loopback and may change tunables.
  bool loopback_is_host = true;
  AddressLookups lookups;
  // The client ids a hosting client gave the bot processes it started on this machine. A player
  // is a bot when its Connect carries one of them and comes from loopback: a LAN peer presenting
  // a bot's (predictable) id stays a human.
  std::vector<std::string> bot_client_ids;
};

// Whether a Connect with `client_id` from `from_loopback` is one of the host's own bots.
bool is_hosted_bot(const ServerConfig& config, std::string_view client_id, bool from_loopback);

// "team_size must be between 1 and 127, got {}", "first_defenders must be Red or Blue". Any
// `mr_rounds` will do: with 0 the first round's win ends the match.
std::expected<void, std::string> validate_config(const ServerConfig& config);

// The name shown when the host gives none.
inline constexpr std::string_view kDefaultServerName = "Varlen's Arena";

}  // namespace varlen::server
