/*
 * Builds an FbxScene from a parsed FBX document in two passes. The first turns the children of
 * "Objects" into components through read_object and records their ids; the second walks
 * "Connections" and lets link_child_with_parent_component store handles or copy data between the
 * two ends. Objects come first because a connection can be resolved only when both of its ends
 * exist. Small readers report string errors, which are wrapped as FbxError on the way up and end
 * the import, except that a mesh part which fails is logged and left at its default. The take flag
 * runs through the readers and allows index arrays to be moved out of the document.
 */
#include "torvu-impl/import/fbx/scene/components.hpp"

#include <array>
#include <cmath>
#include <compare>
#include <iterator>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/pool_jobs.hpp"

namespace torvu::fbx {

namespace fbx_components_cpp {

using NodeHandle = Handle<FbxNode>;
template <class T>
using TextResult = FbxTextResult<T>;

constexpr f64 kTicksToSeconds = 2.165150866196751e-11;  // 1 / 46186158000
constexpr f32 kDegreesToRadians = 0.017453292f;

// Unwraps an expected value into a new variable or returns its error from the enclosing function,
// which has to return a std::expected with a string error. It expands to several statements and
// declares var and var_result, so it needs braces under an if or a loop, and a name can be used
// once per scope.
#define FBX_TEXT_TRY(var, expr)                                               \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result).error()); \
  auto var = std::move(*var##_result)

// Removes the prefix at the very start only: "Model::Cube" with "Model::" becomes "Cube", and text
// without it comes back unchanged.
std::string without_prefix(std::string text, std::string_view prefix) {
  if (text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix) {
    text.erase(0, prefix.size());
  }
  return text;
}

// (value × 255) clamped and truncated, by comparison: NaN gives 0.
u8 color_byte(f64 value) {
  // For example, 0.5 scales to 127.5 and is cut to 127. The test is written as a negation because
  // a comparison with NaN is false.
  const f64 scaled = value * 255.0;
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<u8>(scaled);
}

TextResult<Color> read_color(const FbxNode& property) {
  u8 rgb[3];
  for (usize k = 0; k < 3; ++k) {
    // The values of a property start at attribute 4, after its key at 0, so the three channels are
    // attributes 4, 5 and 6.
    FBX_TEXT_TRY(attribute, property.get_attrib(4 + k));
    FBX_TEXT_TRY(value, attribute.as_f64());
    rgb[k] = color_byte(value);
  }
  return Color::opaque(rgb[0], rgb[1], rgb[2]);
}

TextResult<f64> number_at(const FbxNode& property, usize index) {
  FBX_TEXT_TRY(attribute, property.get_attrib(index));
  return attribute.as_f64();
}

// The "a" array below the first node named `name`.
TextResult<const FbxNode*> array_of(const FbxNodeContainer& nodes, NodeHandle from, std::string_view name) {
  // Both lookups search in depth, so the array need not be a direct child. A missing name and a
  // missing array node are both errors.
  FBX_TEXT_TRY(named, nodes.find(from, name));
  return nodes.get_by_name(named, kArrayNodeName);
}

// The elements of a typed array `N` at a time, each converted as `as_f32` converts it, in one
// pass; false when the list is not a typed array.
template <glm::length_t N>
bool typed_vectors(const FbxAttributes& values, std::vector<glm::vec<N, f32>>& out) {
  // On false, out is untouched and the callers fall back to reading attribute by attribute.
  const FbxAttributes::Array* array = values.array();
  if (array == nullptr) return false;
  std::visit(
      [&]<class V>(const std::vector<V>& list) {
        // Walks the list a vector at a time: `assign` sizes the output once and makes each vector
        // in place from its elements, never zeroing it first nor checking room for it.
        struct Vectors {
          using iterator_category [[maybe_unused]] = std::random_access_iterator_tag;
          using value_type = glm::vec<N, f32>;
          using difference_type [[maybe_unused]] = std::ptrdiff_t;
          using pointer [[maybe_unused]] = const value_type*;
          using reference [[maybe_unused]] = value_type;
          // Points to the first component of the current vector; moving by one vector advances it
          // by N elements.
          const V* at;
          value_type operator*() const {
            value_type v;
            for (glm::length_t k = 0; k < N; ++k) {
              // Bytes count as booleans here too, so that the fast path and the attribute path
              // give the same numbers.
              if constexpr (std::is_same_v<V, u8>) {
                v[k] = at[k] != 0 ? 1.0f : 0.0f;
              } else {
                v[k] = static_cast<f32>(at[k]);
              }
            }
            return v;
          }
          value_type operator[](difference_type n) const { return *(*this + n); }
          Vectors& operator+=(difference_type n) {
            at += n * N;
            return *this;
          }
          Vectors& operator-=(difference_type n) { return *this += -n; }
          Vectors operator+(difference_type n) const { return Vectors{at + n * N}; }
          Vectors operator-(difference_type n) const { return Vectors{at - n * N}; }
          // Both pointers are a whole number of vectors from the start of the list, so the
          // division leaves no remainder. assign uses this distance to size the output.
          difference_type operator-(const Vectors& other) const { return (at - other.at) / N; }
          Vectors& operator++() { return *this += 1; }
          Vectors operator++(int) {
            Vectors before = *this;
            *this += 1;
            return before;
          }
          Vectors& operator--() { return *this -= 1; }
          Vectors operator--(int) {
            Vectors before = *this;
            *this -= 1;
            return before;
          }
          // Compares the pointers, and being defaulted it also supplies the equality that assign
          // needs to detect the end.
          auto operator<=>(const Vectors&) const = default;
        };
        // Rounds down, so a list of 8 numbers with N = 3 gives 2 vectors and the last two numbers
        // are never read. The end must be a whole number of vectors from the start.
        const usize count = list.size() / N;
        out.assign(Vectors{list.data()}, Vectors{list.data() + count * N});
      },
      *array);
  return true;
}

// Attributes three at a time; a trailing one or two are ignored.
TextResult<std::vector<glm::vec3>> attributes_to_vec3_array(const FbxNode& array) {
  const FbxAttributes& values = array.attributes;
  std::vector<glm::vec3> out;
  // Fast path for typed arrays. The loop below serves lists of separate attributes, where one
  // element that is not a number fails the whole array.
  if (typed_vectors(values, out)) return out;
  out.reserve(values.size() / 3);
  for (usize i = 0; i + 3 <= values.size(); i += 3) {
    glm::vec3 v;
    for (usize k = 0; k < 3; ++k) {
      FBX_TEXT_TRY(value, values[i + k].as_f32());
      v[static_cast<glm::length_t>(k)] = value;
    }
    out.push_back(v);
  }
  return out;
}

// Pairs the numbers up in order and ignores an odd one at the end.
TextResult<std::vector<glm::vec2>> read_uvs(const FbxNode& array) {
  const FbxAttributes& values = array.attributes;
  std::vector<glm::vec2> out;
  if (typed_vectors(values, out)) return out;
  out.reserve(values.size() / 2);
  for (usize i = 0; i + 2 <= values.size(); i += 2) {
    FBX_TEXT_TRY(u, values[i].as_f32());
    FBX_TEXT_TRY(v, values[i + 1].as_f32());
    out.emplace_back(u, v);
  }
  return out;
}

// With `take`, the document is the caller's to give up (see `from_document`): an i32 array is
// moved out of it instead of copied.
TextResult<std::vector<i32>> read_materials(const FbxNode& array, bool take = false) {
  std::vector<i32> out;
  // Dropping const is valid because take is set by the overload that receives a modifiable
  // document. After a move the array in the document is empty, so the same node must not be read
  // again for its content.
  if (take ? const_cast<FbxAttributes&>(array.attributes).take_numbers(out)
           : array.attributes.numbers_as(out))
    return out;
  out.reserve(array.attributes.size());
  for (const FbxAttribute attribute : array.attributes) {
    FBX_TEXT_TRY(value, attribute.as_i32());
    out.push_back(value);
  }
  return out;
}

// No child of that name gives no list; a child without "a" is an error.
TextResult<std::optional<std::vector<glm::vec3>>> read_vec3_plain_array(const FbxNodeContainer& nodes,
                                                                        NodeHandle from,
                                                                        std::string_view name) {
  // The lookup error is dropped on purpose here, since a missing list is a normal result for the
  // callers.
  auto named = nodes.find(from, name);
  if (!named) return std::optional<std::vector<glm::vec3>>();
  FBX_TEXT_TRY(array, nodes.get_by_name(*named, kArrayNodeName));
  FBX_TEXT_TRY(values, attributes_to_vec3_array(*array));
  return std::optional<std::vector<glm::vec3>>(std::move(values));
}

TextResult<std::vector<i32>> read_indices(const FbxNodeContainer& nodes, NodeHandle from,
                                          std::string_view name, bool take = false) {
  // Unlike read_vec3_plain_array, a missing name is an error. The integers are read by the same
  // code as material indices.
  FBX_TEXT_TRY(array, array_of(nodes, from, name));
  return read_materials(*array, take);
}

// ---- Object readers ---------------------------------------------------------------------------

TextResult<FbxModel> read_model(const FbxNodeContainer& nodes, NodeHandle at) {
  const FbxNode& node = nodes.borrow(at);
  FbxModel model;
  // With fewer than two attributes the model keeps its default name.
  if (node.attributes.size() >= 2) model.name = without_prefix(node.attributes[1].as_string(), "Model::");
  // The property block is required; a model without one is an error and ends the import.
  FBX_TEXT_TRY(properties, nodes.find(at, "Properties70"));
  for (const NodeHandle p : nodes.borrow(properties).children) {
    const FbxNode& property = nodes.borrow(p);
    FBX_TEXT_TRY(key_attribute, property.get_attrib(0));
    const std::string key = key_attribute.as_string();
    // The key selects the field to fill. Values are stored as read, rotations included, with no
    // change of unit, and a key that occurs twice keeps its last value.
    glm::vec3* target = nullptr;
    if (key == "Lcl Translation")
      target = &model.translation;
    else if (key == "Lcl Rotation")
      target = &model.rotation;
    else if (key == "Lcl Scaling")
      target = &model.scale;
    else if (key == "PreRotation")
      target = &model.pre_rotation;
    else if (key == "PostRotation")
      target = &model.post_rotation;
    else if (key == "RotationOffset")
      target = &model.rotation_offset;
    else if (key == "RotationPivot")
      target = &model.rotation_pivot;
    else if (key == "ScalingOffset")
      target = &model.scaling_offset;
    else if (key == "ScalingPivot")
      target = &model.scaling_pivot;
    else if (key == "GeometricTranslation")
      target = &model.geometric_translation;
    else if (key == "GeometricRotation")
      target = &model.geometric_rotation;
    else if (key == "GeometricScaling")
      target = &model.geometric_scale;
    // Has to come before the value is read: other properties may hold text or fewer than three
    // numbers, and reading them as a vector would fail the whole model.
    if (target == nullptr) continue;
    FBX_TEXT_TRY(value, property.get_vec3_at(4));
    *target = value;
  }
  return model;
}

// Needs a property block but not a diffuse color; without one the default color stays. A property
// lacking even its key is an error.
std::expected<FbxMaterial, FbxError> read_material(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxMaterial material;
  auto properties = nodes.get_by_name(at, "Properties70");
  if (!properties) return std::unexpected(FbxError::custom(std::move(properties).error()));
  for (const NodeHandle p : (*properties)->children) {
    const FbxNode& property = nodes.borrow(p);
    auto key = property.get_attrib(0);
    if (!key) return std::unexpected(FbxError::custom(std::move(key).error()));
    if (key->as_string() != "DiffuseColor") continue;
    auto color = read_color(property);
    if (!color) return std::unexpected(FbxError::custom(std::move(color).error()));
    material.diffuse_color = *color;
  }
  return material;
}

FbxTexture read_texture(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxTexture texture;
  // A missing or empty entry is no error and leaves the name empty, which makes get_root_file_path
  // go on to the child texture.
  if (auto named = nodes.get_by_name(at, "RelativeFilename"); named && !(*named)->attributes.empty()) {
    texture.filename = (*named)->attributes[0].as_string();
  }
  for (char& c : texture.filename) {
    // Turns "maps\wood.png" into "maps/wood.png", so the path does not depend on Windows
    // separators.
    if (c == '\\') c = '/';
  }
  return texture;
}

TextResult<FbxVideo> read_video(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxVideo video;
  auto content = nodes.get_by_name(at, "Content");
  // No content node gives a video with no bytes. A content node without attributes is an error
  // instead.
  if (!content) return video;
  FBX_TEXT_TRY(attribute, (*content)->get_attrib(0));
  const FbxAttribute::Value& value = attribute.value();
  // The content may be held as raw bytes, taken as they are, or as base64 text. Text that cannot
  // be decoded leaves the video empty with a warning, and the import goes on.
  if (const auto* raw = std::get_if<std::vector<u8>>(&value)) {
    video.content = *raw;
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    if (auto decoded = base64::decode(*text)) {
      video.content = std::move(*decoded);
    } else {
      Log::warn("FBX cannot contain invalid base64-encoded data.");
    }
  }
  return video;
}

TextResult<FbxLight> read_light(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxLight light;
  // The property block is required. Properties are handled in document order and unknown keys are
  // skipped before their value is touched.
  FBX_TEXT_TRY(properties, nodes.get_by_name(at, "Properties70"));
  for (const NodeHandle p : properties->children) {
    const FbxNode& property = nodes.borrow(p);
    FBX_TEXT_TRY(key_attribute, property.get_attrib(0));
    const std::string key = key_attribute.as_string();
    if (key == "Color") {
      FBX_TEXT_TRY(color, read_color(property));
      light.color = color;
    } else if (key == "HotSpot") {
      FBX_TEXT_TRY(angle, number_at(property, 4));
      // Stored in radians: 45 degrees becomes about 0.785.
      light.hotspot_cone_angle = static_cast<f32>(angle) * kDegreesToRadians;
    } else if (key == "LightType") {
      FBX_TEXT_TRY(attribute, property.get_attrib(4));
      FBX_TEXT_TRY(type, attribute.as_i32());
      // The range is checked before the cast so that light_type holds one of the values 0 to 4.
      if (type >= 0 && type <= 4) {
        light.light_type = static_cast<FbxLightType>(type);
      } else {
        Log::warn(fmt::format("FBX: Unknown light type {}, fallback to Point!", type));
        light.light_type = FbxLightType::Point;
      }
    } else if (key == "DecayStart") {
      FBX_TEXT_TRY(radius, number_at(property, 4));
      light.radius = static_cast<f32>(radius);
    } else if (key == "Cone angle") {
      // Against the hot spot read so far.
      FBX_TEXT_TRY(angle, number_at(property, 4));
      // Stored as the difference from the hot spot: with 40 degrees read earlier and 45 here, the
      // delta is 5 degrees, about 0.087 radians.
      light.falloff_cone_angle_delta = static_cast<f32>(angle) * kDegreesToRadians - light.hotspot_cone_angle;
    }
  }
  return light;
}

TextResult<FbxAnimationCurve> read_animation_curve(const FbxNodeContainer& nodes, NodeHandle at) {
  FBX_TEXT_TRY(times, array_of(nodes, at, "KeyTime"));
  FBX_TEXT_TRY(values, array_of(nodes, at, "KeyValueFloat"));
  // Times and values are parallel arrays, and the loop below indexes both with one counter.
  if (times->attributes.size() != values->attributes.size()) {
    return std::unexpected(std::string("FBX: Animation curve contains wrong key data!"));
  }
  FbxAnimationCurve curve;
  curve.keys.reserve(times->attributes.size());
  for (usize i = 0; i < times->attributes.size(); ++i) {
    FBX_TEXT_TRY(time, times->attributes[i].as_i64());
    FBX_TEXT_TRY(value, values->attributes[i].as_f32());
    // Multiplied in f64 and narrowed afterwards, because tick counts are too large for f32 to hold
    // exactly: 92372316000 ticks become 2 seconds. Keys stay in document order and are not sorted
    // here.
    curve.keys.push_back({static_cast<f32>(static_cast<f64>(time) * kTicksToSeconds), value});
  }
  return curve;
}

// The kind is accepted with or without its "AnimCurveNode::" prefix. Any other text is no error
// and leaves actual_type at its default.
TextResult<FbxAnimationCurveNode> read_animation_curve_node(const FbxNode& node) {
  FBX_TEXT_TRY(attribute, node.get_attrib(1));
  const std::string kind = attribute.as_string();
  FbxAnimationCurveNode curve_node;
  if (kind == "T" || kind == "AnimCurveNode::T")
    curve_node.actual_type = FbxAnimationCurveNodeType::Translation;
  else if (kind == "R" || kind == "AnimCurveNode::R")
    curve_node.actual_type = FbxAnimationCurveNodeType::Rotation;
  else if (kind == "S" || kind == "AnimCurveNode::S")
    curve_node.actual_type = FbxAnimationCurveNodeType::Scale;
  return curve_node;
}

TextResult<FbxCluster> read_cluster(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxCluster cluster;
  FBX_TEXT_TRY(transform, array_of(nodes, at, "Transform"));
  // Checked first because the loop below reads exactly 16 numbers.
  if (transform->attributes.size() != 16) {
    return std::unexpected(
        fmt::format("FBX: Wrong transform size! Expect 16, got {}", transform->attributes.size()));
  }
  for (usize k = 0; k < 16; ++k) {
    FBX_TEXT_TRY(value, transform->attributes[k].as_f64());
    // The numbers fill the matrix column by column, as glm indexes the column first: k = 13 lands
    // in column 3, row 1, the y part of the translation.
    cluster.transform[static_cast<glm::length_t>(k / 4)][static_cast<glm::length_t>(k % 4)] =
        static_cast<f32>(value);
  }
  // A cluster without indexes is valid and carries its transform alone. Once indexes exist,
  // weights of the same count are required.
  if (!nodes.find(at, "Indexes")) return cluster;
  FBX_TEXT_TRY(indexes, array_of(nodes, at, "Indexes"));
  FBX_TEXT_TRY(weights, array_of(nodes, at, "Weights"));
  if (indexes->attributes.size() != weights->attributes.size()) {
    return std::unexpected(std::string("invalid cluster, weights count does not match index count"));
  }
  cluster.weights.reserve(indexes->attributes.size());
  for (usize i = 0; i < indexes->attributes.size(); ++i) {
    FBX_TEXT_TRY(index, indexes->attributes[i].as_i32());
    FBX_TEXT_TRY(weight, weights->attributes[i].as_f64());
    // Pairs each index with the weight at the same position, in document order and without merging
    // repeated indices.
    cluster.weights.emplace_back(index, static_cast<f32>(weight));
  }
  return cluster;
}

TextResult<FbxBlendShapeChannel> read_blend_shape_channel(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxBlendShapeChannel channel;
  // The percentage is optional: a missing or unreadable one leaves the default without a warning.
  // The name below is required.
  if (auto percent = nodes.get_by_name(at, "DeformPercent"); percent && !(*percent)->attributes.empty()) {
    if (auto value = (*percent)->attributes[0].as_f32()) channel.deform_percent = *value;
  }
  FBX_TEXT_TRY(attribute, nodes.borrow(at).get_attrib(1));
  channel.name = without_prefix(attribute.as_string(), "SubDeformer::");
  return channel;
}

std::expected<FbxShapeGeometry, FbxError> read_shape_geometry(const FbxNodeContainer& nodes, NodeHandle at) {
  FbxShapeGeometry shape;
  auto vertices = read_vec3_plain_array(nodes, at, "Vertices");
  if (!vertices) return std::unexpected(FbxError::custom(std::move(vertices).error()));
  // Without a list the lookup itself succeeded, so the missing vertices have to be turned into an
  // error here.
  if (!*vertices) return std::unexpected(FbxError::custom("No vertices element!"));
  shape.vertices = std::move(**vertices);
  auto indices = read_indices(nodes, at, "Indexes");
  if (!indices) return std::unexpected(FbxError::custom(std::move(indices).error()));
  shape.indices.reserve(indices->size());
  // Inverts the list, from the stored index to its position in the shape's own arrays: with
  // Indexes 5, 9 the entry 5 maps to 0 and 9 maps to 1. For a repeated index the last position
  // wins.
  for (usize k = 0; k < indices->size(); ++k) shape.indices[(*indices)[k]] = static_cast<i32>(k);
  // These three lists are optional. A missing one stays empty, but one that is present and cannot
  // be read fails the shape.
  const std::pair<std::string_view, std::optional<std::vector<glm::vec3>>*> lists[] = {
      {"Normals", &shape.normals}, {"Tangents", &shape.tangents}, {"Binormals", &shape.binormals}};
  for (const auto& [name, list] : lists) {
    auto values = read_vec3_plain_array(nodes, at, name);
    if (!values) return std::unexpected(FbxError::custom(std::move(values).error()));
    *list = std::move(*values);
  }
  return shape;
}

// The element type selects the reader. take matters for the integer lists alone, since vectors are
// built anew from the numbers.
template <class T>
TextResult<std::vector<T>> layer_values(const FbxNode& array, bool take) {
  if constexpr (std::is_same_v<T, glm::vec3>) {
    return attributes_to_vec3_array(array);
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    return read_uvs(array);
  } else {
    return read_materials(array, take);
  }
}

template <class T>
std::expected<FbxLayerElement<T>, FbxError> read_layer_element(const FbxNodeContainer& nodes,
                                                               NodeHandle layer, std::string_view data_name,
                                                               bool take) {
  const auto custom = [](std::string text) { return std::unexpected(FbxError::custom(std::move(text))); };
  FbxLayerElement<T> element;
  // Fetches the first attribute of a named node below the layer as text; a missing node or
  // attribute is an error.
  const auto text_of = [&](std::string_view name) -> TextResult<std::string> {
    FBX_TEXT_TRY(node, nodes.get_by_name(layer, name));
    FBX_TEXT_TRY(attribute, node->get_attrib(0));
    return attribute.as_string();
  };
  auto mapping_text = text_of("MappingInformationType");
  if (!mapping_text) return custom(std::move(mapping_text).error());
  auto mapping = mapping_from_string(*mapping_text);
  if (!mapping) return std::unexpected(std::move(mapping).error());
  element.mapping = *mapping;

  auto reference = text_of("ReferenceInformationType");
  if (!reference) return custom(std::move(reference).error());
  // Both spellings mean that the elements are reached through a separate index list.
  if (*reference == "Index" || *reference == "IndexToDirect") {
    element.reference = FbxReference::IndexToDirect;
  } else if (*reference == "Direct") {
    element.reference = FbxReference::Direct;
  } else {
    return std::unexpected(FbxError(FbxError::Kind::InvalidReference));
  }

  auto data = array_of(nodes, layer, data_name);
  if (!data) return custom(std::move(data).error());
  if (element.reference == FbxReference::IndexToDirect) {
    if (data_name == "Materials") {
      // The material layer holds the material indices themselves.
      element.reference = FbxReference::Direct;
    } else {
      // The index list is named after the data, so "UV" is looked up with "UVIndex". It must be
      // present, or the element fails.
      auto index = read_indices(nodes, layer, fmt::format("{}Index", data_name), take);
      if (!index) return custom(std::move(index).error());
      for (i32& v : *index) {
        // A negative entry is stored as the bitwise complement of the real index: -1 becomes 0 and
        // -4 becomes 3.
        if (v < 0) v = ~v;
      }
      element.index = std::move(*index);
    }
  }
  // Read last, after the index list. That list sits in a node of its own, so moving it out does
  // not disturb the data node.
  auto values = layer_values<T>(**data, take);
  if (!values) return custom(std::move(values).error());
  element.elements = std::move(*values);
  return element;
}

// From this many polygon-list entries up a mesh's parts are read by a pool's threads too: below,
// waking a helper costs more than converting the arrays.
constexpr usize kParallelGeometryCorners = usize(1) << 15;

// Each part on its own: one that cannot be read keeps its default, with a warning. The parts of a
// large mesh are read by `pool`'s threads beside the calling one, the longest (the corners'
// normals) first; the warnings still come in part order.
FbxMeshGeometry read_mesh_geometry(const FbxNodeContainer& nodes, NodeHandle at, bool take, TaskPool* pool) {
  FbxMeshGeometry geometry;
  // The part order: vertices, corners, then the layers as listed below.
  constexpr usize kParts = 7;
  // A slot per part, so that parts running on different threads never write to the same error and
  // no lock is needed.
  std::array<std::optional<FbxError>, kParts> errors;
  const auto read_vertices = [&] {
    if (auto array = array_of(nodes, at, "Vertices")) {
      if (auto vertices = attributes_to_vec3_array(**array)) {
        geometry.vertices = std::move(*vertices);
      } else {
        errors[0] = FbxError::custom(std::move(vertices).error());
      }
    } else {
      errors[0] = FbxError::custom(std::move(array).error());
    }
  };
  const auto read_corners = [&] {
    if (auto indices = read_indices(nodes, at, "PolygonVertexIndex", take)) {
      geometry.indices = std::move(*indices);
    } else {
      errors[1] = FbxError::custom(std::move(indices).error());
    }
  };
  const auto layer = [&]<class T>(usize part, std::optional<FbxLayerElement<T>>& out, std::string_view layer_name,
                                  std::string_view data_name) {
    // A layer the mesh lacks leaves out empty and causes no warning; it differs from a layer that
    // is there but cannot be read.
    auto found = nodes.find(at, layer_name);
    if (!found) return;
    auto element = read_layer_element<T>(nodes, *found, data_name, take);
    if (element) {
      out = std::move(*element);
    } else {
      errors[part] = std::move(element).error();
    }
  };
  // The job number sets the starting order, while the slot passed along sets the order of the
  // warnings: job 0 reads the normals but reports in slot 2, after vertices and corners. Changing
  // one order must leave the other intact.
  const auto read_part = [&](usize part) {
    switch (part) {
      case 0:
        return layer(2, geometry.normals, "LayerElementNormal", "Normals");
      case 1:
        return layer(3, geometry.uvs, "LayerElementUV", "UV");
      case 2:
        return read_vertices();
      case 3:
        return read_corners();
      case 4:
        return layer(4, geometry.materials, "LayerElementMaterial", "Materials");
      case 5:
        return layer(5, geometry.tangents, "LayerElementTangent", "Tangents");
      default:
        return layer(6, geometry.binormals, "LayerElementBinormal", "Binormals");
    }
  };
  // Each part touches its own nodes alone; a small mesh is read before a helper would wake.
  const auto corners = array_of(nodes, at, "PolygonVertexIndex");
  const bool large = corners && (*corners)->attributes.size() >= kParallelGeometryCorners;
  // The jobs hold references to the locals of this function, and the code below reads their
  // results, so they all have to be finished when this call returns.
  run_pool_jobs(large ? pool : nullptr, kParts, read_part);
  for (const std::optional<FbxError>& error : errors) {
    if (error) Log::warn(fmt::format("Unable to read FBX element, fallback to defaults. Reason: {}", error->debug()));
  }
  return geometry;
}

// ---- Reading the objects and their links ------------------------------------------------------

std::expected<std::optional<FbxComponent>, FbxError> read_object(const FbxNodeContainer& nodes, NodeHandle at,
                                                                 bool take, TaskPool* pool) {
  // There are three outcomes: a component, nullopt for an object the scene has no use for, and an
  // error that ends the import.
  const FbxNode& node = nodes.borrow(at);
  // Adapts the readers that report string errors. Models go behind a unique_ptr, the form in which
  // FbxComponent holds them, as it does meshes and shapes below.
  const auto wrap = []<class T>(TextResult<T> read) -> std::expected<std::optional<FbxComponent>, FbxError> {
    if (!read) return std::unexpected(FbxError::custom(std::move(read).error()));
    if constexpr (std::is_same_v<T, FbxModel>) {
      return FbxComponent{std::make_unique<FbxModel>(std::move(*read))};
    } else {
      return FbxComponent{std::move(*read)};
    }
  };

  if (node.name == "Model") return wrap(read_model(nodes, at));
  if (node.name == "Texture") return FbxComponent{read_texture(nodes, at)};
  if (node.name == "AnimationCurve") return wrap(read_animation_curve(nodes, at));
  if (node.name == "AnimationCurveNode") return wrap(read_animation_curve_node(node));
  if (node.name == "Material") {
    auto material = read_material(nodes, at);
    if (!material) return std::unexpected(std::move(material).error());
    return FbxComponent{std::move(*material)};
  }
  if (node.name == "NodeAttribute") {
    // Too few attributes just means that this is not a light, whereas the kinds below treat a
    // missing class attribute as an error.
    if (node.attributes.size() < 3 || node.attributes[2].as_string() != "Light") return std::nullopt;
    return wrap(read_light(nodes, at));
  }
  // Leaves before attribute 2 is asked for, so an unhandled object without one does not fail the
  // import.
  if (node.name != "Video" && node.name != "Geometry" && node.name != "Deformer") return std::nullopt;
  auto class_attribute = node.get_attrib(2);
  if (!class_attribute) return std::unexpected(FbxError::custom(std::move(class_attribute).error()));
  const std::string kind = class_attribute->as_string();
  if (node.name == "Video") {
    if (kind != "Clip") return std::nullopt;
    return wrap(read_video(nodes, at));
  }
  if (node.name == "Geometry") {
    if (kind == "Mesh")
      return FbxComponent{std::make_unique<FbxMeshGeometry>(read_mesh_geometry(nodes, at, take, pool))};
    if (kind != "Shape") return std::nullopt;
    auto shape = read_shape_geometry(nodes, at);
    if (!shape) return std::unexpected(std::move(shape).error());
    return FbxComponent{std::make_unique<FbxShapeGeometry>(std::move(*shape))};
  }
  // Both classes give the same empty deformer. Its children, clusters or blend shape channels, are
  // added when the connections are read.
  if (kind == "Skin" || kind == "BlendShape") return FbxComponent{FbxDeformer{}};
  if (kind == "Cluster") return wrap(read_cluster(nodes, at));
  if (kind == "BlendShapeChannel") return wrap(read_blend_shape_channel(nodes, at));
  return std::nullopt;
}

// The parent's type is tested first and the child's type then decides which field receives the
// handle. A pair not listed here is ignored without a message, since files connect many things the
// scene does not keep. Handles are stored in the order of the connections.
void link_child_with_parent_component(FbxComponent& parent, FbxComponent& child, ComponentHandle child_handle,
                                      const std::string& property) {
  if (auto* deformer = parent.as_mut<FbxDeformer>()) {
    if (child.as<FbxCluster>() || child.as<FbxBlendShapeChannel>())
      deformer->children.push_back(child_handle);
  } else if (auto* cluster = parent.as_mut<FbxCluster>()) {
    if (auto* bone = child.as_mut<FbxModel>()) {
      cluster->model = child_handle;
      // Copies the matrix onto the bone, which works because every cluster was read completely
      // before linking began. If several clusters use one bone, the last connection sets the
      // matrix.
      bone->inv_bind_transform = cluster->transform;
    }
  } else if (auto* channel = parent.as_mut<FbxBlendShapeChannel>()) {
    if (child.as<FbxShapeGeometry>()) channel->geometry = child_handle;
  } else if (auto* texture = parent.as_mut<FbxTexture>()) {
    if (child.as<FbxTexture>()) {
      texture->child_texture = child_handle;
    } else if (const auto* video = child.as<FbxVideo>()) {
      // The bytes are copied into the texture, and no handle to the video is kept.
      texture->content = video->content;
    }
  } else if (auto* model = parent.as_mut<FbxModel>()) {
    // A model holds one light, so a later one replaces the earlier, while children, materials,
    // curve nodes and meshes accumulate.
    if (child.as<FbxLight>())
      model->light = child_handle;
    else if (child.as<FbxModel>())
      model->children.push_back(child_handle);
    else if (child.as<FbxMaterial>())
      model->materials.push_back(child_handle);
    else if (child.as<FbxAnimationCurveNode>())
      model->animation_curve_nodes.push_back(child_handle);
    else if (child.as<FbxMeshGeometry>())
      model->geoms.push_back(child_handle);
  } else if (auto* material = parent.as_mut<FbxMaterial>()) {
    // The property text of the connection is kept beside the handle to tell what the texture is
    // used for.
    if (child.as<FbxTexture>()) material->textures.emplace_back(property, child_handle);
  } else if (auto* curve_node = parent.as_mut<FbxAnimationCurveNode>()) {
    // Keyed by the property text, so a second curve for the same property replaces the first.
    if (child.as<FbxAnimationCurve>()) curve_node->curves[property] = child_handle;
  } else if (auto* geometry = parent.as_mut<FbxMeshGeometry>()) {
    if (child.as<FbxDeformer>()) geometry->deformers.push_back(child_handle);
  }
}

// The scene of `document`; with `take`, its arrays may be moved out of it.
std::expected<FbxScene, FbxError> scene_from(const FbxDocument& document, bool take, TaskPool* pool);

}  // namespace fbx_components_cpp

// The match is exact and case-sensitive. "ByVertice" is accepted as another spelling of
// "ByVertex", and unknown text gives InvalidMapping.
std::expected<FbxMapping, FbxError> mapping_from_string(std::string_view text) {
  if (text == "ByPolygon") return FbxMapping::ByPolygon;
  if (text == "ByPolygonVertex") return FbxMapping::ByPolygonVertex;
  if (text == "ByVertex" || text == "ByVertice") return FbxMapping::ByVertex;
  if (text == "ByEdge") return FbxMapping::ByEdge;
  if (text == "AllSame") return FbxMapping::AllSame;
  return std::unexpected(FbxError(FbxError::Kind::InvalidMapping));
}

std::string get_root_file_path(const FbxTexture& texture, const Pool<FbxComponent>& components) {
  // A ring of textures without file names ends after one pass around it.
  std::unordered_set<u32> visited;
  // Follows the chain of child textures from the given one and returns the first file name that is
  // not empty.
  const FbxTexture* at = &texture;
  for (;;) {
    if (!at->filename.empty()) return at->filename;
    const auto child = components.try_borrow(at->child_texture);
    // Ends with an empty path at a handle that cannot be borrowed or at an index seen before. The
    // start itself is not recorded, so in a ring A, B without names the walk goes to B, back to A,
    // and stops when B comes up again.
    if (!child || !visited.insert(at->child_texture.index()).second) return {};
    at = (*child)->as<FbxTexture>();
    if (at == nullptr) return {};
  }
}

// Accepts both stored forms: "Cube", the bytes 0 and 1, then "Model" gives "Cube", and
// "Model::Cube" gives "Cube" as well. Text with neither separator is returned whole.
std::string object_name(std::string_view stored) {
  // The length is given explicitly because the separator starts with a zero byte, at which a plain
  // C string would end.
  constexpr std::string_view binary_separator("\0\1", 2);
  if (const usize at = stored.find(binary_separator); at != std::string_view::npos) {
    return std::string(stored.substr(0, at));
  }
  // Tried second, so a "::" inside a binary name is kept. Only the first one splits: "Model::a::b"
  // gives "a::b".
  if (const usize at = stored.find("::"); at != std::string_view::npos)
    return std::string(stored.substr(at + 2));
  return std::string(stored);
}

// Leaves the document unchanged, at the price of copying the index arrays.
std::expected<FbxScene, FbxError> FbxScene::from_document(const FbxDocument& document, TaskPool* pool) {
  return fbx_components_cpp::scene_from(document, false, pool);
}

// The document is given up: its i32 index arrays may be empty afterwards, even when the import
// fails halfway. The caller must not read them again.
std::expected<FbxScene, FbxError> FbxScene::from_document(FbxDocument&& document, TaskPool* pool) {
  return fbx_components_cpp::scene_from(document, true, pool);
}

namespace fbx_components_cpp {

std::expected<FbxScene, FbxError> scene_from(const FbxDocument& document, bool take, TaskPool* pool) {
  const FbxNodeContainer& nodes = document.nodes;
  const auto custom = [](std::string text) { return std::unexpected(FbxError::custom(std::move(text))); };
  // The version is looked up inside the header and checked before any object is read, so an
  // unsupported document fails early with its version number.
  auto header = nodes.find(document.root, "FBXHeaderExtension");
  if (!header) return custom(std::move(header).error());
  auto version_node = nodes.get_by_name(*header, "FBXVersion");
  if (!version_node) return custom(std::move(version_node).error());
  auto version_attribute = (*version_node)->get_attrib(0);
  if (!version_attribute) return custom(std::move(version_attribute).error());
  auto version = version_attribute->as_i32();
  if (!version) return custom(std::move(version).error());
  if (*version < kMinBinaryVersion) return std::unexpected(FbxError::unsupported_version(*version));

  FbxScene scene;
  // Maps the ids used by the document to pool handles; it is needed only until the connections are
  // resolved.
  std::unordered_map<i64, ComponentHandle> by_id;
  auto objects = nodes.get_by_name(document.root, "Objects");
  if (!objects) return custom(std::move(objects).error());
  for (const NodeHandle child : (*objects)->children) {
    auto id_attribute = nodes.borrow(child).get_attrib(0);
    if (!id_attribute) return custom(std::move(id_attribute).error());
    auto id = id_attribute->as_i64();
    if (!id) return custom(std::move(id).error());
    auto component = read_object(nodes, child, take, pool);
    if (!component) return std::unexpected(std::move(component).error());
    // A skipped object gets no entry in by_id, so connections that mention it are dropped later.
    if (!*component) continue;
    // If an id occurs twice, the later object takes over the entry and receives the links; the
    // earlier component stays in the pool.
    by_id[*id] = scene.components.spawn(std::move(**component));
  }
  auto connections = nodes.get_by_name(document.root, "Connections");
  if (!connections) return custom(std::move(connections).error());
  for (const NodeHandle c : (*connections)->children) {
    const FbxNode& connection = nodes.borrow(c);
    // Attribute 1 is the child's id and attribute 2 the parent's. A missing or non-numeric id is
    // an error, unlike an id that no component has.
    i64 ids[2];
    for (usize k = 0; k < 2; ++k) {
      auto attribute = connection.get_attrib(k + 1);
      if (!attribute) return custom(std::move(attribute).error());
      auto id = attribute->as_i64();
      if (!id) return custom(std::move(id).error());
      ids[k] = *id;
    }
    // The fourth attribute is optional and names the parent's property that the child is attached
    // to.
    const std::string property =
        connection.attributes.size() >= 4 ? connection.attributes[3].as_string() : "";
    const auto child = by_id.find(ids[0]);
    const auto parent = by_id.find(ids[1]);
    // An object connected to itself cannot be its own parent.
    if (child == by_id.end() || parent == by_id.end() || child->second == parent->second) continue;
    // Both components are modified through references at once, which requires two different
    // handles; the test above guarantees that.
    auto [parent_component, child_component] = scene.components.borrow_two_mut(parent->second, child->second);
    link_child_with_parent_component(parent_component, child_component, child->second, property);
  }
  return scene;
}

}  // namespace fbx_components_cpp

}  // namespace torvu::fbx

#undef FBX_TEXT_TRY
