#pragma once

// A label floating above a bomb site.
#include <string>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}

namespace varlen::client {

struct SkyLabel {
  std::string text;
  torvu::Handle<torvu::Node> node;  // its sprite
};

}  // namespace varlen::client
