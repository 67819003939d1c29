/*
 * Writes property edits and inspector errors as debug text, and compares errors. A PropertyChanged
 * holds a FieldAction, which can hold a further PropertyChanged or a CollectionAction whose
 * changed item holds another FieldAction, so the debug methods call each other down to the
 * innermost edit.
 */
#include "torvu-ui/inspector/property_changed.hpp"

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/inspector/inspector_error.hpp"

namespace torvu {

std::string ObjectValue::debug() const { return "ObjectValue { value: " + value.debug() + " }"; }

// The two boxed cases are reached with `->` and lead to nested edits; the other two end the chain
// with a value.
std::string FieldAction::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, DeepBox<CollectionAction>>) {
          return "CollectionAction(" + c->debug() + ")";
        } else if constexpr (std::is_same_v<C, DeepBox<PropertyChanged>>) {
          return "InspectableAction(" + c->debug() + ")";
        } else if constexpr (std::is_same_v<C, ObjectValue>) {
          return "ObjectAction(" + c.debug() + ")";
        } else {
          return "InheritableAction(" + c.debug() + ")";
        }
      },
      cases_);
}

std::string PropertyChanged::debug() const {
  return "PropertyChanged { name: " + debug_text::quoted(name) + ", action: " + action.debug() + " }";
}

// Removing index 2 prints as `Remove(2)`, which FieldAction wraps as
// `CollectionAction(Remove(2))`.
std::string CollectionAction::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Add>) {
          return "Add(" + c.value.debug() + ")";
        } else if constexpr (std::is_same_v<C, Remove>) {
          return fmt::format("Remove({})", c.index);
        } else {
          return fmt::format("ItemChanged {{ index: {}, action: {} }}", c.index, c.action.debug());
        }
      },
      value);
}

bool operator==(const InspectorError& a, const InspectorError& b) {
  // Once the case numbers agree, a case found in `a` is also in `b`, which is why the dereferences
  // of `b` below need no null check.
  if (a.value.index() != b.value.index()) return false;
  if (const CastError* x = a.as<CastError>()) {
    const CastError& y = *b.as<CastError>();
    return x->property_name == y.property_name && x->expected_type_id == y.expected_type_id &&
           x->actual_type_id == y.actual_type_id;
  }
  if (a.as<InspectorError::OutOfSync>()) return true;
  if (const auto* x = a.as<InspectorError::Custom>()) return *x == *b.as<InspectorError::Custom>();
  return *a.as<InspectorError::Group>() == *b.as<InspectorError::Group>();
}

std::string InspectorError::debug() const {
  if (const CastError* e = as<CastError>()) return "CastError(" + e->debug() + ")";
  if (as<OutOfSync>()) return "OutOfSync";
  if (const Custom* e = as<Custom>()) return "Custom(" + debug_text::quoted(e->text) + ")";
  // Group is the only case left, so its pointer is used unchecked. Members print through this same
  // method: two OutOfSync errors give `Group([OutOfSync, OutOfSync])`, and an empty group gives
  // `Group([])`.
  std::string out = "Group([";
  const std::vector<InspectorError>& errors = as<Group>()->errors;
  for (usize i = 0; i < errors.size(); ++i) {
    if (i > 0) out += ", ";
    out += errors[i].debug();
  }
  return out + "])";
}

}  // namespace torvu
