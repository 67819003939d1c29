#pragma once

// The glTF document as the importer reads it: plain records for every array of a glTF 2.0 file,
// filled and checked by `read_gltf`. Every index held here has been checked against the array
// it refers to, every buffer view lies inside its buffer's declared length, every accessor
// inside its view, and the node hierarchy is a forest no deeper than `kMaxNodeDepth`. What
// depends on the binary data (accessor contents, sparse indices, key times) is checked when
// it is read (accessor.hpp).
//
// Absent optional members have their glTF defaults; unknown members are ignored. Enumerated
// texts that only later glTF versions might add (accessor type, camera type, alpha mode, light
// type) are kept as `Unknown`; unknown animation paths and interpolations are refused.
#include <algorithm>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/types.hpp"
#include "torvu-impl/import/gltf/error.hpp"

namespace torvu::gltf {

// ---- Limits ------------------------------------------------------------------------------------

// Nesting of JSON arrays and objects; glTF itself needs about eight levels.
inline constexpr usize kMaxJsonDepth = 64;
// Levels of the node hierarchy below a root node.
inline constexpr usize kMaxNodeDepth = 1024;

// ---- Extensions --------------------------------------------------------------------------------

inline constexpr std::string_view kLightsPunctual = "KHR_lights_punctual";
inline constexpr std::string_view kMaterialsEmissiveStrength = "KHR_materials_emissive_strength";
inline constexpr std::string_view kTextureWebp = "EXT_texture_webp";

// The extensions a document may list under "extensionsRequired".
bool is_supported_extension(std::string_view name);

// ---- Buffers, views, accessors -----------------------------------------------------------------

struct Buffer {
  std::optional<std::string> name;
  std::optional<std::string> uri;  // as written: not decoded
  usize byte_length = 0;           // at least 1
};

inline constexpr u32 kTargetArrayBuffer = 34962;
inline constexpr u32 kTargetElementArrayBuffer = 34963;

struct BufferView {
  std::optional<std::string> name;
  usize buffer = 0;
  usize byte_offset = 0;
  usize byte_length = 0;             // at least 1; offset + length within the buffer's length
  std::optional<usize> byte_stride;  // 4..252, a multiple of 4
  std::optional<u32> target;
};

enum class ComponentType : u16 {
  Byte = 5120,
  UnsignedByte = 5121,
  Short = 5122,
  UnsignedShort = 5123,
  UnsignedInt = 5125,
  Float = 5126,
};

enum class AccessorType : u8 { Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4, Unknown };

usize component_size(ComponentType type);
// 0 for `Unknown`.
usize component_count(AccessorType type);
// Bytes of one element, columns of matrices padded to 4 bytes as glTF lays them out.
usize element_size(ComponentType component, AccessorType type);
// Bytes the last element of an accessor needs: without the padding after its last column.
usize element_extent(ComponentType component, AccessorType type);
std::string_view component_type_name(ComponentType type);
std::string_view accessor_type_name(AccessorType type);

struct SparseIndices {
  usize buffer_view = 0;
  usize byte_offset = 0;
  ComponentType component_type = ComponentType::UnsignedInt;  // unsigned byte, short or int
};

struct SparseValues {
  usize buffer_view = 0;
  usize byte_offset = 0;
};

// `count` elements of the accessor replaced by the values at the given indices.
struct Sparse {
  usize count = 0;  // at least 1, at most the accessor's count
  SparseIndices indices;
  SparseValues values;
};

struct Accessor {
  std::optional<std::string> name;
  // Without a view every element is zero (before sparse substitution).
  std::optional<usize> buffer_view;
  usize byte_offset = 0;
  ComponentType component_type = ComponentType::Float;
  bool normalized = false;
  usize count = 0;  // at least 1
  AccessorType type = AccessorType::Scalar;
  std::optional<std::vector<f64>> min;
  std::optional<std::vector<f64>> max;
  std::optional<Sparse> sparse;
};

// ---- Images, samplers, textures, materials -----------------------------------------------------

// Exactly one of `uri` and `buffer_view`; a view comes with its media type.
struct Image {
  std::optional<std::string> name;
  std::optional<std::string> uri;  // as written: not decoded
  std::optional<usize> buffer_view;
  std::optional<std::string> mime_type;
};

enum class MagFilter : u16 { Nearest = 9728, Linear = 9729 };
enum class MinFilter : u16 {
  Nearest = 9728,
  Linear = 9729,
  NearestMipmapNearest = 9984,
  LinearMipmapNearest = 9985,
  NearestMipmapLinear = 9986,
  LinearMipmapLinear = 9987,
};
enum class WrapMode : u16 { ClampToEdge = 33071, MirroredRepeat = 33648, Repeat = 10497 };

struct Sampler {
  std::optional<std::string> name;
  std::optional<MagFilter> mag_filter;
  std::optional<MinFilter> min_filter;
  WrapMode wrap_s = WrapMode::Repeat;
  WrapMode wrap_t = WrapMode::Repeat;
};

struct Texture {
  std::optional<std::string> name;
  std::optional<usize> sampler;
  std::optional<usize> source;
  std::optional<usize> webp_source;  // the EXT_texture_webp image

  // The image to show: the WebP image when the texture has one, else its source.
  std::optional<usize> image() const { return webp_source ? webp_source : source; }
};

struct TextureInfo {
  usize index = 0;
  usize tex_coord = 0;
};

struct NormalTextureInfo {
  usize index = 0;
  usize tex_coord = 0;
  f32 scale = 1.0f;
};

struct OcclusionTextureInfo {
  usize index = 0;
  usize tex_coord = 0;
  f32 strength = 1.0f;
};

enum class AlphaMode : u8 { Opaque, Mask, Blend, Unknown };

struct Material {
  std::optional<std::string> name;
  glm::vec4 base_color_factor{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<TextureInfo> base_color_texture;
  f32 metallic_factor = 1.0f;
  f32 roughness_factor = 1.0f;
  std::optional<TextureInfo> metallic_roughness_texture;
  std::optional<NormalTextureInfo> normal_texture;
  std::optional<OcclusionTextureInfo> occlusion_texture;
  std::optional<TextureInfo> emissive_texture;
  glm::vec3 emissive_factor{0.0f, 0.0f, 0.0f};
  f32 emissive_strength = 1.0f;  // KHR_materials_emissive_strength
  AlphaMode alpha_mode = AlphaMode::Opaque;
  f32 alpha_cutoff = 0.5f;
  bool double_sided = false;
};

// ---- Meshes ------------------------------------------------------------------------------------

enum class PrimitiveMode : u8 {
  Points = 0,
  Lines = 1,
  LineLoop = 2,
  LineStrip = 3,
  Triangles = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

// One named stream of a primitive or a morph target ("POSITION", "TEXCOORD_0", ...).
struct Attribute {
  std::string name;
  usize accessor = 0;
};

// Attributes in the order of their names.
struct MorphTarget {
  std::vector<Attribute> attributes;
  std::optional<usize> find(std::string_view name) const;
};

struct Primitive {
  std::vector<Attribute> attributes;  // in the order of their names
  std::optional<usize> indices;
  std::optional<usize> material;
  PrimitiveMode mode = PrimitiveMode::Triangles;
  std::vector<MorphTarget> targets;

  // The accessor of an attribute, or none.
  std::optional<usize> find(std::string_view name) const;
};

struct Mesh {
  std::optional<std::string> name;
  std::vector<Primitive> primitives;  // at least one
  std::vector<f32> weights;           // default morph weights, empty when absent
  std::optional<std::string> extras;  // the "extras" value as compact JSON text
};

// ---- Nodes, scenes, skins, cameras, lights -----------------------------------------------------

struct Node {
  std::optional<std::string> name;
  std::optional<usize> camera;
  std::optional<usize> mesh;
  std::optional<usize> skin;
  std::optional<usize> light;  // KHR_lights_punctual
  std::vector<usize> children;
  std::optional<glm::mat4> matrix;  // column-major; never together with translation/rotation/scale
  glm::vec3 translation{0.0f, 0.0f, 0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity (glm takes w first)
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
  std::vector<f32> weights;
  std::optional<std::string> extras;  // the "extras" value as compact JSON text
};

struct Scene {
  std::optional<std::string> name;
  std::vector<usize> nodes;  // root nodes only
};

struct Skin {
  std::optional<std::string> name;
  std::optional<usize> inverse_bind_matrices;
  std::optional<usize> skeleton;
  std::vector<usize> joints;  // at least one, no node twice
};

enum class CameraType : u8 { Perspective, Orthographic, Unknown };

struct Camera {
  std::optional<std::string> name;
  CameraType type = CameraType::Perspective;
  // Perspective.
  std::optional<f32> aspect_ratio;
  f32 yfov = 0.0f;
  // Orthographic.
  f32 xmag = 0.0f;
  f32 ymag = 0.0f;
  // Both.
  f32 znear = 0.0f;
  std::optional<f32> zfar;
};

enum class LightType : u8 { Directional, Point, Spot, Unknown };

struct Light {
  std::optional<std::string> name;
  LightType type = LightType::Point;
  glm::vec3 color{1.0f, 1.0f, 1.0f};
  f32 intensity = 1.0f;
  std::optional<f32> range;
  f32 inner_cone_angle = 0.0f;
  f32 outer_cone_angle = 0.7853982f;
};

// ---- Animations --------------------------------------------------------------------------------

enum class AnimationPath : u8 { Translation, Rotation, Scale, Weights };
enum class Interpolation : u8 { Linear, Step, CubicSpline };

struct Channel {
  usize sampler = 0;          // into the animation's samplers
  std::optional<usize> node;  // absent only where an extension names the target
  AnimationPath path = AnimationPath::Translation;
  // A target path of an extension ("pointer", ...): valid glTF, and not imported.
  std::string unsupported_path;
};

struct AnimationSampler {
  usize input = 0;  // key times
  usize output = 0;
  Interpolation interpolation = Interpolation::Linear;
};

struct Animation {
  std::optional<std::string> name;
  std::vector<Channel> channels;
  std::vector<AnimationSampler> samplers;
};

// ---- The document ------------------------------------------------------------------------------

struct Asset {
  std::string version;
  std::optional<std::string> min_version;
  std::optional<std::string> generator;
  std::optional<std::string> copyright;
};

struct Document {
  Asset asset;
  std::vector<std::string> extensions_used;
  std::vector<std::string> extensions_required;
  std::vector<Accessor> accessors;
  std::vector<Animation> animations;
  std::vector<Buffer> buffers;
  std::vector<BufferView> buffer_views;
  std::vector<Camera> cameras;
  std::vector<Image> images;
  std::vector<Material> materials;
  std::vector<Mesh> meshes;
  std::vector<Node> nodes;
  std::vector<Sampler> samplers;
  std::optional<usize> scene;
  std::vector<Scene> scenes;
  std::vector<Skin> skins;
  std::vector<Texture> textures;
  std::vector<Light> lights;  // KHR_lights_punctual
};

// The bytes of one loaded buffer: its own, or borrowed from bytes that outlive it (an import's
// GLB binary chunk stays in the file's bytes instead of being copied out of them).
class BufferBytes {
 public:
  BufferBytes() = default;
  BufferBytes(std::vector<u8> bytes) : owned_(std::move(bytes)), view_(owned_) {}
  BufferBytes(std::initializer_list<u8> bytes) : BufferBytes(std::vector<u8>(bytes)) {}
  BufferBytes(const BufferBytes& other) : BufferBytes(other.copy()) {}
  // A vector's move keeps its storage, so the view stays right for owned bytes too.
  BufferBytes(BufferBytes&& other) noexcept
      : owned_(std::move(other.owned_)), view_(std::exchange(other.view_, {})) {}
  BufferBytes& operator=(BufferBytes other) noexcept {
    owned_ = std::move(other.owned_);
    view_ = std::exchange(other.view_, {});
    return *this;
  }
  static BufferBytes borrow(std::span<const u8> bytes) {
    BufferBytes borrowed;
    borrowed.view_ = bytes;
    return borrowed;
  }

  const u8* data() const { return view_.data(); }
  usize size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const u8* begin() const { return view_.data(); }
  const u8* end() const { return view_.data() + view_.size(); }
  u8 operator[](usize i) const { return view_[i]; }
  operator std::span<const u8>() const { return view_; }

  friend bool operator==(const BufferBytes& a, const BufferBytes& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<u8> copy() const { return std::vector<u8>(begin(), end()); }

  std::vector<u8> owned_;
  std::span<const u8> view_;
};

// The loaded data of a document's buffers: one byte array per glTF buffer, in document order.
using BufferData = std::vector<BufferBytes>;

// A read file: the document and, for a GLB container, its binary chunk.
struct GltfFile {
  Document document;
  std::optional<std::vector<u8>> bin;
};

// Reads a GLB container (recognised by its magic) or a JSON glTF document and checks it.
std::expected<GltfFile, DocumentError> read_gltf(std::span<const u8> bytes);

// As read_gltf, with the binary chunk left where it is in `bytes`.
struct GltfFileView {
  Document document;
  std::optional<std::span<const u8>> bin;
};
std::expected<GltfFileView, DocumentError> read_gltf_in_place(std::span<const u8> bytes);
// Reads and checks the JSON text of a glTF document.
std::expected<Document, DocumentError> read_gltf_json(std::string_view text);

}  // namespace torvu::gltf
