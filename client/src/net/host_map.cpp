/*
 * Starts a game server inside the client for a map on disk, and ends the child processes that a
 * BotSupervisor owns. start works out the team size, fills in the match settings and hands back
 * the running server with its port. A missing map or a server that fails to start ends in a panic,
 * not in a returned error.
 */
#include "client/net/host_map.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include "game/log.hpp"
#include "game/tuning.hpp"
#include "server/connection_banner.hpp"
#include "server/game_server.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

BotSupervisor::~BotSupervisor() { release(); }

BotSupervisor& BotSupervisor::operator=(BotSupervisor&& other) noexcept {
  if (this != &other) {
    // Our own children must be ended before their ids are overwritten, or nobody could wait for
    // them. The exchange leaves other empty, so its destructor kills nothing.
    release();
    children_ = std::exchange(other.children_, {});
  }
  return *this;
}

// All are killed before the first wait, so they die side by side. The wait reaps each child and is
// repeated when a signal interrupts it. The list ends up empty, which makes a second call
// harmless.
void BotSupervisor::release() {
  for (pid_t child : children_) ::kill(child, SIGKILL);
  for (pid_t child : children_) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

namespace host_map {

Hosted::Hosted() = default;
Hosted::~Hosted() = default;
Hosted::Hosted(Hosted&&) noexcept = default;
Hosted& Hosted::operator=(Hosted&&) noexcept = default;

Hosted start(const std::filesystem::path& map, bool skip_bake, bool fast_bake,
             std::optional<game::usize> bake_workers, bool no_bake_gpu, std::optional<game::u16> port,
             game::u32 bots, bool observer, std::optional<game::u32> mr_rounds) {
  (void)skip_bake, (void)fast_bake, (void)bake_workers, (void)no_bake_gpu;  // only a .blend map is baked
  std::error_code ec;
  if (!std::filesystem::exists(map, ec))
    torvu::panic(fmt::format("--host-map: {} does not exist", map.string()));
  const game::u16 chosen_port = port.value_or(27015);

  const server::AddressLookups lookups;
  if (const auto lan = server::primary_lan_ip(lookups.lan_probe_targets)) {
    VLOG_INFO("client::host_map",
              "[HOST-MAP] Embedded server bound to 0.0.0.0:{} — friends on your LAN connect to {}:{}",
              chosen_port, lan->to_string(), chosen_port);
  } else {
    VLOG_INFO("client::host_map",
              "[HOST-MAP] Embedded server bound to 0.0.0.0:{} (no active network interface found)",
              chosen_port);
  }

  // With 4 bots and a playing host, playing is 5, team_size 3 and extra 1, so bots becomes 5 and
  // both sides have three. An observer takes no seat: 3 bots give playing 3, team_size 2 and one
  // extra.
  game::u32 team_size = 1;
  if (bots > 0 || observer) {
    const game::u32 playing = observer ? std::max<game::u32>(bots, 1) : bots + 1;
    team_size = std::max<game::u32>((playing + 1) / 2, 1);
    if (playing % 2 == 1) {
      const game::u32 extra = 2 * team_size - playing;
      VLOG_INFO("client::host_map",
                "[HOST-MAP] {} playing is odd — comp needs an even roster for {}v{}; spawning {} extra bot "
                "to fill it",
                playing, team_size, team_size, extra);
      bots += extra;
    }
  }

  server::ServerConfig config;
  config.map = map.string();
  config.server_name = "Host-Map";
  config.port = chosen_port;
  config.team_size = team_size;
  config.mr_rounds = mr_rounds.value_or(12);
  config.casual = false;
  config.warmup_secs = 15.0f;
  config.buy_secs = 15.0f;
  config.round_secs = 100.0f;
  config.round_end_secs = 5.0f;
  config.min_players_to_start = 2;
  config.per_round_money = 800;
  config.practice_lobby = bots == 0;
  game::client_apply("sv_developer", 1.0f);

  auto hosted = server::HostedServer::start(std::move(config), "host-map-server");
  if (!hosted) torvu::panic(hosted.error());
  if (bots > 0)
    VLOG_WARN("client::host_map", "{} bot players were asked for; bot clients are not started yet", bots);
  Hosted result;
  // The port is asked of the server itself, and before the next line moves the server out of
  // hosted.
  result.port = (*hosted)->port();
  result.server = std::move(*hosted);
  return result;
}

}  // namespace host_map
}  // namespace varlen::client
