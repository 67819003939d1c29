// The animation types over scene nodes, made once for the whole library and its users (the
// headers declare them extern), and the reflection tables of the ones reflected by their own
// types: the players, the state machine nodes and every unit that reflects them otherwise built
// them and their whole field graphs again. Outside the unity batches, like the node tables.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"

namespace torvu {

template class Animation<Handle<Node>>;
template class AnimationContainer<Handle<Node>>;
template class AnimationPose<Handle<Node>>;
template class machine::Machine<Handle<Node>>;
template class machine::MachineLayer<Handle<Node>>;
template class machine::State<Handle<Node>>;
template class machine::Transition<Handle<Node>>;
template class machine::PoseNode<Handle<Node>>;
template class machine::LogicNode<Handle<Node>>;

TORVU_REFLECT_TABLE_HOME(TrackBinding<Handle<Node>>)
TORVU_REFLECT_TABLE_HOME(RootMotionSettings<Handle<Node>>)
TORVU_REFLECT_TABLE_HOME(NodeAnimation)
TORVU_REFLECT_TABLE_HOME(NodeAnimationContainer)
TORVU_REFLECT_TABLE_HOME(machine::LayerMask<Handle<Node>>)
TORVU_REFLECT_TABLE_HOME(machine::MachineLayer<Handle<Node>>)
TORVU_REFLECT_TABLE_HOME(NodeMachine)

}  // namespace torvu
