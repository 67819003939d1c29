#pragma once

// Texts of the HUD with their shadows: a text widget may have shadow copies registered in
// `Game.hud_text_shadows`, which follow its text and visibility.
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "client/app/game_struct.hpp"

namespace torvu {
class UserInterface;
}

namespace varlen::client {

using HudTextShadows = std::unordered_map<WidgetHandle, std::pair<std::array<WidgetHandle, 17>, f32>>;

void hud_set_text(torvu::UserInterface& ui, const HudTextShadows& shadows, WidgetHandle text,
                  std::string value);
void hud_set_visibility(torvu::UserInterface& ui, const HudTextShadows& shadows, WidgetHandle text,
                        bool visible);

}  // namespace varlen::client
