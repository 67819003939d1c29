// What the 110 value definitions share: their debug text and their registration.
#include <string>

#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"

namespace torvu {

std::string marker_definition_debug(std::string_view name, std::string_view scalar, bool alternate) {
  std::string out(name);
  out += alternate ? " {\n    phantom: " : " { phantom: ";
  out += scalar;
  out += alternate ? ",\n}" : " }";
  return out;
}

void register_value_editors(PropertyEditorDefinitionContainer& container) {
  for_each_type(value_editors::Families{},
                [&]<class Family>() { container.insert(ValueEditorDefinition<Family>{}); });
}

}  // namespace torvu
