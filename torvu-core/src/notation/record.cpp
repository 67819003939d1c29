/*
 * Checks that a value can be read as a record of a given type, then answers lookups of its fields
 * by name. `open` tests the kind first, then the name, then that no field name repeats, and builds
 * a reader once all three pass. `missing` makes the error for a field that a lookup did not give.
 */
#include "torvu-core/notation/record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace torvu {

std::expected<NotationRecordReader, NotationError> NotationRecordReader::open(const NotationValue& value,
                                                                              std::string_view type_name) {
  // A record without fields has two short forms: the bare `()` and a name with empty brackets,
  // `Name()`. An empty tuple without a name does not count, nor does a lone `Name`.
  const bool empty_form = (value.is(NotationKind::Unit) && value.name().empty()) ||
                          (value.is(NotationKind::Tuple) && value.empty() && !value.name().empty());
  if (!value.is(NotationKind::Record) && !empty_form) {
    return std::unexpected(notation_wrong_kind(value, fmt::format("the record {}", type_name)));
  }
  // A value without a name fits any type; the name is compared just when there is one.
  if (!value.name().empty() && value.name() != type_name) {
    return std::unexpected(
        NotationError(NotationErrorCode::WrongRecordName,
                      fmt::format("expected the record name `{}`, found `{}`", type_name, value.name()),
                      value.position()));
  }
  if (value.is(NotationKind::Record)) {
    // Sorting by name keeps a hostile record with many fields from taking quadratic time.
    std::vector<usize> order(value.size());
    for (usize i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted, so the value keeps its own field order. Equal names end up side by side:
    // fields a, b, a give the order 0, 2, 1, and the first pair reports index 2, the later one.
    std::stable_sort(order.begin(), order.end(),
                     [&](usize a, usize b) { return value.field_name(a) < value.field_name(b); });
    for (usize i = 1; i < order.size(); ++i) {
      if (value.field_name(order[i]) == value.field_name(order[i - 1])) {
        const usize later = std::max(order[i], order[i - 1]);
        return std::unexpected(NotationError(NotationErrorCode::DuplicateField,
                                             fmt::format("duplicate field `{}`", value.field_name(later)),
                                             value.field_position(later)));
      }
    }
  }
  return NotationRecordReader(value);
}

const NotationValue* NotationRecordReader::find(std::string_view field) const {
  // The short forms hold no fields, so every lookup on them gives null, like an absent field.
  return value_->is(NotationKind::Record) ? value_->find_field(field) : nullptr;
}

NotationError NotationRecordReader::missing(std::string_view field) const {
  return NotationError(NotationErrorCode::MissingField, fmt::format("missing field `{}`", field), value_->position());
}

}  // namespace torvu
