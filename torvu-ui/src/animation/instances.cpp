// The animation types over widget handles, made once for the whole library and its users (the
// headers declare them extern): the animations, their pose and the state machine's parts.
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

}  // namespace torvu
