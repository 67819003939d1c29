#pragma once

// The client's user interface in the engine's container: the first live one, which the
// graphics-context hook adds and every other part of the client draws into.
#include <span>

#include "client/ui/ui_host.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UiNode;
}

namespace varlen::client::ui_container {

// Both stop the program with "The container must have at least one user interface." when the
// container holds none (or its first is not a client interface).
const UserInterfaceHost& first(const torvu::UiContainer& container);
UserInterfaceHost& first_mut(torvu::UiContainer& container);

// Asks the first interface to hide each widget that is not the empty handle.
void hide_widgets(torvu::UiContainer& container, std::span<const torvu::Handle<torvu::UiNode>> widgets);

}  // namespace varlen::client::ui_container
