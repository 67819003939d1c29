#pragma once

// The lighting tools of a session, kept across maps: the light-probe capture run (--capture-ibl),
// the chrome balls of --debug-ibl and the watcher that reloads changed shaders.
#include <memory>
#include <vector>

#include "client/map/capture_ibl.hpp"
#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct ShaderWatcher;

struct MapLightTools {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/map_light_tools_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
