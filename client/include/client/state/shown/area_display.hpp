#pragma once

// The call-out areas as shown: the area the local player stands in, for the round line, and the
// wireframe overlay of every area a key turns on. The frame pass derives both from the map's areas
// each frame and the key toggles the overlay; a map load or its removal starts it afresh.
#include <optional>
#include <string>
#include <vector>

#include "client/state/field_list.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct AreaDisplay {
  using Node = torvu::Handle<torvu::Node>;
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/area_display_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
