#include "game/player_id.hpp"

#include <fmt/format.h>

#include "torvu-core/reflect/visit_fields.hpp"

namespace varlen::game {

std::string PlayerId::to_string() const { return *this == kNoPlayer ? "#?" : fmt::format("#{}", value); }

std::string PlayerId::debug() const { return fmt::format("PlayerId({})", value); }

torvu::VisitResult PlayerId::visit(std::string_view name, torvu::Visitor& visitor) {
  return torvu::visit_fields(name, *this, visitor);
}

}  // namespace varlen::game
