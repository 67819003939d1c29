// The inheritable value types of the default editor set, as two lists, and their registration.
// A member names only type identities, so the 133 cost a vtable each and no code of T.
#include "torvu-ui/inspector/editors/inherit/members.hpp"

#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu {

namespace inherit_members_cpp {

template <class... Ts>
void insert_all(PropertyEditorDefinitionContainer& container, TypeList<Ts...>) {
  (container.insert(InheritablePropertyEditorDefinition<Ts>{}), ...);
}

}  // namespace inherit_members_cpp

void register_inheritable_editors(PropertyEditorDefinitionContainer& container) {
  inherit_members_cpp::insert_all(container, inherit_members::NumericShapes{});
  inherit_members_cpp::insert_all(container, inherit_members::UiValues{});
}

}  // namespace torvu
