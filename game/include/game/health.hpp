#pragma once

// Health and damage amounts: finite and never negative from the moment they are made.
#include <compare>
#include <string>

#include "game/scalars.hpp"

namespace varlen::game {

class Hp {
 public:
  constexpr Hp() = default;
  // Stops the program with "Hp::new: must be finite and non-negative, got {}" otherwise
  // (negative zero counts as zero).
  explicit Hp(f32 amount);

  constexpr f32 get() const { return amount_; }
  friend constexpr auto operator<=>(const Hp&, const Hp&) = default;
  // "Hp(100.0)"
  std::string debug() const;

 private:
  f32 amount_ = 0.0f;
};

class Damage {
 public:
  constexpr Damage() = default;
  // Stops the program with "Damage::new: must be finite and non-negative, got {}" otherwise.
  explicit Damage(f32 amount);

  constexpr f32 get() const { return amount_; }
  friend constexpr auto operator<=>(const Damage&, const Damage&) = default;
  std::string debug() const;

 private:
  f32 amount_ = 0.0f;
};

}  // namespace varlen::game
