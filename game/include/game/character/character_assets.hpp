#pragma once

// The one character model every third-person body is instanced from, with its clips built in,
// and the soft-shadow shader drawn under characters; loaded once and shared.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-resource/resource.hpp"

namespace torvu {
class Model;
class Shader;
class ResourceManager;
}  // namespace torvu

namespace varlen::game {

inline constexpr std::string_view kCharacterModelPath = "data/characters/soldier.glb";

// The definition text of the "SoftShadow" shader.
std::string_view soft_shadow_shader_text();

struct CharacterAssets {
  torvu::Resource<torvu::Model> model;
  torvu::Resource<torvu::Shader> soft_shadow_shader;
  // Bones of the hit-bone table the model lacks, found once at load (each also logged once).
  std::vector<std::string> missing_hit_bones;

  // Blocks until the model has loaded. A missing or broken model, or a shader that does not
  // parse, is an error with its message: the caller stops at start-up, never mid-match.
  static std::expected<CharacterAssets, std::string> load(torvu::ResourceManager& resources,
                                                          std::string_view path = kCharacterModelPath);
};

}  // namespace varlen::game
