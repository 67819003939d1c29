#pragma once

// The number the server gives a player for as long as the player stays connected. The
// persistent identity of a player is the client id text, not this number.
#include <compare>
#include <functional>
#include <string>

#include "game/scalars.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/visitor.hpp"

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

  // A region under `name` holding the number as the u32 field "0".
  torvu::VisitResult visit(std::string_view name, torvu::Visitor& visitor);

  TORVU_REFLECT(PlayerId, "game::player_id::PlayerId", "game",
                torvu::reflect_doc(" A player number that the server assigns for as long as the player stays "
                                   "connected, counting from 1; the persistent identity is the client id text."),
                TORVU_FIELD_NAMED("0", value))
};

// No player: the number the server itself speaks under.
inline constexpr PlayerId kNoPlayer{0xFFFF'FFFFu};

}  // namespace varlen::game

template <>
struct std::hash<varlen::game::PlayerId> {
  std::size_t operator()(varlen::game::PlayerId id) const noexcept { return std::hash<varlen::game::u32>{}(id.value); }
};
