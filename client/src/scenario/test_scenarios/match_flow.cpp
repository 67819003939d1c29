/*
 * Supplies an empty list of match-flow scenarios, so looping over it does nothing.
 */
#include "builders.hpp"

namespace varlen::client {

std::span<const NamedBuilder> match_flow_scenarios() { return {}; }

}  // namespace varlen::client
