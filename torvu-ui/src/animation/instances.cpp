// The animation types over widget handles, made once for the whole library and its users (the
// headers declare them extern): the animations, their pose and the state machine's parts, and
// the reflection tables of the ones reflected by their own types.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-ui/absm/state_machine.hpp"

namespace torvu {

TORVU_MAKE_ANIMATIONS(Handle<UiNode>)
TORVU_MAKE_MACHINES(Handle<UiNode>)

}  // namespace torvu
