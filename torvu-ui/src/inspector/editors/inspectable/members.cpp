// The 113 nested-object definitions and their registration. A member compiles nothing of its type
// but its identity, so one unit holds them all.
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inspectable_member_types.hpp"

namespace torvu {

#define TORVU_INSPECTABLE_INSTANTIATE(T) template class InspectablePropertyEditorDefinition<T>;
TORVU_INSPECTABLE_GENERIC_WIDGETS(TORVU_INSPECTABLE_INSTANTIATE)
TORVU_INSPECTABLE_WIDGETS(TORVU_INSPECTABLE_INSTANTIATE)
TORVU_INSPECTABLE_RECORDS(TORVU_INSPECTABLE_INSTANTIATE)
#undef TORVU_INSPECTABLE_INSTANTIATE

void register_inspectable_editors(PropertyEditorDefinitionContainer& container) {
  insert_inspectable_group(container, inspectable_members::All{});
}

}  // namespace torvu
