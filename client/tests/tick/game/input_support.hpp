#pragma once

// Key and button events into a playing client, and what its server received: every datagram
// decoded, reliable envelopes opened once all their resends went out, each reliable message
// checked to have come as its eight envelopes.
#include <map>
#include <vector>

#include "client/tick/game/game_input.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {

using torvu::KeyCode;

struct Sent {
  bool reliable = false;
  proto::ClientMessage message;
  friend bool operator==(const Sent&, const Sent&) = default;
};

inline Sent reliable(proto::ClientMessage m) { return {true, std::move(m)}; }
inline Sent unreliable(proto::ClientMessage m) { return {false, std::move(m)}; }

inline std::ostream& operator<<(std::ostream& out, const Sent& s) {
  out << (s.reliable ? "reliable " : "") << s.message.name();
  if (const auto* m = std::get_if<proto::ClientMessage::StartReload>(&s.message.value))
    out << "{" << int(m->weapon_id) << ", " << int(m->keep_hand) << "}";
  if (const auto* m = std::get_if<proto::ClientMessage::DropWeapon>(&s.message.value))
    out << "{" << int(m->hand) << "}";
  if (const auto* m = std::get_if<proto::ClientMessage::PickupWeapon>(&s.message.value))
    out << "{" << m->dropped_weapon_id << ", " << int(m->mode) << "}";
  return out;
}

struct Key {
  KeyCode code;
  bool pressed = true;
  std::optional<char32_t> text;
};
inline Key down(KeyCode k, std::optional<char32_t> text = {}) { return {k, true, text}; }
inline Key up(KeyCode k) { return {k, false, {}}; }

// A fresh working directory for the test's lifetime, for what saves settings.json.
class InTempDir {
 public:
  InTempDir() : previous_(std::filesystem::current_path()) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("varlen-input-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~InTempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_, path_;
};

inline void send_keys(Game& g, std::initializer_list<Key> keys) {
  for (const Key& k : keys) g.process_keyboard_input(torvu::PhysicalKey::named(k.code), k.pressed, k.text);
}
// Presses and releases a key that types `c`, `n` times.
inline void type_text(Game& g, KeyCode k, char32_t c, int n) {
  for (int i = 0; i < n; ++i) send_keys(g, {down(k, c), up(k)});
}
inline void mouse(Game& g, torvu::MouseButton::Kind button, bool pressed) {
  g.process_mouse_button_input(torvu::MouseButton{button, 0}, pressed);
}

// What the server received since the last call, input batches left out. The resends run out
// first (a second of update time), so every reliable message must have come eight times.
inline std::vector<Sent> received(TickGame& t, bool with_input_frames = false) {
  if (t.game.network)
    for (int i = 0; i < 20; ++i) t.game.network->tick_resends(0.05f);
  std::vector<Sent> out;
  std::map<u32, int> envelopes;
  for (proto::ClientMessage& m : t.sent()) {
    if (auto* env = std::get_if<proto::ClientMessage::Reliable>(&m.value)) {
      if (envelopes[env->seq]++ == 0) out.push_back(reliable(*env->message));
      continue;
    }
    if (!with_input_frames && std::holds_alternative<proto::ClientMessage::InputFrames>(m.value)) continue;
    out.push_back(unreliable(std::move(m)));
  }
  for (const auto& [seq, count] : envelopes) EXPECT_EQ(count, 8) << "envelope " << seq;
  return out;
}

}  // namespace varlen::client::tick_test
