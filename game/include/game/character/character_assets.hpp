#pragma once

// The one character model every third-person body is instanced from, with its clips built in,
// and the soft-shadow shader drawn under characters; loaded once and shared.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {
class Model;
class Shader;
class ResourceManager;
}  // namespace torvu

namespace varlen::game {

inline constexpr std::string_view kCharacterModelPath = "data/characters/soldier.glb";
// The same figure in a few triangles, for a crowd's distant characters; a data set may lack it.
inline constexpr std::string_view kCharacterFarBodyPath = "data/characters/soldier_far.glb";
// Fewer still, for those a few pixels tall.
inline constexpr std::string_view kCharacterTinyBodyPath = "data/characters/soldier_tiny.glb";

// The definition text of the "SoftShadow" shader.
std::string_view soft_shadow_shader_text();

// The materials a crowd's far bodies share, one a colour, so that far bodies of one colour batch
// into one draw. Far bodies take few colours (their tint is coarse); past 64 the set starts again
// (each body keeps the material it holds).
class FarBodyMaterials {
 public:
  torvu::UntypedResource of(torvu::Color colour);

 private:
  std::vector<std::pair<torvu::Color, torvu::UntypedResource>> materials_;
};

struct CharacterAssets {
  torvu::Resource<torvu::Model> model;
  torvu::Resource<torvu::Shader> soft_shadow_shader;
  // Bones of the hit-bone table the model lacks, found once at load (each also logged once).
  std::vector<std::string> missing_hit_bones;
  // The far body's model, when the data set has one that loads, and the material it casts a
  // near body's shadow with (the standard shader's shadow passes alone: not drawn in the view).
  std::optional<torvu::Resource<torvu::Model>> far_body;
  // The tiny body's, with the far body only (else the far body is drawn at every distance).
  std::optional<torvu::Resource<torvu::Model>> tiny_body;
  torvu::UntypedResource far_shadow_material;
  FarBodyMaterials far_materials;

  // Blocks until the model has loaded. A missing or broken model, or a shader that does not
  // parse, is an error with its message: the caller stops at start-up, never mid-match.
  static std::expected<CharacterAssets, std::string> load(torvu::ResourceManager& resources,
                                                          std::string_view path = kCharacterModelPath);
  // Loads the far body and the tiny one when their files are there; one that does not load is
  // warned of and left out (the full body, or the far one, is drawn at every distance then).
  void load_far_body(torvu::ResourceManager& resources, std::string_view path = kCharacterFarBodyPath,
                     std::string_view tiny_path = kCharacterTinyBodyPath);
};

}  // namespace varlen::game
