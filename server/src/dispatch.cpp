// Every decoded client datagram enters here: envelope and repeat filter, rate limit, sender
// lookup, then the handler of its variant.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/grenade.hpp"
#include "game/input_checks.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "server/client_identity.hpp"
#include "server_core.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::server {

using CM = proto::ClientMessage;

namespace dispatch_detail {

// Reduces an address to the bare host for comparison with the configured list. Cutting at the last
// colon keeps the colons inside an IPv6 host: "host:4000" and "[host]:4000" both become "host".
std::string dispatch_ip_of(const SocketAddress& a) {
  std::string text = a.to_string();
  const auto colon = text.rfind(':');
  if (colon != std::string::npos) text.resize(colon);
  if (text.size() >= 2 && text.front() == '[') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace dispatch_detail

using namespace dispatch_detail;

namespace {

// The rules of each client message, one overload per kind: a new kind without one does not
// compile. `sender` is the admitted player at the datagram's address, if any.
struct ClientDispatch {
  // The references are valid only for the single std::visit this object is built for; it must not
  // be stored.
  ServerCore& core;
  match::Match& match;
  const SocketAddress& from;
  // Empty when the address belongs to no client. Handlers that act for a player must test it
  // first.
  std::optional<PlayerId> sender;

  // The sender when he is admitted and plays on Red or Blue.
  std::optional<PlayerId> playing() const {
    return sender && core.on_red_or_blue(*sender) ? sender : std::nullopt;
  }

  // Works from the address, since a newcomer has no player id yet.
  void operator()(CM::Connect& m) { core.handle_connect(std::move(m), from); }
  void operator()(CM::Disconnect&) { core.process_player_disconnection_and_cleanup(from); }
  void operator()(CM::Ping& m) { core.handle_ping(m, from); }
  // The dispatcher strips one envelope and refuses a second, so arriving here means that order was
  // broken in the server itself, not by a client.
  void operator()(CM::Reliable&) { torvu::panic("ClientMessage::Reliable must be unwrapped before dispatch"); }
  void operator()(CM::ClientReady& m) { core.handle_client_ready(m, from); }
  void operator()(CM::InputFrames& m) {
    if (sender) core.handle_input_frames(m, *sender);
  }
  void operator()(CM::VoiceFrame& m) {
    // The size limit comes first, so an oversized frame is dropped before any lookup or encoding.
    // Spectators cannot speak.
    if (m.opus.size() <= kMaxVoicePayload && sender && core.on_red_or_blue(*sender)) core.handle_voice(m, *sender);
  }

  void operator()(CM::Chat& m) {
    if (auto id = playing()) match.moderation.handle_chat(*id, m.text, m.team_only);
  }
  void operator()(CM::SetCvar& m) {
    // The address goes along because permission to change a cvar depends on it, not on the player.
    if (sender) core.handle_set_cvar(m, *sender, from);
  }
  void operator()(CM::SetReady& m) {
    if (auto id = playing()) {
      match.start_rules.handle_set_ready(*id, m.ready);
    }
  }
  void operator()(CM::SetShortStartConsent& m) {
    if (auto id = playing()) {
      match.start_rules.handle_set_short_start_consent(*id, m.consent);
    }
  }
  void operator()(CM::ChangeTeam& m) {
    if (auto id = playing()) match.start_rules.handle_change_team(*id, m.team);
  }
  void operator()(CM::ThrowGrenade& m) {
    if (sender) core.handle_throw_grenade(m, *sender);
  }
  void operator()(CM::PlayerSound& m) {
    if (!sender) return;
    // The position is the server's own, not one claimed by the client. The sender gets no echo,
    // and a lost copy is not repeated.
    if (auto p = core.players.find(*sender); p != core.players.end())
      core.broadcast_message_to_all_except_player(
          *sender, proto::ServerMessage::PlayerSound{*sender, m.sound, p->second.state.position.vec()});
  }
  void operator()(CM::StartReload& m) {
    if (!sender) return;
    // Has to come first: handle_start_reload compares weapon_id with the current weapon as this
    // call leaves it.
    match.ground.resolve_dual_before_reload(*sender, m.keep_hand);
    core.handle_start_reload(m, *sender);
  }

  void operator()(CM::BuyWeapon& m) {
    if (sender) match.economy.process_weapon_purchase_request(*sender, m.slot, m.to_offhand);
  }
  void operator()(CM::RefundWeapon& m) {
    if (sender) match.economy.process_weapon_refund_request(*sender, m.slot);
  }
  void operator()(CM::StartPlant&) {
    if (sender) match.bomb.initiate_bomb_planting(*sender);
  }
  void operator()(CM::CancelPlant&) {
    if (sender) match.bomb.cancel_bomb_planting(*sender);
  }
  void operator()(CM::ThrowBomb&) {
    if (sender) match.bomb.handle_bomb_throw(*sender);
  }
  void operator()(CM::StartDefuse&) {
    if (sender) match.bomb.initiate_bomb_defusal(*sender);
  }
  void operator()(CM::CancelDefuse&) {
    if (sender) match.bomb.cancel_bomb_defusal(*sender);
  }
  void operator()(CM::DropWeapon& m) {
    if (sender) match.ground.handle_drop_weapon(*sender, m.hand);
  }
  void operator()(CM::PickupWeapon& m) {
    if (sender) match.ground.handle_pickup_weapon(*sender, m.dropped_weapon_id, m.mode);
  }
  void operator()(CM::LoadOffhand& m) {
    if (sender) match.ground.handle_load_offhand(*sender, m.weapon_id);
  }
  void operator()(CM::StartCookGrenade& m) {
    if (!sender) return;
    // Only a living player may start a cook; handle_throw_grenade later looks in
    // ordnance.active_cooks for the time held.
    if (auto p = core.players.find(*sender); p != core.players.end() && p->second.state.is_alive)
      match.ordnance.start_cook(*sender, m.grenade);
  }
  void operator()(CM::MapVote& m) {
    // A map vote needs a place on Red or Blue, whereas the kick vote and report below pass on any
    // admitted sender.
    if (auto id = playing()) match.map_voting.handle_map_vote(*id, m.map_index, m.accept);
  }
  void operator()(CM::KickVote& m) {
    if (sender) match.kick_votes.process_kick_vote(*sender, m.target, m.active);
  }
  void operator()(CM::ReportPlayer& m) {
    if (sender) match.kick_votes.process_player_report(*sender, m.target, m.reason, m.active);
  }
};

}  // namespace

// A player without a known team counts as not playing, the same as a spectator.
bool ServerCore::on_red_or_blue(PlayerId id) const {
  const auto team = game_state.get_player_team(id);
  return team && *team != Team::Spectator;
}

proto::MatchState ServerCore::match_state() const {
  // Once a match exists, its flow holds the only true record.
  if (match) return match->flow.match_state();
  // Start-up only: a fresh record with this server's settings.
  proto::MatchState m;
  m.total_players = participating_client_count();
  m.team_size = team_size;
  m.mode = config.casual ? game::GameMode::Casual : game::GameMode::Comp;
  m.mr_rounds = config.mr_rounds;
  return m;
}

// Refills by elapsed time, so the result does not depend on how often it is called: half a second
// gives half of kRateRefillPerSecond.
void ServerCore::refill_rate_tokens(MonoClock::time_point now) {
  // A time that has not advanced adds nothing; an earlier one would otherwise give a negative span
  // and take tokens away.
  if (now <= last_token_refill) return;
  const f32 elapsed = std::chrono::duration<f32>(now - last_token_refill).count();
  last_token_refill = now;
  // The cap keeps a quiet player from saving up an unlimited burst.
  for (auto& [id, tokens] : rate_tokens) tokens = std::min(tokens + elapsed * kRateRefillPerSecond, kRateBucketCapacity);
}

// The order matters: the envelope comes off first, so that the rate limit and the handler both see
// the real kind of message.
void ServerCore::dispatch_client_message_to_handler(CM& message, const SocketAddress& from) {
  // Looked up once: nothing below changes the clients before the handler runs.
  const std::optional<PlayerId> sender = get_player_id_by_addr(from);
  if (auto* envelope = std::get_if<CM::Reliable>(&message.value)) {
    // Only admitted clients get a repeat filter: other senders' messages are refused by every
    // handler that cares, and their addresses must not grow the server's memory.
    if (sender) {
      auto& seen = reliable_seen[from];
      // A repeat is dropped before the rate limit, so a client resending for reliability pays one
      // token per message, not one per copy.
      if (std::ranges::find(seen, envelope->seq) != seen.end()) return;
      // The oldest number makes way for the new one, which keeps the memory per client fixed.
      if (seen.size() >= kReliableMemory) seen.pop_front();
      seen.push_back(envelope->seq);
    }
    // Moved out into a local first: assigning straight to message would destroy the envelope that
    // still owns the inner message.
    CM inner = std::move(*envelope->message);
    // Only one layer is unwrapped. A second one would reach the handler that panics, so it is
    // refused here, where a client's mistake costs only its own message.
    if (std::holds_alternative<CM::Reliable>(inner.value)) {
      VLOG_WARN_ABOUT(sender_lines, from.hash(), clock(), "server::dispatch",
                      "Rejecting nested ClientMessage::Reliable from {}", from.to_string());
      return;
    }
    message = std::move(inner);
  }
  // Joining, leaving and pinging cost no tokens, so a player who has run dry can still leave
  // cleanly and measure his ping.
  const bool limited = !std::holds_alternative<CM::Connect>(message.value) &&
                       !std::holds_alternative<CM::Disconnect>(message.value) &&
                       !std::holds_alternative<CM::Ping>(message.value);
  if (limited) {
    if (const auto id = sender) {
      // A player's first limited message creates a full bucket; later ones find the existing count
      // untouched.
      auto [it, inserted] = rate_tokens.try_emplace(*id, kRateBucketCapacity);
      // Whole tokens are needed: with 1.4 left the message passes and leaves 0.4, and the next is
      // dropped until at least 0.6 has been refilled.
      if (it->second < 1.0f) {
        VLOG_WARN_ABOUT(player_lines, id->value, clock(), "server::dispatch",
                        "Rate limit: dropping message from player {}", id->value);
        return;
      }
      it->second -= 1.0f;
    }
  }
  // Handlers take the match by reference, so it must exist before any datagram is dispatched.
  if (!match) torvu::panic("ServerCore::dispatch_client_message_to_handler: no match");
  std::visit(ClientDispatch{*this, *match, from, sender}, message.value);
}

// Answers admitted players and strangers alike, so a server can be queried without joining.
void ServerCore::handle_ping(const CM::Ping& ping, const SocketAddress& from) {
  const auto sender = get_player_id_by_addr(from);
  // Unknown sources are answered at a bounded rate, so spoofed pings cannot turn the server
  // into a reflector.
  if (!sender && !pong_buckets.take(from, clock())) return;
  proto::ServerMessage::Pong pong;
  pong.player_count = static_cast<u8>(clients.size());
  // Two teams of team_size: a size of 5 reports 10.
  pong.max_players = static_cast<u8>(2 * team_size);
  pong.map_name = map_name;
  // Returns the client's time lowest byte first, whatever the machine's byte order: 0x0102 gives
  // echo[0] = 2, echo[1] = 1 and zeros after.
  for (usize i = 0; i < 8; ++i) pong.echo[i] = static_cast<u8>(ping.client_time >> (8 * i));
  send_direct(pong, from);
  if (sender)
    if (auto* np = game_state.get_player_mut(*sender)) np->ping_ms = ping.ping_ms;
}

void ServerCore::handle_input_frames(CM::InputFrames& message, PlayerId sender) {
  auto client = clients.find(sender);
  // Frames sent before the baseline are not kept, but they do show the client is alive, so its
  // timeout is put off.
  if (client != clients.end() && client->second.stage == ClientStage::AwaitingReady) {
    client->second.last_heard = clock();
    return;
  }
  // Runs before any frame is read, so the code below uses the message as this check leaves it.
  game::accept_input_frames(message);
  if (auto it = players.find(sender); it != players.end()) {
    ServerPlayer& p = it->second;
    p.spectator_view = message.spectator_view;
    // The frames of a dead player would never be simulated: they are not kept.
    if (p.state.is_alive) {
      for (proto::InputFrame& f : message.frames) {
        const u64 tick = f.client_tick.value;
        // A small ring remembers the last tick seen in each slot, so a frame sent again in a later
        // datagram is recognised without a growing list. With 64 slots, ticks 5 and 69 would share
        // slot 5.
        u64& slot = p.seen_client_ticks[tick % kInputTickSlots];
        if (slot == tick) continue;
        slot = tick;
        p.newest_client_tick = std::max(p.newest_client_tick, tick);
        // Keeps the queue sorted by client tick even when datagrams arrive out of order. The
        // search starts at the back, where new frames usually belong: with 10, 11, 13 waiting,
        // tick 12 goes in before 13.
        auto pos = p.pending_inputs.end();
        while (pos != p.pending_inputs.begin() && std::prev(pos)->client_tick.value > tick) --pos;
        p.pending_inputs.insert(pos, std::move(f));
      }
      // Over the limit, the lowest ticks go first: three too many means the three oldest are lost
      // and the newest input survives.
      if (p.pending_inputs.size() > kMaxPendingInputs)
        p.pending_inputs.erase(p.pending_inputs.begin(),
                               p.pending_inputs.begin() + static_cast<std::ptrdiff_t>(p.pending_inputs.size() - kMaxPendingInputs));
    }
  }
  if (client != clients.end()) {
    client->second.last_heard = clock();
    // AwaitingReady has already returned above, so this is a client that has its baseline. Playing
    // is the stage send_to_target requires for group sends, so from here on the client receives
    // broadcasts.
    if (client->second.stage != ClientStage::Playing) {
      VLOG_INFO_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                      "Client {} promoted to Playing stage (first input frame received)", sender.value);
      client->second.stage = ClientStage::Playing;
    }
  }
}

// Checks in turn the sender's address, the one server-owned name, and then whether the tunable
// accepts the value. A refusal is logged but not answered.
void ServerCore::handle_set_cvar(const CM::SetCvar& message, PlayerId sender, const SocketAddress& from) {
  const std::string ip = dispatch_ip_of(from);
  // Loopback counts as the host only if the configuration says so; otherwise the address, without
  // its port, must be listed.
  const bool allowed = (config.loopback_is_host && from.is_loopback()) ||
                       std::ranges::find(config.cvar_addresses, ip) != config.cvar_addresses.end();
  if (!allowed) {
    VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                    "player {} may not set cvar '{}' from {} — only the host changes tunables", sender.value,
                    game::log::escape(message.name), from.to_string());
    return;
  }
  // Refused even to the host, because this cvar decides whether the developer ones may be set at
  // all.
  if (message.name == game::tunable(game::TunableId::sv_developer).name) {
    VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                    "player {} tried to set sv_developer via console — server-owned, ignored", sender.value);
    return;
  }
  auto applied = game::server_apply(message.name, message.value);
  if (!applied) {
    if (applied.error() == game::TuneError::DevGated)
      VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                      "player {} set dev cvar '{}' but sv_developer is 0 — rejected", sender.value,
                      game::log::escape(message.name));
    else
      VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                      "player {} set unknown cvar '{}'", sender.value, game::log::escape(message.name));
    return;
  }
  // Keyed by the tunable too: the host setting several at once sees each.
  VLOG_INFO_GATED(player_lines, GateKey(message.name, sender.value), clock(), "server::dispatch",
                  "cvar '{}' = {} (set by player {})", message.name, *applied, sender.value);
  // Sends the value as applied, which need not be the text that was asked for. Clients joining
  // later get it from the cvar snapshot in their baseline.
  broadcast_message_with_reliability(proto::ServerMessage::CvarUpdate{message.name, *applied});
}

// Only sets the tick at which the reload ends and the weapon it is for; no ammunition moves here.
void ServerCore::handle_start_reload(const CM::StartReload& message, PlayerId sender) {
  VLOG_INFO_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                  "StartReload route: player {} weapon_id {} keep_hand {}", sender.value, message.weapon_id,
                  message.keep_hand);
  auto it = players.find(sender);
  if (it == players.end()) return;
  ServerPlayer& p = it->second;
  // A reload_end_tick of 0 means no reload is running, so a second request cannot restart or
  // extend one in progress.
  if (!p.state.is_alive || p.reload_end_tick != 0) return;
  const game::Weapon& w = p.inventory.current_weapon();
  // The client names the weapon it means, so a request that arrives after a switch does not reload
  // the wrong one.
  if (game::weapon_index(w.type()) != message.weapon_id || !game::is_firearm(w.type())) return;
  // Rounded up, so a reload is never shorter than its definition: at 100 ticks a second, 1.255 s
  // is 125.5 and becomes 126 ticks.
  const f32 ticks = std::ceil(w.def().reload_time * static_cast<f32>(TICK_RATE));
  const u64 n = ticks <= 0.0f ? 0 : static_cast<u64>(ticks);
  if (n == 0) return;
  p.reload_end_tick = game_state.tick + n;
  p.reload_weapon = message.weapon_id;
}

// Walks the clients itself because the Team target of send_to_target would also send the voice
// back to the speaker. Frames are encoded once and never repeated, as late speech is of no use.
void ServerCore::handle_voice(CM::VoiceFrame& voice, PlayerId sender) {
  const auto* np = game_state.get_player(sender);
  if (np == nullptr) return;
  proto::ServerMessage::VoiceFrame frame{sender, game::VoiceChannel{game::VoiceChannel::Team{}}, voice.sequence,
                                         std::move(voice.opus)};
  auto bytes = proto::NetworkSocket::serialize_message(frame);
  if (!bytes) return;
  for (const auto& [id, c] : clients) {
    if (id == sender || c.stage != ClientStage::Playing) continue;
    const auto* other = game_state.get_player(id);
    if (other != nullptr && other->team == np->team) send_bytes(*bytes, c.addr);
  }
}

// Moves a client from AwaitingReady to BaselineSent: map check, full snapshot, roster to the
// joiner, then the joiner to the others. A repeated request in BaselineSent gets only the snapshot
// again.
void ServerCore::handle_client_ready(const CM::ClientReady& ready, const SocketAddress& from) {
  const auto found = get_player_id_by_addr(from);
  if (!found) {
    // A peer spraying ClientReady from addresses that never connected must not flood the log.
    VLOG_WARN_ABOUT(sender_lines, from.hash(), clock(), "server::dispatch",
                    "ClientReady from unknown addr {}; ignoring", from.to_string());
    return;
  }
  const PlayerId id = *found;
  Client& client = clients.at(id);
  // Checked before any state is sent, because a client with different map content could not share
  // the same world. The reason goes out first, then the client is removed.
  if (ready.map_sha256 != map_sha256) {
    const std::string reason = fmt::format("Map content mismatch: server has sha256 {}, client has {}.",
                                           hex_lower(map_sha256), hex_lower(ready.map_sha256));
    VLOG_WARN_ABOUT(player_lines, id.value, clock(), "server::dispatch",
                    "ClientReady sha256 mismatch for player {} at {}: {}", id.value, from.to_string(),
                    reason);
    send_direct(proto::ServerMessage::ConnectRejected{reason}, from);
    process_player_disconnection_and_cleanup(from);
    return;
  }
  // A late copy from a client already playing needs no answer.
  if (client.stage == ClientStage::Playing) return;
  const auto now = clock();
  // The snapshot is large, so retries inside the spacing only refresh the timeout. The test for
  // now not being before baseline_sent_at keeps a clock that reads earlier from blocking the
  // resend.
  if (client.stage == ClientStage::BaselineSent && client.baseline_sent_at && now >= *client.baseline_sent_at &&
      now - *client.baseline_sent_at < kBaselineRepeatSpacing) {
    client.last_heard = now;
    return;
  }

  proto::BaselineSnapshot base;
  base.tick = game::Tick(game_state.tick);
  base.match_state = match_state();
  base.players = game_state.get_all_players();
  base.grenades = collect_in_flight_grenades();
  auto sp = players.find(id);
  if (sp != players.end()) base.inventory = sp->second.inventory;
  const auto* joiner = game_state.get_player(id);
  base.money = joiner != nullptr ? joiner->money : 0;
  // Follows the same rule as broadcast_money_update: casual reveals all money, otherwise
  // teammates' only, and a spectator sees none.
  for (const auto& [pid, np] : game_state.players) {
    if (pid == id) continue;
    if (config.casual || (joiner != nullptr && joiner->team != Team::Spectator && np.team == joiner->team))
      base.peer_money.emplace_back(pid, np.money);
  }
  for (const game::GlassPane& pane : glass.panes) base.glass_panes.push_back({pane.id, pane.alive});
  // Other players learn only the opaque session key, never the identity that owns a slot.
  for (const auto& [pid, c] : clients)
    if (!c.client_id.empty()) base.peer_client_ids.emplace_back(pid, c.session_key);
  base.cvars = game::replicated_snapshot();
  auto bytes = proto::NetworkSocket::serialize_message(proto::ServerMessage(std::move(base)));
  if (!bytes) torvu::panic("BaselineSnapshot must serialize");
  // Sent once and not queued. If it is lost, the client's next ClientReady brings it again.
  send_bytes(*bytes, from);
  client.baseline_sent_at = now;

  // The roster and the join announcement belong to the first request alone; repeating them would
  // announce the player anew on every retry.
  if (client.stage == ClientStage::BaselineSent) {
    client.last_heard = clock();
    VLOG_INFO_ABOUT(player_lines, id.value, clock(), "server::dispatch",
                    "ClientReady retry from player {}: BaselineSnapshot re-sent ({} bytes)", id.value,
                    bytes->size());
    return;
  }
  // Playing clients first, then players in the game state not yet listed, each once: clients 2 and
  // 5 with state players 2, 3 and 5 add up to 2, 5 and 3.
  std::vector<PlayerId> roster;
  for (const auto& [pid, c] : clients)
    if (pid != id && c.stage == ClientStage::Playing) roster.push_back(pid);
  for (const auto& [pid, np] : game_state.players)
    if (pid != id && std::ranges::find(roster, pid) == roster.end()) roster.push_back(pid);
  for (const PlayerId pid : roster) {
    const auto* np = game_state.get_player(pid);
    if (np == nullptr) continue;
    // The key, ranks and career stay empty for a player who has no client behind him.
    proto::ServerMessage::PlayerJoined joined{pid, np->name, {}, {}, {}};
    if (auto c = clients.find(pid); c != clients.end()) {
      joined.client_id = c->second.session_key;
      joined.ranks = c->second.ranks;
      joined.career = c->second.career;
    }
    send_direct(joined, from);
    if (auto p = players.find(pid); p != players.end())
      send_direct(proto::ServerMessage::InventoryUpdate{pid, game::Tick(game_state.tick), p->second.inventory, {}}, from);
  }
  // The joiner is excluded by id, not just by stage: repeats may go out after he has become
  // Playing and would then reach him.
  broadcast_message_with_reliability_except_player(
      id, proto::ServerMessage::PlayerJoined{id, joiner != nullptr ? joiner->name : std::string(), client.session_key,
                                             client.ranks, client.career});
  broadcast_inventory_update(id);
  broadcast_money_update(id, joiner != nullptr ? joiner->money : 0, 0, proto::MoneyReason::Backfill);
  // Set last, because the branch above uses the old stage to tell a first request from a retry.
  client.stage = ClientStage::BaselineSent;
  client.last_heard = clock();
  VLOG_INFO_ABOUT(player_lines, id.value, clock(), "server::dispatch",
                  "ClientReady from player {}: BaselineSnapshot sent ({} bytes)", id.value, bytes->size());
}

// Validates the throw, takes the grenade from the inventory, then launches it from server-side
// state. Refusals come before the inventory is touched, so a refused throw costs no grenade,
// though it does end the cook.
void ServerCore::handle_throw_grenade(const CM::ThrowGrenade& message, PlayerId sender) {
  const auto type = game::weapon_type_from_index(message.grenade);
  if (!type || !game::is_grenade(*type)) {
    VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                    "Player {} sent invalid grenade_type {}", sender.value, message.grenade);
    return;
  }
  if (!match) return;
  // The cook ends with the throw request, also with one refused below.
  f32 cook = 0.0f;
  // Cooks are kept per player and matched by grenade type, so throwing one kind leaves a cook of
  // another kind running. Without a match the cook time stays 0.
  if (auto c = match->ordnance.active_cooks.find(sender); c != match->ordnance.active_cooks.end()) {
    auto& cooks = c->second;
    if (auto it = std::ranges::find_if(cooks, [&](const match::ActiveCook& a) { return a.grenade_type == *type; });
        it != cooks.end()) {
      cook = it->elapsed;
      cooks.erase(it);
    }
    // Drops the player's entry with his last cook; the cooks reference is dead after this.
    if (cooks.empty()) match->ordnance.active_cooks.erase(c);
  }
  auto it = players.find(sender);
  if (it == players.end()) return;
  ServerPlayer& p = it->second;
  // A dead player holds nothing to throw.
  if (!p.state.is_alive) return;
  // Each returns nothing for a value it does not accept, and either one empty refuses the throw.
  const auto strength = game::accept_throw_strength(message.strength);
  const auto hand = game::throw_hand_from_wire_id(message.hand);
  if (!strength || !hand) return;
  if (!match->ordnance.room_for_grenade()) {
    VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                    "Player {} threw {} with {} grenades in flight; refusing", sender.value, message.grenade,
                    match->ordnance.grenades.size());
    return;
  }
  auto& utility = p.inventory.utility;
  // The utility slots are searched before the offhand, so with the same kind in both, the offhand
  // one is kept.
  if (auto held = std::ranges::find_if(utility, [&](const game::Weapon& w) { return w.type() == *type; });
      held != utility.end()) {
    utility.erase(held);
  } else if (p.inventory.offhand && p.inventory.offhand->type() == *type) {
    p.inventory.offhand.reset();
    p.inventory.offhand_held = false;
  } else {
    VLOG_WARN_ABOUT(player_lines, sender.value, clock(), "server::dispatch",
                    "Player {} threw {} without owning one; dropping", sender.value, message.grenade);
    return;
  }
  // The grenade just removed may have been the selected item, so the selection must be checked
  // again before the inventory is used or sent.
  p.inventory.revalidate_selection();
  const match::ThrowContext context = match::throw_context(p.state);
  match->recorder.stats_note_utility_thrown(sender, *type);
  match->economy.consume_purchase_of(sender, *type);
  const f32 fuse_length = match::grenade_fuse_secs(*type);
  // A 3.0 s fuse cooked for 1.2 s has 1.8 s left. After 3.5 s the difference is negative, so the
  // fuse becomes 0 and cooked_out is set.
  const f32 fuse = std::max(fuse_length - cook, 0.0f);
  const bool cooked_out = cook >= fuse_length;
  // Cooked out in the hand: it goes off where the player stands.
  const glm::vec3 origin = cooked_out ? p.state.position.vec() : context.eye;
  // Thrower above, throw id below: the same throw always yields the same seed, and two players
  // using the same throw id get different ones.
  const u64 seed = (static_cast<u64>(sender.value) << 32) | message.throw_id;
  const auto launch = game::GrenadePhysics::from_throw(origin, context.forward, context.right, context.velocity, *hand,
                                                       *strength, fuse, seed);
  // Each kind its own line: a player throws two kinds in a second.
  VLOG_INFO_ABOUT(player_lines, (u64{message.grenade} << 32) | sender.value, clock(), "server::dispatch",
                  "Player {} threw grenade type {} (strength {:.2f}, fuse {:.2f}s, cook {:.2f}s)",
                  sender.value, message.grenade, *strength, fuse, cook);
  match::ServerGrenade g;
  g.id = match->ordnance.allocate_grenade_id();
  g.thrower = sender;
  g.grenade_type = *type;
  g.fuse = fuse;
  g.cooked_out = cooked_out;
  g.bounces.last_velocity = launch.velocity;
  // The body starts from the same launch values that are announced to clients below, so both sides
  // begin the flight alike.
  g.body = services->spawn_grenade_body(*type, launch.position, launch.velocity);
  match->ordnance.grenades.push_back(g);
  // The thrower hears of it too: his client gives the grenade it predicted the server's id.
  broadcast_message_with_reliability(
      proto::ServerMessage::GrenadeThrown{sender, message.grenade, g.id, launch.position, launch.velocity, fuse});
  // Follows the removal above, so everyone sees the inventory without the thrown grenade.
  broadcast_inventory_update(sender);
  p.throw_end_tick = game_state.tick + kThrowTicks;
}

}  // namespace varlen::server
