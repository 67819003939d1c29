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

namespace inspectable_members {

// One member's place in the shared block. A block built by inheritance costs the compiler one
// step per member; a tuple of the 113 cost it one per member and look-up (several seconds).
template <class T>
struct BlockEntry {
  InspectablePropertyEditorDefinition<T> definition;
};
template <class... Ts>
struct Block : BlockEntry<Ts>... {};

// The definitions, made for one registry in one block that their entries share.
template <class... Ts>
void insert_group(PropertyEditorDefinitionContainer& container, TypeList<Ts...>) {
  const auto block = std::make_shared<const Block<Ts...>>();
  (container.insert_shared(std::shared_ptr<const PropertyEditorDefinition>(
       block, &static_cast<const BlockEntry<Ts>&>(*block).definition)),
   ...);
}

}  // namespace inspectable_members

void register_inspectable_editors(PropertyEditorDefinitionContainer& container) {
  inspectable_members::insert_group(container, inspectable_members::All{});
}

}  // namespace torvu
