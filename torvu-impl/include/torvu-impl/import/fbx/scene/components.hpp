#pragma once

// The objects of an FBX document that the importer understands, read into one pool of typed
// components and linked to each other by the document's connections: a geometry to its model, a
// texture to its material, a curve to its curve node and so on. The conversion walks this pool.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-impl/import/fbx/document/document.hpp"

namespace torvu::fbx {

struct FbxComponent;
using ComponentHandle = Handle<FbxComponent>;

// ---- Layer elements of a geometry ----------------------------------------------------------------

enum class FbxMapping : u8 { ByPolygon, ByPolygonVertex, ByVertex, ByEdge, AllSame };
enum class FbxReference : u8 { Direct, IndexToDirect };

// "ByPolygon", "ByPolygonVertex", "ByVertex" or "ByVertice", "ByEdge", "AllSame".
std::expected<FbxMapping, FbxError> mapping_from_string(std::string_view text);

template <class T>
struct FbxLayerElement {
  std::vector<T> elements;
  std::vector<i32> index;  // empty unless `reference` is IndexToDirect
  FbxMapping mapping = FbxMapping::ByPolygonVertex;
  FbxReference reference = FbxReference::Direct;

  // The element of control point (or polygon) `index_of` at polygon corner `polygon_vertex_index`.
  std::expected<T, FbxError> get(i32 index_of, i32 polygon_vertex_index) const {
    const T* found = find(index_of, polygon_vertex_index);
    if (found == nullptr) return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds));
    return *found;
  }

  // As `get`, null for an index outside its list: the mesh conversion asks once a corner, and
  // left to itself the compiler calls it there.
  [[gnu::always_inline]] const T* find(i32 index_of, i32 polygon_vertex_index) const {
    i64 i = 0;
    switch (mapping) {
      case FbxMapping::ByPolygonVertex:
        i = polygon_vertex_index;
        break;
      case FbxMapping::AllSame:
        return elements.empty() ? nullptr : elements.data();
      default:
        i = index_of;
        break;
    }
    if (reference == FbxReference::IndexToDirect) {
      if (i < 0 || static_cast<u64>(i) >= index.size()) return nullptr;
      i = index[static_cast<usize>(i)];
    }
    if (i < 0 || static_cast<u64>(i) >= elements.size()) return nullptr;
    return elements.data() + i;
  }
};

// ---- Components --------------------------------------------------------------------------------

// A skin or blend-shape deformer: the clusters or channels connected to it.
struct FbxDeformer {
  std::vector<ComponentHandle> children;
};

// One bone of a skin: the control points it moves, with their weights.
struct FbxCluster {
  std::vector<std::pair<i32, f32>> weights;
  ComponentHandle model;        // the bone model
  glm::mat4 transform{1.0f};    // the "Transform" matrix, which is the bone's inverse bind pose
};

struct FbxBlendShapeChannel {
  std::string name;             // without "SubDeformer::"
  ComponentHandle geometry;     // the target shape
  f32 deform_percent = 100.0f;  // default weight
};

struct FbxTexture {
  std::string filename;         // "RelativeFilename" with '/' separators
  std::vector<u8> content;      // embedded image, from a linked video
  ComponentHandle child_texture;
};

struct FbxVideo {
  std::vector<u8> content;
};

enum class FbxLightType : u8 { Point, Directional, Spot, Area, Volume };

struct FbxLight {
  FbxLightType light_type = FbxLightType::Point;
  Color color = Color::opaque(255, 255, 255);
  f32 radius = 10.0f;
  f32 hotspot_cone_angle = 1.5707964f;        // radians
  f32 falloff_cone_angle_delta = 0.08726646f;  // radians
};

// A node of the file's hierarchy. The vectors are the file's values: angles in degrees.
struct FbxModel {
  std::string name = "Unnamed";
  std::vector<ComponentHandle> geoms;
  std::vector<ComponentHandle> materials;
  std::vector<ComponentHandle> animation_curve_nodes;
  std::vector<ComponentHandle> children;
  glm::mat4 inv_bind_transform{1.0f};
  ComponentHandle light;
  glm::vec3 pre_rotation{0.0f};
  glm::vec3 post_rotation{0.0f};
  glm::vec3 rotation_offset{0.0f};
  glm::vec3 rotation_pivot{0.0f};
  glm::vec3 scaling_offset{0.0f};
  glm::vec3 scaling_pivot{0.0f};
  glm::vec3 rotation{0.0f};
  glm::vec3 scale{1.0f};
  glm::vec3 translation{0.0f};
  glm::vec3 geometric_translation{0.0f};
  glm::vec3 geometric_rotation{0.0f};
  glm::vec3 geometric_scale{1.0f};
};

struct FbxMaterial {
  // (the property the texture is connected under, the texture), in connection order.
  std::vector<std::pair<std::string, ComponentHandle>> textures;
  Color diffuse_color = Color::opaque(255, 255, 255);
};

struct FbxTimeValuePair {
  f32 time = 0.0f;  // seconds
  f32 value = 0.0f;
};

struct FbxAnimationCurve {
  std::vector<FbxTimeValuePair> keys;
};

enum class FbxAnimationCurveNodeType : u8 { Unknown, Translation, Rotation, Scale };

struct FbxAnimationCurveNode {
  FbxAnimationCurveNodeType actual_type = FbxAnimationCurveNodeType::Unknown;
  // By the connection's property name ("d|X", ...).
  std::unordered_map<std::string, ComponentHandle> curves;
};

struct FbxMeshGeometry {
  std::vector<glm::vec3> vertices;  // control points
  std::vector<i32> indices;         // the last corner of each polygon stored as -(i + 1)
  std::vector<ComponentHandle> deformers;
  std::optional<FbxLayerElement<glm::vec3>> normals;
  std::optional<FbxLayerElement<glm::vec2>> uvs;
  std::optional<FbxLayerElement<i32>> materials;
  std::optional<FbxLayerElement<glm::vec3>> tangents;
  std::optional<FbxLayerElement<glm::vec3>> binormals;
};

struct FbxShapeGeometry {
  std::vector<glm::vec3> vertices;  // offsets from the mesh, one per listed index
  std::optional<std::vector<glm::vec3>> normals;
  std::optional<std::vector<glm::vec3>> tangents;
  std::optional<std::vector<glm::vec3>> binormals;
  std::unordered_map<i32, i32> indices;  // control point to position in the lists above
};

struct FbxComponent {
  std::variant<FbxDeformer, FbxCluster, FbxBlendShapeChannel, FbxTexture, FbxVideo, FbxLight,
               std::unique_ptr<FbxModel>, FbxMaterial, FbxAnimationCurveNode, FbxAnimationCurve,
               std::unique_ptr<FbxMeshGeometry>, std::unique_ptr<FbxShapeGeometry>>
      value;

  // The component as one kind, or null when it is of another.
  template <class T>
  const T* as() const {
    if constexpr (std::is_same_v<T, FbxModel> || std::is_same_v<T, FbxMeshGeometry> ||
                  std::is_same_v<T, FbxShapeGeometry>) {
      const auto* boxed = std::get_if<std::unique_ptr<T>>(&value);
      return boxed ? boxed->get() : nullptr;
    } else {
      return std::get_if<T>(&value);
    }
  }
  template <class T>
  T* as_mut() {
    return const_cast<T*>(std::as_const(*this).as<T>());
  }
};

// The path of a texture's image: its own file name, or that of the textures below it.
std::string get_root_file_path(const FbxTexture& texture, const Pool<FbxComponent>& components);

class FbxScene {
 public:
  Pool<FbxComponent> components;

  // Reads the document's "Objects" and links them by its "Connections". Files older than 7100
  // are refused; an object the importer understands but cannot read fails the import. A pool's
  // threads help read the parts of a large mesh.
  static std::expected<FbxScene, FbxError> from_document(const FbxDocument& document, TaskPool* pool = nullptr);
  // The same, moving the arrays it can use as they are out of the document instead of copying.
  static std::expected<FbxScene, FbxError> from_document(FbxDocument&& document, TaskPool* pool = nullptr);

  // The component at `handle` as one kind; another kind is `UnexpectedType`.
  template <class T>
  std::expected<const T*, FbxError> get(ComponentHandle handle) const {
    const auto component = components.try_borrow(handle);
    if (!component) return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
    const T* typed = (*component)->template as<T>();
    if (typed == nullptr) return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
    return typed;
  }
};

// The object name without its class: "Cube\0\1Model" (binary) and "Model::Cube" (ASCII) are
// both "Cube".
std::string object_name(std::string_view stored);

}  // namespace torvu::fbx
