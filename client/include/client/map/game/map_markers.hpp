#pragma once

// The map's markers on the client: the callout areas, bomb-site and spawn outlines and the sky labels.
#include <expected>
#include <optional>
#include <string>

#include "client/map/game/map_stage.hpp"
#include "client/state/run/scenario_link.hpp"

namespace varlen::client::nameplate {
class Font;
}

namespace varlen::client {

struct AreaDisplay;

// The font of the floating labels once read, or why it could not be.
using LabelFont = std::optional<std::expected<nameplate::Font, std::string>>;
// Whether the font was read and can draw labels.
bool label_font_read(const LabelFont& font);

// The callout areas of the map, from the loader's list.
MapStage build_areas(MapScene& map, AreaDisplay& shown, const game::LoadedMapHandles& result);
// Bomb-site outlines and centres, spawn outlines and the sky labels, drawn with the label font
// (read on first use; a font that cannot be read leaves the map without labels). The caller
// gives the labels their first texts.
MapStage load_map_markers(MapScene& map, LabelFont& font, ScenarioLink test_player, torvu::Scene& scene,
                          const game::LoadedMapHandles& result);

}  // namespace varlen::client
