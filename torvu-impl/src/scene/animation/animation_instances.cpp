// The animation types over scene nodes, made once for the whole library and its users (the
// headers declare them extern), and the reflection tables of the ones reflected by their own
// types: the players, the state machine nodes and every unit that reflects them otherwise built
// them and their whole field graphs again. Outside the unity batches, like the node tables.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"

namespace torvu {

TORVU_MAKE_ANIMATIONS(Handle<Node>)
TORVU_MAKE_MACHINES(Handle<Node>)

}  // namespace torvu
