#include "client/ui/ui_container.hpp"

#include "client/ui/ui_widgets.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client::ui_container {

namespace {
constexpr std::string_view kNoInterface = "The container must have at least one user interface.";
}

const UserInterfaceHost& first(const torvu::UiContainer& container) {
  for (const torvu::UiBox& host : container) {
    if (const auto* ui = dynamic_cast<const UserInterfaceHost*>(host.get())) return *ui;
    break;
  }
  torvu::panic(kNoInterface);
}

UserInterfaceHost& first_mut(torvu::UiContainer& container) {
  return const_cast<UserInterfaceHost&>(first(std::as_const(container)));
}

void hide_widgets(torvu::UiContainer& container, std::span<const torvu::Handle<torvu::UiNode>> widgets) {
  varlen::client::hide_widgets(first_mut(container).user_interface(), widgets);
}

}  // namespace varlen::client::ui_container
