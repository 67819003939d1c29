/*
 * Feeds key and button events straight into the game's input handlers and turns the datagrams the
 * server got into a list that tests can compare. Reliable messages are unwrapped and listed once,
 * at the place of their first copy, so resends don't disturb the order.
 */
#include "tick/game/input_support.hpp"

namespace varlen::client::tick_test {

std::ostream& operator<<(std::ostream& out, const Sent& s) {
  out << (s.reliable ? "reliable " : "") << s.message.name();
  // Only these three messages print their fields; for others a failed comparison shows just the
  // name.
  if (const auto* m = std::get_if<proto::ClientMessage::StartReload>(&s.message.value))
    out << "{" << int(m->weapon_id) << ", " << int(m->keep_hand) << "}";
  if (const auto* m = std::get_if<proto::ClientMessage::DropWeapon>(&s.message.value))
    out << "{" << int(m->hand) << "}";
  if (const auto* m = std::get_if<proto::ClientMessage::PickupWeapon>(&s.message.value))
    out << "{" << m->dropped_weapon_id << ", " << int(m->mode) << "}";
  return out;
}

void send_keys(Game& g, std::initializer_list<Key> keys) {
  for (const Key& k : keys) g.process_keyboard_input(torvu::PhysicalKey::named(k.code), k.pressed, k.text);
}

void type_text(Game& g, KeyCode k, char32_t c, int n) {
  for (int i = 0; i < n; ++i) send_keys(g, {down(k, c), up(k)});
}

void mouse(Game& g, torvu::MouseButton::Kind button, bool pressed) {
  g.process_mouse_button_input(torvu::MouseButton{button, 0}, pressed);
}

std::vector<Sent> received(TickGame& t, bool with_input_frames) {
  if (t.game.network)
    for (int i = 0; i < 20; ++i) t.game.network->tick_resends(0.05f);
  std::vector<Sent> out;
  std::map<u32, int> envelopes;
  for (proto::ClientMessage& m : t.sent()) {
    if (auto* env = std::get_if<proto::ClientMessage::Reliable>(&m.value)) {
      // Copies of one message share a sequence number: the first is listed, the later ones are
      // only counted.
      if (envelopes[env->seq]++ == 0) out.push_back(reliable(*env->message));
      continue;
    }
    if (!with_input_frames && std::holds_alternative<proto::ClientMessage::InputFrames>(m.value)) continue;
    out.push_back(unreliable(std::move(m)));
  }
  // Fewer than eight means copies were lost or read too early by another call.
  for (const auto& [seq, count] : envelopes) EXPECT_EQ(count, 8) << "envelope " << seq;
  return out;
}

}  // namespace varlen::client::tick_test
