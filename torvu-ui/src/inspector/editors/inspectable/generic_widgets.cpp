// The nested-object definitions of the editor widgets over a number, and their registration.
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inspectable_members.hpp"

namespace torvu {

#define TORVU_INSPECTABLE_INSTANTIATE(T) template class InspectablePropertyEditorDefinition<T>;
TORVU_INSPECTABLE_GENERIC_WIDGETS(TORVU_INSPECTABLE_INSTANTIATE)
#undef TORVU_INSPECTABLE_INSTANTIATE

void register_inspectable_generic_widgets(PropertyEditorDefinitionContainer& container) {
  insert_inspectable_group(container, inspectable_members::GenericWidgets{});
}

}  // namespace torvu
