#pragma once

// The bots of a hosted match: each a child process of this executable, a small background client
// that joins the embedded server and lets the bot brain play. A bot gets SIGTERM when its host
// dies, and VARLEN_HOSTED_BOT=1 in its environment (it leaves the update check to its host). Its
// standard input and output are /dev/null: its scenario report is nobody's to read.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/host/host_map.hpp"
#include "game/client_id.hpp"

namespace varlen::client::host_map {

inline constexpr const char* kHostedBotMarker = "VARLEN_HOSTED_BOT=1";
// A bot's window is only cleared: software GL's rasteriser threads would cost it more in waking
// and waiting than its frames take, so it draws on its own thread (unless the host's environment
// says otherwise).
inline constexpr std::string_view kBotRasteriserThreads = "LP_NUM_THREADS=0";
// A bot writes into its host's log: only its warnings and errors, unless the host chose a filter.
inline constexpr std::string_view kBotLogFilter = "VARLEN_LOG=warn";

// Bot i (from 1): "Bot_i"; the bot prefix and i in 16 decimal digits; its last 12 characters as a
// MAC text.
std::string bot_name(u32 i);
using game::bot_client_id;
std::string bot_mac(u32 i);
// The ids of bots 1 to `count`, for the server to flag.
std::vector<std::string> bot_client_ids(u32 count);
// The 18 arguments after the executable that make bot i against 127.0.0.1:`port`.
std::vector<std::string> bot_arguments(u32 i, u16 port);

struct SpawnOptions {
  // Tests only: how long a new child waits before asking for its parent-death signal, to open
  // the window in which its host can die first.
  std::chrono::milliseconds pause_before_death_signal{0};
};

// Starts bots 1 to `count` of `executable` against 127.0.0.1:`port`, logging "Spawned" for each.
// From the main thread only: the parent-death signal follows the thread that forked. On a failure
// the bots started so far are killed and the message is "failed to spawn bot client {}: {}".
std::expected<BotSupervisor, std::string> spawn_bots(u32 count, u16 port,
                                                     const std::filesystem::path& executable,
                                                     const SpawnOptions& options = {});

}  // namespace varlen::client::host_map
