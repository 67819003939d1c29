#pragma once

// The ranges of the settings' numbers: the settings page steps each within its range, and a
// loaded file's number outside it is held to it, so that a hand-edited value draws and sounds
// as the nearest one the page could have set.
#include <span>
#include <string_view>
#include <vector>

#include "client/config/settings.hpp"

namespace varlen::client {

struct RangedSetting {
  std::string_view key;  // in settings.json
  f32& (*field)(GameSettings&);
  f32 min;
  f32 max;
};

std::span<const RangedSetting> ranged_settings();
// None for a key without a range.
const RangedSetting* ranged_setting(std::string_view key);
// Each number held to its range; the keys of those that were outside it.
std::vector<std::string_view> hold_to_ranges(GameSettings& settings);

}  // namespace varlen::client
