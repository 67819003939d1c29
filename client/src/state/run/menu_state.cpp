// The special members of the menu's record, where the menu character is whole.
#include "client/state/run/menu_state.hpp"

#include "game/character/character_instance.hpp"
#include "game/protocol/network_socket.hpp"

namespace varlen::client {

MenuState::MenuState() = default;
MenuState::MenuState(const MenuState&) = default;
MenuState::MenuState(MenuState&&) noexcept = default;
MenuState& MenuState::operator=(const MenuState&) = default;
MenuState& MenuState::operator=(MenuState&&) noexcept = default;
MenuState::~MenuState() = default;

}  // namespace varlen::client
