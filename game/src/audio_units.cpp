/*
 * Renders a gain as text, its number formatted by text::debug.
 */
#include "game/audio_units.hpp"

#include "float_text.hpp"

namespace varlen::game {

std::string LinearGain::debug() const { return "LinearGain(" + text::debug(value) + ")"; }

}  // namespace varlen::game
