/*
 * Renders a player id as text in two forms and lets a reflection visitor walk the id's fields
 * through torvu::visit_fields.
 */
#include "game/player_id.hpp"

#include <fmt/format.h>

#include "game/player_id_reflect.hpp"
#include "torvu-core/reflect/visit_fields.hpp"

namespace varlen::game {

// An id of 7 prints as #7, while kNoPlayer prints as #? so that its stored number is not mistaken
// for a player.
std::string PlayerId::to_string() const { return *this == kNoPlayer ? "#?" : fmt::format("#{}", value); }

// Unlike to_string, this shows the stored number even for kNoPlayer.
std::string PlayerId::debug() const { return fmt::format("PlayerId({})", value); }

}  // namespace varlen::game

torvu::VisitResult torvu::VisitTraits<varlen::game::PlayerId>::visit(std::string_view name,
                                                                     varlen::game::PlayerId& value,
                                                                     Visitor& visitor) {
  return torvu::visit_fields(name, value, visitor);
}
