#pragma once

// The client's user interface in the engine's container: the first live one, which the
// graphics-context hook adds and every other part of the client draws into.
#include "client/ui/ui_host.hpp"

namespace varlen::client::ui_container {

// Both stop the program with "The container must have at least one user interface." when the
// container holds none (or its first is not a client interface).
const UserInterfaceHost& first(const torvu::UiContainer& container);
UserInterfaceHost& first_mut(torvu::UiContainer& container);

}  // namespace varlen::client::ui_container
