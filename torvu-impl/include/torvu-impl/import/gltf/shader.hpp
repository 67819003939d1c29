#pragma once

// The two shaders every imported glTF material is drawn with: a metallic-roughness surface
// shader for the deferred renderer, and the same shader drawn from both sides with its
// vertices swaying in the wind, for grass, bushes and trees. Both are made once, on first use.
#include <string_view>

#include "torvu-material/shader.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu::gltf {

inline constexpr Uuid kGltfShaderUuid = uuid_literal("33ee0142-f345-4c0a-9aca-d1f684a3485b");
inline constexpr Uuid kGltfFoliageShaderUuid = uuid_literal("5c1a5f9a-6a6e-4c1e-9a3a-f00d5e7a9c10");

// "GLTFShader", requested as "GltfShader"; the engine registers it among its built-ins.
const BuiltInResource<Shader>& gltf_shader();
// "GLTFFoliageShader", id "GltfFoliageShader"; used by the importer and game code only.
const BuiltInResource<Shader>& gltf_foliage_shader();

// The definition texts the two are made from.
std::string_view gltf_shader_text();
std::string_view gltf_foliage_shader_text();

}  // namespace torvu::gltf
