#pragma once

// The number the server gives a player for as long as the player stays connected. The
// persistent identity of a player is the client id text, not this number. Its reflection and
// saved form are in player_id_reflect.hpp.
#include <compare>
#include <functional>
#include <string>

#include "game/scalars.hpp"
#include "torvu-core/sip_hash.hpp"

namespace varlen::game {

struct PlayerId {
  u32 value = 0;

  constexpr PlayerId() = default;
  constexpr explicit PlayerId(u32 v) : value(v) {}

  friend constexpr auto operator<=>(const PlayerId&, const PlayerId&) = default;

  // "#7"; the all-bits value shows as "#?".
  std::string to_string() const;
  // "PlayerId(7)"
  std::string debug() const;
};

// No player: the number the server itself speaks under.
inline constexpr PlayerId kNoPlayer{0xFFFF'FFFFu};

}  // namespace varlen::game

// The keyed maps of players (the client's pose logs) feed the number's four bytes.
template <>
struct torvu::SipHashBytes<varlen::game::PlayerId> {
  static void feed(varlen::game::PlayerId id, torvu::SipHasher13& hasher) {
    const torvu::u8 bytes[] = {static_cast<torvu::u8>(id.value), static_cast<torvu::u8>(id.value >> 8),
                               static_cast<torvu::u8>(id.value >> 16),
                               static_cast<torvu::u8>(id.value >> 24)};
    hasher.write(bytes);
  }
};

template <>
struct std::hash<varlen::game::PlayerId> {
  std::size_t operator()(varlen::game::PlayerId id) const noexcept {
    return std::hash<varlen::game::u32>{}(id.value);
  }
};
