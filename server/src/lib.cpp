// Start-up, the main loop and the hosted-server thread.
#include <algorithm>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "game/grenade.hpp"
#include "game/log.hpp"
#include "game/log_lines.hpp"
#include "game/protocol/records.hpp"
#include "game/tuning.hpp"
#include "server/client_identity.hpp"
#include "server/connection_banner.hpp"
#include "server/game_server.hpp"
#include "server_core.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/thread_name.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::server {


namespace {

// The most frames the kept message of the last datagram keeps room for between datagrams: a
// client sends a few a tick, and a flood of them does not hold its room for good.
constexpr usize kKeptFrames = 64;

// The map's path inside the data folder; none when it lies outside.
std::optional<std::filesystem::path> map_inside_data(const ServerConfig& config) {
  namespace fs = std::filesystem;
  // The error_code overloads keep a map or folder that cannot be resolved from throwing. Both
  // paths are made absolute and canonical first, so links and ".." parts are gone before they are
  // compared.
  std::error_code ec;
  const fs::path map = fs::weakly_canonical(fs::absolute(config.map, ec), ec);
  const fs::path data = fs::weakly_canonical(fs::absolute(fs::path(config.data_root) / "data", ec), ec);
  // With data at /srv/data, the map /srv/data/maps/a.glb gives maps/a.glb. The map
  // /srv/other/a.glb gives ../other/a.glb, whose first part marks it as outside; an empty result
  // means the two paths have no relation at all.
  fs::path rel = map.lexically_relative(data);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return rel;
}

}  // namespace

// A map inside the data folder keeps its subfolders, as in maps/a.glb; one outside is cut to its
// file name, so the rest of the host's path does not show. generic_string gives forward slashes on
// every platform.
std::string map_display_name(const ServerConfig& config) {
  const auto rel = map_inside_data(config);
  return rel ? rel->generic_string() : std::filesystem::path(config.map).filename().generic_string();
}

// Puts "data" back in front of the relative path, so maps/a.glb becomes data/maps/a.glb whatever
// data_root is on this machine. A map outside the data folder keeps its path as configured.
std::string map_client_path(const ServerConfig& config) {
  const auto rel = map_inside_data(config);
  return rel ? (std::filesystem::path("data") / *rel).generic_string()
             : std::filesystem::path(config.map).generic_string();
}

game::WeaponInventory ServerPlayer::starting_inventory() {
  game::WeaponInventory inv;
  inv.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  // The slot in hand must name the slot just filled, here the pistol.
  inv.current_slot = game::WeaponSlot::Pistol;
  inv.money = 800;
  return inv;
}

// Takes over the configuration, clock, socket and stats handle, and derives the names that depend
// on the configuration. The map, the services and the match are not made here: GameServer::create
// adds them afterwards, so methods that can run in between must cope with a null match.
ServerCore::ServerCore(ServerConfig cfg, ClockFn clk, proto::NetworkSocket sock, stats::StatsHandle st)
    : config(std::move(cfg)), clock(std::move(clk)), socket(std::move(sock)), stats(std::move(st)) {
  admissions = std::make_unique<AdmissionWorker>(stats);
  // One reading of the clock serves both timers, so they start from the same instant.
  const auto now = clock();
  last_handshake_resend = now;
  last_token_refill = now;
  team_size = config.team_size;
  ranked = config.ranked;
  map_name = map_display_name(config);
  // The member of the same name hides the free function here, so the call has to be qualified.
  map_client_path = varlen::server::map_client_path(config);
  server_name = config.server_name.empty() ? std::string(kDefaultServerName) : config.server_name;
}

ServerCore::~ServerCore() {
  // The reader's next line finds the channel closed and it ends.
  if (admin_commands) admin_commands->close();
  // The match was built on a reference to *services, so it has to go while the services still
  // stand. The explicit resets fix this order whatever the order of the members in the class.
  admissions.reset();
  match.reset();
  services.reset();
}

const match::MatchRecord& ServerCore::match_record() const {
  // Only start-up runs before the match is made; it reads a fresh record.
  static const match::MatchRecord kBeforeMatch;
  return match ? match->record() : kBeforeMatch;
}

void ServerCore::roster_changed() {
  if (match) match->start_rules.on_roster_changed();
}

// Loads what a match needs from disk, in order of dependence, and returns the text of the first
// failure. GameServer::create then drops the half-filled core. Missing dropped-weapon extents are
// the one failure that only warns and lets the load go on.
std::expected<void, std::string> ServerCore::load_map() {
  VLOG_INFO("server::lib", "Loading map headless: {}", config.map);
  resource_manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                              std::make_shared<torvu::TaskPool>(1));
  torvu::register_model_resources(*resource_manager);
  resource_manager->update_or_load_registry();
  auto handles = game::load_map_into(scene, *resource_manager, config.map);
  if (!handles) return std::unexpected(handles.error().to_string());
  // The handles are stored before the glass is looked up, because the registry is built from the
  // stored member.
  map_handles = std::move(*handles);
  auto panes = game::GlassRegistry::from_loaded_handles(map_handles);
  if (!panes) return std::unexpected(panes.error().to_string());
  glass = std::move(*panes);

  // The file is read a second time as raw bytes: the fingerprint covers the exact file on disk,
  // not the scene loaded from it. Binary mode keeps line endings from being translated, which
  // would change both hash and length on some platforms.
  std::ifstream in(config.map, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("FATAL: cannot read map '{}' for sha256 fingerprint: {}", config.map,
                                              std::strerror(errno)));
  // The extra parentheses around the first iterator matter: without them the line would declare a
  // function instead of a vector.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), map_sha256.data());
  map_file_len = bytes.size();
  VLOG_INFO("server::lib", "Map fingerprint: {} ({} bytes, sha256={})", config.map, map_file_len, hex_lower(map_sha256));

  scene.graph.update(glm::vec2(1.0f), game::kTickSeconds, {});
  // Shots are traced against the players' bodies: without the character model there is no match.
  // The model lives under the data root like the weapons, whatever folder the server runs in.
  const std::string model_path =
      config.data_root.empty() || config.data_root == "."
          ? std::string(game::kCharacterModelPath)
          : (std::filesystem::path(config.data_root) / game::kCharacterModelPath).generic_string();
  auto manager = game::CharacterManager::new_headless(*resource_manager, model_path);
  // An error that already begins with "FATAL:" is passed on as it is, so the prefix is not written
  // twice.
  if (!manager)
    return std::unexpected(manager.error().starts_with("FATAL:") ? manager.error()
                                                                 : fmt::format("FATAL: character model: {}", manager.error()));
  characters.emplace(std::move(*manager));
  if (auto extents = game::load_dropped_weapon_extents(config.data_root); extents)
    weapon_extents_loaded = true;
  else
    VLOG_WARN("server::lib", "dropped weapons use a stand-in box: {}", extents.error());
  auto state = game::GameState::new_with_map(config.map);
  if (!state) return std::unexpected(state.error().to_string());
  game_state = std::move(*state);
  return {};
}

void ServerCore::log_match_settings() {
  // The lobby has no round progression, so the round figures below would mean nothing for it.
  if (config.practice_lobby) {
    VLOG_INFO("server::lib", "Match settings: infinite-warmup practice lobby (no round progression, infinite respawns)");
    return;
  }
  // With mr_rounds at 12 this prints MR12, 24 regulation rounds and a majority of 13.
  VLOG_INFO("server::lib", 
      "Match settings: mode={} MR{} (regulation = {} rounds, majority = {}, OT first-to-{}). Phases: warmup={:.0f}s "
      "buy={:.0f}s round={:.0f}s round-end={:.0f}s. Tunables: min_players_to_start={} allow_empty_team_rounds={} "
      "allow_buy_anytime={} per_round_money={}",
      config.casual ? "casual" : "comp", config.mr_rounds, 2 * config.mr_rounds, config.mr_rounds + 1, 2,
      config.warmup_secs, config.buy_secs, config.round_secs, config.round_end_secs, config.min_players_to_start,
      config.allow_empty_team_rounds, config.allow_buy_anytime, config.per_round_money);
}

// ---- Main loop -----------------------------------------------------------------------------------

void ServerCore::handle_datagram(std::span<const u8> bytes, const SocketAddress& from) {
  // Handling one datagram can lead back into this method. The outer call is then still reading
  // received_message, so a nested call decodes into a message of its own; only the outermost call
  // uses the shared one and gains from its kept storage.
  const bool nested = handling_datagram;
  std::optional<proto::ClientMessage> own;
  proto::ClientMessage& message = nested ? own.emplace() : received_message;
  // What is looked at here is the message left from the previous datagram, before decoding reuses
  // it. Swapping with an empty vector gives the memory back, which clear() would not do.
  if (auto* held = std::get_if<proto::ClientMessage::InputFrames>(&message.value);
      held != nullptr && held->frames.capacity() > kKeptFrames)
    std::vector<proto::InputFrame>().swap(held->frames);
  handling_datagram = true;
  // Puts the flag back on every way out, including the early return for undecodable input.
  // Restoring the old value instead of plain false matters when nested: the outer call is still at
  // work and its message must stay protected.
  struct Restore {
    bool& flag;
    bool was;
    ~Restore() { flag = was; }
  } restore{handling_datagram, nested};
  const auto decoded = proto::decode_client_datagram_into(bytes, message);
  u32 held = 0;
  if (!decoded) {
    // The key holds the sender's address hash, so one noisy sender does not silence the warnings
    // about another. An undecodable datagram is dropped either way; only the log line is gated.
    if (sender_lines.pass(GateKey("bad datagram", from.hash()), clock(), held)) {
      if (decoded.error().stage == proto::DatagramError::Stage::Unpack)
        VLOG_WARN("server::lib", "Failed to decompress ClientMessage from {} ({} wire bytes): {}{}",
                  from.to_string(), bytes.size(), decoded.error().text, held_back_note(held));
      else
        VLOG_WARN("server::lib", "Failed to deserialize ClientMessage from {} ({} bytes): {}{}", from.to_string(),
                  decoded.error().unpacked_bytes, decoded.error().text, held_back_note(held));
    }
    return;
  }
  dispatch_client_message_to_handler(message, from);
}

void ServerCore::receive_datagrams() {
  // Everything waiting, read a batch per system call, up to kMaxDatagramsPerPass; the pass stops
  // reading once a call finds the socket dry. Each datagram is handled where the system call
  // left it, its batch before the next is read.
  if (!net_sim) {
    // The bytes are a view into the socket's receive storage and are handled inside the callback,
    // so nothing may keep the span after it returns.
    auto got = socket.recv_each(kMaxDatagramsPerPass, [this](std::span<const u8> bytes, const SocketAddress& from) {
      handle_datagram(bytes, from);
    });
    if (!got) VLOG_WARN("server::lib", "Failed to recv_bytes: {}", got.error().to_string());
    return;
  }
  // With the network conditioner on, datagrams must outlive this pass, so they are received as
  // owned buffers and moved into it. They reach handle_datagram only when pop_due releases them,
  // possibly in a later pass.
  std::vector<proto::Datagram> batch;
  auto got = socket.recv_many(batch, kMaxDatagramsPerPass);
  const auto now = clock();
  for (proto::Datagram& d : batch) net_sim->ingest(std::move(d.bytes), d.from, now);
  // What did arrive has been handed over before the error is reported, so a failing read does not
  // cost the datagrams already in the batch.
  if (!got) VLOG_WARN("server::lib", "Failed to recv bytes: {}", got.error().to_string());
  while (auto due = net_sim->pop_due(now)) handle_datagram(due->bytes, due->from);
}

// Runs the ticks that the clock says are owed, moving tick_clock on by exactly one period each
// time so that small delays are caught up and do not build into drift. The time is read once at
// the start, so time spent in the ticks themselves counts only at the next call.
void ServerCore::run_due_ticks() {
  const auto now = clock();
  while (true) {
    // A tick_clock at or ahead of now means nothing is owed; testing it first keeps the
    // subtraction from going negative.
    if (now <= loop.tick_clock || now - loop.tick_clock < TICK_PERIOD) return;
    const auto before = clock();
    execute_game_server_tick();
    loop.worst_tick = std::max(loop.worst_tick, std::chrono::duration_cast<std::chrono::nanoseconds>(clock() - before));
    ++loop.ticks_in_window;
    loop.tick_clock += TICK_PERIOD;
    // Tested after a tick has run. Six periods behind leaves five, which is still within the
    // limit, so all six ticks run. Ten behind leaves nine, so the other nine are given up and the
    // clock restarts at now; otherwise a slow machine could spend itself on catching up.
    if (now - loop.tick_clock >= 5 * TICK_PERIOD + std::chrono::nanoseconds(1)) {
      // A loaded machine can make every pass late: a line a second, with how many were held back.
      VLOG_WARN_ABOUT(player_lines, 0, now, "server::lib", "server fell behind by {:.2f}ms; resyncing tick clock",
                      std::chrono::duration<double, std::milli>(now - loop.tick_clock).count());
      ++loop.resyncs;
      loop.tick_clock = now;
      return;
    }
  }
}

// Closes a window of at least one second: writes the figures, clears the counters and ages the
// rate and log tables. It returns at once while the window is still open, so it can be called on
// every pass.
void ServerCore::report_diagnostics(MonoClock::time_point now) {
  if (now - loop.window_start < std::chrono::seconds(1)) return;
  const f32 worst_ms = static_cast<f32>(std::chrono::duration<double>(loop.worst_tick).count() * 1000.0);
  // A line for the server and one a player, written together.
  const bool written = game::log::enabled(game::log::Level::Info, "server::lib");
  std::vector<std::string> lines;
  if (written)
    lines.push_back(fmt::format("[NETDIAG] server {} ticks/s (target {}) worst_tick={:.2f}ms resyncs={} players={}",
                                loop.ticks_in_window, TICK_RATE, worst_ms, loop.resyncs, clients.size()));
  for (auto& [id, np] : game_state.players) {
    auto it = players.find(id);
    if (it == players.end()) continue;
    ServerPlayer& p = it->second;
    // A player with no observed ticks in the window would divide by zero; 1 makes his rates come
    // out as 0 when his other counters are 0 too.
    const f32 observed = p.ticks_observed == 0 ? 1.0f : static_cast<f32>(p.ticks_observed);
    // The host's own bots send over the loopback from this machine: their delivery says nothing
    // of a network, and ten of them would be most of a hosted match's log.
    const auto client = clients.find(id);
    const bool hosts_bot = client != clients.end() && client->second.is_bot;
    if (written && !hosts_bot)
      lines.push_back(fmt::format("[NETDIAG] pid={} name={} starved={:.0f}% frames/tick={:.2f} queue_max={} observed={}",
                                  id.value, np.name, static_cast<f32>(p.starved_ticks) / observed * 100.0f,
                                  static_cast<f32>(p.frames_consumed) / observed, p.queue_max, p.ticks_observed));
    // Cleared for bots too and when the log level is off, so the next window starts from zero
    // whatever was written.
    p.ticks_observed = p.starved_ticks = p.frames_consumed = p.queue_max = 0;
  }
  game::log::write_lines(game::log::Level::Info, "server::lib", lines);
  loop.window_start = now;
  loop.ticks_in_window = 0;
  loop.worst_tick = {};
  loop.resyncs = 0;
  // Done here because this point is reached about once a second, which spares the receive path
  // from sweeping the tables for every datagram.
  connect_buckets.age_out(now);
  pong_buckets.age_out(now);
  sender_lines.age_out(now);
  player_lines.age_out(now);
}

void ServerCore::run_admin_commands() {
  // The channel exists only when the stdin console is enabled.
  if (!admin_commands || !match) return;
  match->run_admin_commands(*admin_commands);
}

void ServerCore::load_moderation_word_list() {
  // Without a file of its own the server keeps its built-in list; one that cannot be read is a
  // warning there.
  if (!match || !config.hard_slur_list) return;
  (void)match->moderation.load_word_list(std::filesystem::path(*config.hard_slur_list));
}

// GameServer::run calls this once its loop has ended, on the same thread, so no tick or datagram
// is being handled meanwhile.
void ServerCore::stop_in_order() {
  VLOG_INFO("server::lib", "Server stopping: recording the leave of {} connected player(s)", clients.size());
  // The match first, while everyone is still in it: a match cut short has no result.
  if (match) match->recorder.stats_on_server_stop();
  for (const auto& [id, c] : clients) {
    // Told at once, a player is back in his menu instead of waiting out the silence.
    send_direct(proto::ServerMessage::PlayerLeft{id, proto::LeaveReason::Disconnected}, c.addr);
    stats.event(stats::Request::SessionClosed{c.client_id, false});
  }
}

// One pass of the main loop. Datagrams, admin commands and finished admissions are taken in before
// the due ticks, so a tick sees everything that had arrived by then.
void ServerCore::run_iteration() {
  if (!loop.started) {
    VLOG_INFO("server::lib", "Server running at {} ticks/second", TICK_RATE);
    loop.started = true;
    // The clocks start with the first pass, not at construction, so time between the two is not
    // counted as lag. The first tick falls due one period later.
    loop.tick_clock = loop.window_start = clock();
  }
  receive_datagrams();
  run_admin_commands();
  // Admissions are worked on elsewhere and only finished here, on the loop's thread, where game
  // state may be changed without a lock.
  for (AdmissionResult& done : admissions->take_finished(clock())) finish_admission(std::move(done));
  run_due_ticks();
  report_diagnostics(clock());
}

// ---- GameServer --------------------------------------------------------------------------------------

GameServer::GameServer(std::unique_ptr<ServerCore> core) : core_(std::move(core)) {}
// Defined here, where ServerCore is a complete type, as the unique_ptr needs in order to delete
// it.
GameServer::~GameServer() = default;

// Builds a server ready to run, or returns the text of the first failure. The steps lean on each
// other: a checked configuration, stats store and socket make the core, the core loads the map,
// and only then are the services and the match built.
std::expected<std::unique_ptr<GameServer>, std::string> GameServer::create(ServerConfig config, ClockFn clock) {
  if (auto valid = validate_config(config); !valid) return std::unexpected(valid.error());
  const std::string bind = fmt::format("0.0.0.0:{}", config.port);
  VLOG_INFO("server::lib", "Starting server on {}", bind);

  // A placeholder that both branches below replace. Leaving stats_db_path out does not turn the
  // store off: the default path is used, and failing to open either one stops the start.
  stats::StatsHandle store = stats::StatsHandle::offline();
  if (config.stats_db_path) {
    auto spawned = stats::StatsHandle::spawn(std::filesystem::path(*config.stats_db_path));
    if (!spawned) return std::unexpected(spawned.error().to_string());
    store = std::move(*spawned);
  } else {
    auto path = stats::default_db_path();
    if (!path) return std::unexpected(path.error().to_string());
    auto spawned = stats::StatsHandle::spawn(*path);
    if (!spawned) return std::unexpected(spawned.error().to_string());
    store = std::move(*spawned);
  }

  // The port is claimed before the map is loaded, so a port already in use is reported without
  // waiting for the load.
  auto socket = proto::NetworkSocket::bind(bind);
  if (!socket) return std::unexpected(fmt::format("Failed to start server: {}", socket.error().to_string()));

  // The configuration and clock are moved into the core here; from this line on they must be read
  // through it.
  auto core = std::make_unique<ServerCore>(std::move(config), std::move(clock), std::move(*socket), std::move(store));
  if (auto loaded = core->load_map(); !loaded) return std::unexpected(loaded.error());

  auto profile = game::NetSimProfile::resolve_overrides(core->config.net_sim_profile, core->config.net_sim_loss,
                                                        core->config.net_latency_ms);
  // Two layers: an error means bad settings and stops the start, while a value holding nothing
  // means no conditioner was asked for.
  if (!profile) return std::unexpected(profile.error());
  if (*profile) {
    const u64 seed = core->config.net_sim_seed.value_or(0xDEADCAFEF00DBABEull);
    const auto& p = **profile;
    VLOG_INFO("server::lib", 
        "Network conditioner enabled: profile={} rtt={:.0f}ms jitter_sigma={:.1f}ms loss={:.3f}/{:.3f} seed={:x}",
        p.name, p.rtt_ms, p.jitter_sigma_ms, p.loss_good, p.loss_bad, seed);
    core->net_sim.emplace(p, seed == 0 ? 0xDEADBEEFCAFEBABEull : seed);
  }
  VLOG_INFO("server::lib", "Server name: {}", core->server_name);
  VLOG_INFO("server::lib", "Team size: {} (max {} total players)", core->team_size, 2 * core->team_size);
  core->log_match_settings();
  match::MatchSettings settings;
  settings.mr_rounds = core->config.mr_rounds;
  settings.warmup_secs = core->config.warmup_secs;
  settings.buy_secs = core->config.buy_secs;
  settings.round_end_secs = core->config.round_end_secs;
  settings.round_secs = core->config.round_secs;
  settings.min_players_to_start = core->config.min_players_to_start;
  settings.per_round_money = core->config.per_round_money;
  settings.practice_lobby = core->config.practice_lobby;
  settings.allow_empty_team_rounds = core->config.allow_empty_team_rounds;
  settings.allow_buy_anytime = core->config.allow_buy_anytime;
  settings.mode = core->config.casual ? game::GameMode::Casual : game::GameMode::Comp;
  settings.first_defender = core->config.first_defenders;
  settings.team_size = core->team_size;
  // The services need the core, the match needs the services, and the word list loader returns
  // without doing anything until there is a match.
  core->services = std::make_unique<CoreServices>(*core);
  core->match = std::make_unique<match::Match>(*core->services, settings);
  core->load_moderation_word_list();
  // The reader starts after the last step that can fail, so a failed start leaves no detached
  // thread behind waiting on stdin.
  if (core->config.admin_stdin) {
    core->admin_commands = match::spawn_stdin_admin_reader();
    VLOG_INFO("server::lib", "Admin console: stdin enabled. Type 'help' and hit enter.");
  }
  return std::unique_ptr<GameServer>(new GameServer(std::move(core)));
}

void GameServer::run_iteration() { core_->run_iteration(); }

// Loops until a stop is asked for, then shuts down in order. The request is looked at between
// passes, so a pass under way is finished first.
void GameServer::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    core_->run_iteration();
    const auto deadline = core_->loop.tick_clock + TICK_PERIOD;
    const auto now = core_->clock();
    // Sleeps towards the next tick but for at most 500 microseconds at a time, so waiting
    // datagrams and a stop request are not left for a whole tick. Past the deadline it does not
    // sleep at all.
    if (now < deadline) std::this_thread::sleep_for(std::min<MonoClock::duration>(deadline - now, std::chrono::microseconds(500)));
  }
  core_->stop_in_order();
}

// Runs one tick at once, without the due check and the tick_clock step of run_due_ticks.
void GameServer::execute_tick() { core_->execute_game_server_tick(); }
// Read from the bound socket and not from the configuration, so it is the port really in use.
u16 GameServer::port() const { return core_->socket.local_address().port(); }
u64 GameServer::tick() const { return core_->game_state.tick; }

void run(ServerConfig config) {
  // Info lines of the engine's log stay on only when the variable is exactly "1"; unset or
  // anything else turns them off.
  if (const char* v = std::getenv("TORVU_LOG_INFO"); v == nullptr || std::string_view(v) != "1")
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  // Copied out first, because the configuration is moved away on the next line.
  const AddressLookups lookups = config.lookups;
  auto server = GameServer::create(std::move(config));
  if (!server) torvu::panic(server.error());
  ServerCore& core = (*server)->core();
  const auto lan = primary_lan_ip(lookups.lan_probe_targets);
  // Public-address services are contacted only when configured; none are by default.
  for (const std::string& line : connection_banner(lan, std::nullopt, std::nullopt, (*server)->port()))
    VLOG_INFO("server::lib", "{}", line);
  (void)core;
  // Nobody ever requests a stop on this source, so the loop below is not expected to return.
  std::stop_source never;
  (*server)->run(never.get_token());
  std::abort();
}

// The server is created on the caller's thread, so a bad configuration or a taken port comes back
// as an error here; only the loop moves to the new thread.
std::expected<std::unique_ptr<HostedServer>, std::string> HostedServer::start(ServerConfig config,
                                                                              std::string thread_name) {
  auto server = GameServer::create(std::move(config));
  if (!server) return std::unexpected(server.error());
  std::unique_ptr<HostedServer> hosted(new HostedServer());
  // Must be read before the server is moved into the thread's closure, after which this pointer is
  // empty.
  hosted->port_ = (*server)->port();
  hosted->thread_ = std::jthread([s = std::move(*server), name = std::move(thread_name)](std::stop_token stop) {
    torvu::set_current_thread_name(name);
    s->run(stop);
  });
  return hosted;
}

HostedServer::~HostedServer() { stop(); }

// Asks the loop to end and waits until it has, with stop_in_order done. The joinable check lets it
// be called again, as the destructor does after an explicit stop. It must not be called from the
// hosted thread, which cannot join itself.
void HostedServer::stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

}  // namespace varlen::server
