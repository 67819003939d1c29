/*
 * Builds a wrong-kind error from a ready-made message, placed at the position of the value
 * concerned.
 */
#include "torvu-core/notation/reflected.hpp"

namespace torvu::notation_reflect_detail {

NotationError variant_form_error(const NotationValue& value, std::string_view message) {
  return NotationError(NotationErrorCode::WrongKind, std::string(message), value.position());
}

}  // namespace torvu::notation_reflect_detail
