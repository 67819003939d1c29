#pragma once

// A small writer of binary glTF 2.0 files for the generated data: materials (optionally with a
// base colour texture and an emissive texture on the second texture coordinate set), meshes of
// indexed triangle primitives, nodes, skins, animations and KHR_lights_punctual lights. The
// builder only collects plain records; `to_glb` lays out the binary chunk and the JSON.
//
// The bytes depend on nothing but the records: numbers are written as the shortest text that
// reads back to the same 32-bit float, objects keep sorted keys and the binary data is laid out
// in record order, so the same records give the same file on every machine.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::u16;
using torvu::u32;
using torvu::u8;
using torvu::usize;

struct GltfImage {
  std::string name;
  std::vector<u8> png;  // the file's bytes, embedded in the binary chunk
};

struct GltfTexture {
  usize image = 0;
  bool nearest = false;  // nearest filtering (palette atlases) instead of linear with mip maps
  bool clamp = false;    // clamp to the edge instead of repeating
};

struct GltfMaterial {
  std::string name;
  glm::vec4 base_color{1.0f, 1.0f, 1.0f, 1.0f};
  f32 metallic = 0.0f;
  f32 roughness = 1.0f;
  std::optional<usize> base_color_texture{};  // sampled with the first texture coordinates
  std::optional<usize> emissive_texture{};    // by default sampled with the second (the map lightmaps)
  usize emissive_tex_coord = 1;
  glm::vec3 emissive{0.0f, 0.0f, 0.0f};
  bool blend = false;
  bool double_sided = false;
};

struct GltfPrimitive {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> tex0;
  std::vector<glm::vec2> tex1;                  // empty: not written
  std::vector<std::array<u16, 4>> joints;       // empty: not skinned
  std::vector<glm::vec4> weights;               // one per vertex when skinned
  std::vector<u32> indices;                     // three per triangle
  usize material = 0;
};

struct GltfMesh {
  std::string name;
  std::vector<GltfPrimitive> primitives;
};

struct GltfLight {
  std::string name;
  enum class Type : u8 { Directional, Point, Spot } type = Type::Point;
  glm::vec3 color{1.0f, 1.0f, 1.0f};
  f32 intensity = 1.0f;
  std::optional<f32> range{};
  f32 inner_cone = 0.0f;
  f32 outer_cone = 0.7853982f;
};

struct GltfNode {
  std::string name;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  // Members all have initialisers, so designated initialisers may leave any of them out.
  std::optional<usize> mesh{};
  std::optional<usize> skin{};
  std::optional<usize> light{};
  std::vector<usize> children{};
  std::optional<f32> sun_angle{};  // written as {"sun_angle": ...} in the node's extras
};

struct GltfSkin {
  std::string name;
  std::vector<usize> joints;
  std::vector<glm::mat4> inverse_bind_matrices;  // one per joint
  std::optional<usize> skeleton;
};

struct GltfChannel {
  usize node = 0;
  enum class Path : u8 { Translation, Rotation, Scale } path = Path::Rotation;
  std::vector<f32> times;         // seconds, increasing
  std::vector<glm::vec4> values;  // xyz for translation and scale, xyzw for rotation
};

struct GltfAnimation {
  std::string name;
  std::vector<GltfChannel> channels;
};

struct GltfDocument {
  std::string generator = "varlen_datagen";
  std::string scene_name = "Scene";
  std::vector<GltfImage> images;
  std::vector<GltfTexture> textures;
  std::vector<GltfMaterial> materials;
  std::vector<GltfMesh> meshes;
  std::vector<GltfLight> lights;
  std::vector<GltfNode> nodes;
  std::vector<GltfSkin> skins;
  std::vector<GltfAnimation> animations;
  std::vector<usize> roots;  // the scene's root nodes
};

// The GLB file, or why it cannot be written (an index out of range, mismatched stream lengths,
// a file beyond the container's 32-bit sizes).
std::expected<std::vector<u8>, std::string> to_glb(const GltfDocument& document);

}  // namespace varlen::tools
