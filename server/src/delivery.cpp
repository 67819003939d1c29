// Plain and reliable sends: encoded once per send operation, then one sendto per recipient.
#include "server_core.hpp"

namespace varlen::server {

// The send result is dropped on purpose: a datagram may be lost anyway, and messages that must
// arrive go through send_reliable, which repeats them.
void ServerCore::send_bytes(std::span<const u8> bytes, const SocketAddress& to) const {
  (void)socket.send_bytes_to(bytes, to);
}

void ServerCore::send_direct(const proto::ServerMessage& message, const SocketAddress& to) const {
  (void)socket.send_to(message, to);
}

// Resolves the target at the moment of sending, not when the message was made. A queued repeat
// therefore follows the present state: a client who has since become Playing is included, and one
// who has changed team is judged by the new team.
void ServerCore::send_to_target(std::span<const u8> datagram, const ResendTarget& target) const {
  using K = ResendTarget::Kind;
  if (target.kind == K::Player) {
    // No stage check here, unlike the group targets below: a single player can be reached while
    // still joining. If the client has left, nothing is sent.
    if (auto it = clients.find(target.player); it != clients.end()) send_bytes(datagram, it->second.addr);
    return;
  }
  // One system call for the whole list rather than one a client.
  std::vector<SocketAddress>& to = send_addresses;
  // The list is a member reused between sends to spare an allocation, so it must be emptied first
  // or the previous recipients would get this datagram too.
  to.clear();
  for (const auto& [id, c] : clients) {
    if (c.stage != ClientStage::Playing) continue;
    if (target.kind == K::AllExcept && id == target.player) continue;
    if (target.kind == K::Team) {
      const auto* np = game_state.get_player(id);
      // A client without a player record belongs to no team and is left out.
      if (np == nullptr || np->team != target.team) continue;
    }
    to.push_back(c.addr);
  }
  if (!to.empty()) (void)socket.send_bytes_to_many(datagram, to);
}

// One unrepeated send to the Playing clients. If the message does not serialize, nothing goes out
// and the caller is not told.
void ServerCore::broadcast_message_to_all_clients(const proto::ServerMessage& message) const {
  auto bytes = proto::NetworkSocket::serialize_message(message);
  if (bytes) send_to_target(*bytes, {ResendTarget::Kind::All, {}, {}});
}

void ServerCore::broadcast_message_to_all_except_player(PlayerId player, const proto::ServerMessage& message) const {
  auto bytes = proto::NetworkSocket::serialize_message(message);
  if (bytes) send_to_target(*bytes, {ResendTarget::Kind::AllExcept, player, {}});
}

// Goes out bare, without a sequence number or repeats, and whatever the client's stage.
void ServerCore::send_message_to_player(PlayerId player, const proto::ServerMessage& message) const {
  if (auto it = clients.find(player); it != clients.end()) send_direct(message, it->second.addr);
}

void ServerCore::send_message_to_team(Team team, const proto::ServerMessage& message) const {
  auto bytes = proto::NetworkSocket::serialize_message(message);
  if (bytes) send_to_target(*bytes, {ResendTarget::Kind::Team, {}, team});
}

// Gives a key to messages whose newest version makes older ones pointless; send_reliable uses it
// to drop queued repeats. The key has the message kind in the upper 32 bits and the player below:
// kind 5 about player 3 gives 5 * 2^32 + 3 = 21474836483, so updates of different kinds or players
// do not displace each other.
std::optional<u64> superseded_by(const proto::ServerMessage& message) {
  const auto subject = [&](PlayerId player) { return (u64{message.value.index()} << 32) | player.value; };
  if (const auto* m = std::get_if<proto::ServerMessage::InventoryUpdate>(&message.value)) return subject(m->player_id);
  if (const auto* m = std::get_if<proto::ServerMessage::ReadyChanged>(&message.value)) return subject(m->player_id);
  if (const auto* m = std::get_if<proto::ServerMessage::ShortStartConsentChanged>(&message.value))
    return subject(m->player_id);
  // His money, but for a round's bonus, which the client also lists.
  if (const auto* m = std::get_if<proto::ServerMessage::MoneyUpdate>(&message.value); m && !proto::is_round_bonus(m->reason))
    return subject(m->player_id);
  // What the reporter holds against one target, each answer whole.
  if (const auto* m = std::get_if<proto::ServerMessage::ReportMask>(&message.value)) return subject(m->target);
  // The whole count of the vote: the newest says all the older ones did.
  if (std::holds_alternative<proto::ServerMessage::MapVoteTally>(message.value)) return subject(game::kNoPlayer);
  // The server's own line, when the same text is still being repeated (a refusal answered to
  // each of a player's repeated requests).
  if (const auto* m = std::get_if<proto::ServerMessage::Chat>(&message.value); m && m->player_id == game::kNoPlayer)
    return std::hash<std::string_view>{}(m->text) ^ (u64{message.value.index()} << 56);
  // Everything else, a death for instance, is an event of its own, and each one keeps its full run
  // of repeats.
  return std::nullopt;
}

// Sends one copy at once and queues the same bytes for kReliableRepeats more. All copies carry one
// sequence number, since the envelope is encoded only once.
void ServerCore::send_reliable(proto::ServerMessage message, ResendTarget target) {
  // Must be worked out before the message is moved into the envelope below.
  const std::optional<u64> subject = superseded_by(message);
  // Without this, a repeat of an old value could arrive after the newer one and undo it. The
  // target must match as well: an update sent to one team does not cancel one sent to everybody.
  if (subject)
    std::erase_if(resend_queue, [&](const ResendEntry& entry) { return entry.subject == subject && entry.target == target; });
  const u32 seq = next_reliable_seq++;
  proto::ServerMessage envelope(proto::ServerMessage::Reliable{seq, std::move(message)});
  auto bytes = proto::NetworkSocket::serialize_message(envelope);
  if (!bytes) return;  // the number is skipped
  send_to_target(*bytes, target);
  resend_queue.push_back(ResendEntry{std::move(*bytes), kReliableInterval, kReliableRepeats, target, subject});
}

void ServerCore::broadcast_message_with_reliability(proto::ServerMessage message) {
  // The victim's record learns of the killer here, as part of the broadcast, so a PlayerDied sent
  // by another route would leave it unchanged. It has to happen before the move, because died
  // points into message.
  if (const auto* died = std::get_if<proto::ServerMessage::PlayerDied>(&message.value)) {
    if (auto* victim = game_state.get_player_mut(died->victim_id)) {
      victim->last_killer_id = died->killer_id;
      victim->last_kill_type = died->kill_type;
    }
  }
  send_reliable(std::move(message), {ResendTarget::Kind::All, {}, {}});
}

void ServerCore::broadcast_message_with_reliability_except_player(PlayerId player, proto::ServerMessage message) {
  send_reliable(std::move(message), {ResendTarget::Kind::AllExcept, player, {}});
}

void ServerCore::send_message_to_player_with_reliability(PlayerId player, proto::ServerMessage message) {
  send_reliable(std::move(message), {ResendTarget::Kind::Player, player, {}});
}

// With kNoPlayer as author, superseded_by treats an identical text still in the queue as the same
// line, so its remaining repeats are replaced instead of doubled.
void ServerCore::send_server_chat_to_all(std::string text) {
  broadcast_message_with_reliability(
      proto::ServerMessage::Chat{game::kNoPlayer, std::string(proto::kServerChatName), std::move(text), false});
}

void ServerCore::send_server_chat_to_player(PlayerId player, std::string text) {
  send_message_to_player_with_reliability(
      player, proto::ServerMessage::Chat{game::kNoPlayer, std::string(proto::kServerChatName), std::move(text), false});
}

// Carries the whole inventory, not a change to it, which is why a newer update may replace a
// queued older one.
void ServerCore::broadcast_inventory_update(PlayerId player) {
  auto it = players.find(player);
  if (it == players.end()) return;
  broadcast_message_with_reliability(
      proto::ServerMessage::InventoryUpdate{player, game::Tick(game_state.tick), it->second.inventory, {}});
}

void ServerCore::broadcast_money_update(PlayerId player, u32 money, game::i32 change, proto::MoneyReason reason) {
  proto::ServerMessage::MoneyUpdate update{player, money, change, reason};
  // Casual shows everybody's money to all; otherwise only the player's own team is told, and a
  // player without a record is not announced at all.
  if (config.casual) {
    broadcast_message_with_reliability(std::move(update));
    return;
  }
  const auto team = game_state.get_player(player);
  if (team == nullptr) return;
  send_reliable(std::move(update), {ResendTarget::Kind::Team, {}, team->team});
}

// Counts one tick off each entry per call, so it must run once per simulated tick to keep the
// interval true.
void ServerCore::run_resends() {
  // Sending only reads the queue: each due copy goes out where it lies, in queue order, and the
  // last ones are dropped after the walk.
  bool finished = false;
  for (ResendEntry& entry : resend_queue) {
    entry.timer -= game::kTickSeconds;
    if (entry.timer > 0.0f) continue;
    // Restarts from the full interval instead of carrying the overshoot, so copies are never
    // closer together than intended.
    entry.timer = kReliableInterval;
    send_to_target(entry.datagram, entry.target);
    // With sends_left at 2, the first due pass leaves 1 and the second leaves 0, which marks the
    // queue for the sweep below.
    finished |= --entry.sends_left == 0;
  }
  if (finished) std::erase_if(resend_queue, [](const ResendEntry& entry) { return entry.sends_left == 0; });
}

}  // namespace varlen::server
