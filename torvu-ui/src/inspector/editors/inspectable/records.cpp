// The nested-object definitions of the records that are no widget, and the registration of all
// three groups.
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inspectable_members.hpp"

namespace torvu {

#define TORVU_INSPECTABLE_INSTANTIATE(T) template class InspectablePropertyEditorDefinition<T>;
TORVU_INSPECTABLE_RECORDS(TORVU_INSPECTABLE_INSTANTIATE)
#undef TORVU_INSPECTABLE_INSTANTIATE

void register_inspectable_records(PropertyEditorDefinitionContainer& container) {
  insert_inspectable_group(container, inspectable_members::Records{});
}

void register_inspectable_editors(PropertyEditorDefinitionContainer& container) {
  register_inspectable_generic_widgets(container);
  register_inspectable_widgets(container);
  register_inspectable_records(container);
}

}  // namespace torvu
