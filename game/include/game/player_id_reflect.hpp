#pragma once

// PlayerId as a reflected type (assembly "game", type "game::player_id::PlayerId", one field
// "0") and its object-tree form: a region under the caller's name holding the u32 field "0".
#include "game/player_id.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace varlen::game {

constexpr auto torvu_reflect_info(torvu::ReflectTag<PlayerId>) {
  using torvu_reflect_self [[maybe_unused]] = PlayerId;
  return torvu::reflect_record<PlayerId>(
      "game::player_id::PlayerId", "game",
      torvu::reflect_doc(
          " A player number that the server assigns for as long as the player stays connected, "
          "counting from 1; the persistent identity is the client id text."),
      TORVU_FIELD_NAMED("0", value));
}

}  // namespace varlen::game

template <>
struct torvu::VisitTraits<varlen::game::PlayerId> {
  static VisitResult visit(std::string_view name, varlen::game::PlayerId& value, Visitor& visitor);
};
