#pragma once

// The lighting tools of a session, kept across maps: the light-probe capture run (--capture-ibl),
// the chrome balls of --debug-ibl and the watcher that reloads changed shaders.
#include <memory>
#include <vector>

#include "client/map/capture_ibl.hpp"
#include "client/state/optional_box.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct ShaderWatcher;

struct MapLightTools {
  OptionalBox<CaptureIblState> capture_ibl_state;
  std::vector<torvu::Handle<torvu::Node>> debug_ibl_balls;
  std::shared_ptr<ShaderWatcher> shader_watcher;
};

}  // namespace varlen::client
