#pragma once

// Key and button events into a playing client, and what its server received: every datagram
// decoded, reliable envelopes opened once all their resends went out, each reliable message
// checked to have come as its eight envelopes.
#include <map>
#include <vector>

#include "client/tick/game/held_bindings.hpp"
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

std::ostream& operator<<(std::ostream& out, const Sent& s);

struct Key {
  KeyCode code;
  bool pressed = true;
  std::optional<char32_t> text;
};
inline Key down(KeyCode k, std::optional<char32_t> text = {}) { return {k, true, text}; }
inline Key up(KeyCode k) { return {k, false, {}}; }


void send_keys(Game& g, std::initializer_list<Key> keys);
// Presses and releases a key that types `c`, `n` times.
void type_text(Game& g, KeyCode k, char32_t c, int n);
void mouse(Game& g, torvu::MouseButton::Kind button, bool pressed);

// What the server received since the last call, input batches left out. The resends run out
// first (a second of update time), so every reliable message must have come eight times.
std::vector<Sent> received(TickGame& t, bool with_input_frames = false);

}  // namespace varlen::client::tick_test
