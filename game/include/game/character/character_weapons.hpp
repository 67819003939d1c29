#pragma once

// The third-person weapon model files, loaded and checked once when a drawing character manager
// starts, so that a missing or broken file stops the start rather than a weapon switch mid-match.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Model;
class ResourceManager;
}  // namespace torvu

namespace varlen::game {

// How a weapon model hangs in a hand: its file, uniform scale, rotation about X and position.
struct ThirdPersonWeaponRow {
  std::string_view file;
  f32 scale;
  f32 rotation_x;
  glm::vec3 position;
};

// Knife to Sniper; none for grenades and the bomb.
std::optional<ThirdPersonWeaponRow> third_person_weapon_row(WeaponType type);

class CharacterWeaponModels {
 public:
  CharacterWeaponModels() = default;

  // Every file of the table, blocking until each has loaded; the first missing or broken file is
  // an error with its message.
  static std::expected<CharacterWeaponModels, std::string> load(torvu::ResourceManager& resources);

  // The loaded model of a weapon with a model file; null for others and for an empty set.
  const torvu::Resource<torvu::Model>* model(WeaponType type) const;

 private:
  std::array<std::optional<torvu::Resource<torvu::Model>>, 7> models_;
};

}  // namespace varlen::game
