// The animation types over widget handles, made once for the whole library and its users (the
// headers declare them extern): the animations, their pose and the state machine's parts, and
// the reflection tables of the ones reflected by their own types.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-ui/absm/state_machine.hpp"

namespace torvu {

template class Animation<Handle<UiNode>>;
template class AnimationContainer<Handle<UiNode>>;
template class AnimationPose<Handle<UiNode>>;
template class machine::Machine<Handle<UiNode>>;
template class machine::MachineLayer<Handle<UiNode>>;
template class machine::State<Handle<UiNode>>;
template class machine::Transition<Handle<UiNode>>;
template class machine::PoseNode<Handle<UiNode>>;
template class machine::LogicNode<Handle<UiNode>>;

TORVU_REFLECT_TABLE_HOME(TrackBinding<Handle<UiNode>>)
TORVU_REFLECT_TABLE_HOME(RootMotionSettings<Handle<UiNode>>)
TORVU_REFLECT_TABLE_HOME(UiAnimation)
TORVU_REFLECT_TABLE_HOME(UiAnimationContainer)
TORVU_REFLECT_TABLE_HOME(machine::LayerMask<Handle<UiNode>>)
TORVU_REFLECT_TABLE_HOME(UiMachineLayer)
TORVU_REFLECT_TABLE_HOME(UiMachine)

}  // namespace torvu
