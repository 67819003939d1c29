#pragma once

// Widget requests made on the toolkit's side, for code that sees the engine's side only.
#include <span>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UserInterface;
class UiNode;
}  // namespace torvu

namespace varlen::client {

// Asks `ui` to hide each widget that is not the empty handle.
void hide_widgets(torvu::UserInterface& ui, std::span<const torvu::Handle<torvu::UiNode>> widgets);

}  // namespace varlen::client
