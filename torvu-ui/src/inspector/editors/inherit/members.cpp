// The inheritable value types of the default editor set, as two lists, and their registration.
// The members are a table of type identity pairs: no code of T, no class per member.
#include <array>

#include "torvu-ui/inspector/editors/inherit/members.hpp"

namespace torvu {

namespace inherit_members_cpp {

template <class... Ts>
constexpr std::array<InheritableTypes, sizeof...(Ts)> types_of(TypeList<Ts...>) {
  return {inheritable_types_of<Ts>()...};
}

constexpr auto kMembers = types_of(inherit_members::All{});
static_assert(kMembers.size() == 133);

}  // namespace inherit_members_cpp

void register_inheritable_editors(PropertyEditorDefinitionContainer& container) {
  insert_inheritable_definitions(container, inherit_members_cpp::kMembers);
}

}  // namespace torvu
