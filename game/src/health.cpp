/*
 * Wraps health and damage amounts so that a constructed value is known to be finite and not below
 * zero; anything else panics at construction.
 */
#include "game/health.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {

// `amount >= 0` lets negative zero through and refuses NaN.
Hp::Hp(f32 amount) : amount_(amount) {
  // Infinity passes the sign comparison, so the finiteness test is needed to refuse it.
  if (!std::isfinite(amount) || !(amount >= 0.0f))
    torvu::panic(fmt::format("Hp::new: must be finite and non-negative, got {}", text::display(amount)));
}

std::string Hp::debug() const { return "Hp(" + text::debug(amount_) + ")"; }

Damage::Damage(f32 amount) : amount_(amount) {
  if (!std::isfinite(amount) || !(amount >= 0.0f))
    torvu::panic(fmt::format("Damage::new: must be finite and non-negative, got {}", text::display(amount)));
}

std::string Damage::debug() const { return "Damage(" + text::debug(amount_) + ")"; }

}  // namespace varlen::game
