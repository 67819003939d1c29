// The client's whole road for a server's datagrams, without a window: each input is a run of
// datagrams (a u16 little-endian length before each), every one unframed, decoded, admitted by
// the boundary check and dispatched into one joined `Game`, as the playing client does. Whatever
// a server sends, the client must neither crash nor let its records grow past their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "client/app/game_struct.hpp"
#include "client/net/message_check.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/reliable.hpp"
#include "game/protocol/server_message.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/sound/scene_sound.hpp"

namespace {

using namespace varlen;
using namespace varlen::client;
namespace proto = varlen::game::protocol;

constexpr game::PlayerId kMe{1};

struct World {
  torvu::Engine engine{
      torvu::GraphicsContextParams{},
      torvu::EngineInit{
          .resource_io = {}, .task_threads = 1, .sound_engine = torvu::make_scene_sound_engine()}};
  torvu::f32 lag = 0.0f;
  bool running = true;
  std::unique_ptr<Game> game;
  proto::ReliableReceiver seen;
  MessageCheckWarnings warnings;

  void join() {
    game = std::make_unique<Game>();
    game->connection.my_player_id = kMe;
    game->game_state = GameState::Playing;
    game->player.state.is_alive = true;
    seen = proto::ReliableReceiver();
  }

  void deliver(std::span<const uint8_t> datagram) {
    auto decoded = proto::decode_server_datagram(datagram);
    if (!decoded) return;
    std::vector<game::PlayerId> held;
    auto admitted = admit_server_message(std::move(*decoded), seen, warnings,
                                         game->run_services.monotonic_clock(), &held);
    if (!admitted) return;
    torvu::PluginContext context =
        engine.plugin_context(torvu::LoopController::running_flag(running), lag, 1.0f / 60.0f);
    game->dispatch_server_message(context, std::move(*admitted), held);
    // A message that ends the match or the connection (a map change, a removal) starts the next
    // input's client joined again.
    if (game->game_state != GameState::Playing || !game->connection.my_player_id) join();
    game->advance_remote_interpolation(game->run_services.monotonic_clock(), true);
  }
};

World& world() {
  static World w;
  return w;
}

void check_bounds(const Game& g) {
  namespace b = message_bounds;
  if (g.remote.remote_players.size() > b::kMaxPlayers) std::abort();
  if (g.grenade.grenades.size() > b::kMaxGrenades) std::abort();
  if (g.ground.latest_dropped_weapons.size() > b::kMaxDroppedWeapons) std::abort();
  if (g.notices.map_vote_maps.size() > b::kMaxMapVoteMaps) std::abort();
  if (g.player.weapons.utility.size() > b::kMaxUtilityItems) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  torvu::Log::set_level_enabled(torvu::LogLevel::Warning, false);
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  world().join();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  w.join();
  std::span<const uint8_t> rest(data, size);
  while (rest.size() >= 2) {
    const size_t length = std::min<size_t>(rest[0] | (size_t(rest[1]) << 8), rest.size() - 2);
    w.deliver(rest.subspan(2, length));
    rest = rest.subspan(2 + length);
  }
  check_bounds(*w.game);
  return 0;
}
