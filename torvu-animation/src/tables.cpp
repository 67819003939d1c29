// The reflection tables of the tracks, their values and the machine's parameters, built here once:
// every unit that boxed, copied or reflected one otherwise built its table and its field graph
// again. A source of its own, outside the unity batches, so that no batch builds the other tables
// it names here.
#include "torvu-animation/animation.hpp"
#include "torvu-animation/container.hpp"
#include "torvu-animation/machine/parameter.hpp"
#include "torvu-animation/track.hpp"
#include "torvu-animation/value.hpp"
#include "torvu-core/reflect/table_home.hpp"

namespace torvu {

TORVU_REFLECT_TABLE_HOME(AnimationSignal)
TORVU_REFLECT_TABLE_HOME(ValueBinding)
TORVU_REFLECT_TABLE_HOME(TrackDataContainer)
TORVU_REFLECT_TABLE_HOME(Track)
TORVU_REFLECT_TABLE_HOME(AnimationTracksData)
TORVU_REFLECT_TABLE_HOME(AnimationTracksDataResource)
TORVU_REFLECT_TABLE_HOME(machine::Parameter)
TORVU_REFLECT_TABLE_HOME(machine::ParameterDefinition)
TORVU_REFLECT_TABLE_HOME(machine::ParameterContainer)

}  // namespace torvu
