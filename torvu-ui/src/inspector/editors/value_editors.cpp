// What the 110 value definitions share: their debug text, their cast error and their
// registration.
#include <memory>
#include <string>
#include <tuple>

#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu {

std::string marker_definition_debug(std::string_view name, std::string_view scalar, bool alternate) {
  std::string out(name);
  out += alternate ? " {\n    phantom: " : " { phantom: ";
  out += scalar;
  out += alternate ? ",\n}" : " }";
  return out;
}

namespace value_editors {

InspectorError cast_error(const FieldRef& field, TypeId expected) {
  return InspectorError(CastError{std::string(field.name()), expected, field.value.type_id()});
}

}  // namespace value_editors

namespace {

// The 110 objects of one registry are made in one allocation; each entry shares its owner.
template <class... Families>
void register_families(PropertyEditorDefinitionContainer& container, TypeList<Families...>) {
  const auto block = std::make_shared<const std::tuple<ValueEditorDefinition<Families>...>>();
  (container.insert_shared(std::shared_ptr<const PropertyEditorDefinition>(
       block, &std::get<ValueEditorDefinition<Families>>(*block))),
   ...);
}

}  // namespace

void register_value_editors(PropertyEditorDefinitionContainer& container) {
  register_families(container, value_editors::Families{});
}

}  // namespace torvu
