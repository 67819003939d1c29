#include "torvu-impl/import/fbx/scene/components.hpp"

#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/log.hpp"

namespace torvu::fbx {

namespace fbx_components_cpp {

using NodeHandle = Handle<FbxNode>;
template <class T>
using TextResult = std::expected<T, std::string>;

constexpr f64 kTicksToSeconds = 2.165150866196751e-11;  // 1 / 46186158000
constexpr f32 kDegreesToRadians = 0.017453292f;

// The first node named `name` in a pre-order walk that starts with `from` itself. The walk keeps
// its own stack: text files can nest without bound.
TextResult<NodeHandle> find(const Pool<FbxNode>& nodes, NodeHandle from, std::string_view name) {
  std::vector<NodeHandle> stack{from};
  while (!stack.empty()) {
    const NodeHandle at = stack.back();
    stack.pop_back();
    const auto node = nodes.try_borrow(at);
    if (!node) continue;
    if ((*node)->name == name) return at;
    const auto& children = (*node)->children;
    for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(*child);
  }
  return std::unexpected(fmt::format("FBX DOM: Unable to find {} node", name));
}

TextResult<const FbxNode*> get_by_name(const Pool<FbxNode>& nodes, NodeHandle from, std::string_view name) {
  auto found = find(nodes, from, name);
  if (!found) return std::unexpected(std::move(found).error());
  return &nodes.borrow(*found);
}

TextResult<const FbxAttribute*> get_attrib(const FbxNode& node, usize index) {
  if (index >= node.attributes.size()) {
    return std::unexpected(fmt::format("Unable to get {} attribute because index out of bounds.", index));
  }
  return &node.attributes[index];
}

template <class T>
TextResult<T> text_result(std::expected<T, FbxError> value) {
  if (!value) return std::unexpected(value.error().to_string());
  return std::move(*value);
}

TextResult<glm::vec3> get_vec3_at(const FbxNode& node, usize index) {
  glm::vec3 out{0.0f};
  for (usize k = 0; k < 3; ++k) {
    auto attribute = get_attrib(node, index + k);
    if (!attribute) return std::unexpected(std::move(attribute).error());
    auto value = text_result((*attribute)->as_f32());
    if (!value) return std::unexpected(std::move(value).error());
    out[static_cast<glm::length_t>(k)] = *value;
  }
  return out;
}

// A string attribute up to its first zero byte: binary object names carry their class after it.
TextResult<std::string> stored_text(const FbxAttribute& attribute) {
  auto text = text_result(attribute.as_string());
  if (!text) return text;
  if (const usize zero = text->find('\0'); zero != std::string::npos) text->resize(zero);
  return text;
}

std::string without_prefix(std::string text, std::string_view prefix) {
  if (text.size() >= prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix) {
    text.erase(0, prefix.size());
  }
  return text;
}

u8 color_byte(f64 value) {
  if (std::isnan(value)) return 0;
  const f64 scaled = value * 255.0;
  if (scaled <= 0.0) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<u8>(scaled);
}

TextResult<Color> read_color(const FbxNode& property) {
  u8 rgb[3];
  for (usize k = 0; k < 3; ++k) {
    auto attribute = get_attrib(property, 4 + k);
    if (!attribute) return std::unexpected(std::move(attribute).error());
    auto value = text_result((*attribute)->as_f64());
    if (!value) return std::unexpected(std::move(value).error());
    rgb[k] = color_byte(*value);
  }
  return Color::opaque(rgb[0], rgb[1], rgb[2]);
}

// The "a" array below the node named `name`.
TextResult<const FbxNode*> array_of(const Pool<FbxNode>& nodes, NodeHandle from, std::string_view name) {
  auto named = find(nodes, from, name);
  if (!named) return std::unexpected(std::move(named).error());
  return get_by_name(nodes, *named, kArrayNodeName);
}

// Attributes three at a time; a trailing one or two are ignored.
TextResult<std::vector<glm::vec3>> attributes_to_vec3_array(const FbxNode& array) {
  std::vector<glm::vec3> out;
  out.reserve(array.attributes.size() / 3);
  for (usize i = 0; i + 3 <= array.attributes.size(); i += 3) {
    glm::vec3 v;
    for (usize k = 0; k < 3; ++k) {
      auto value = text_result(array.attributes[i + k].as_f32());
      if (!value) return std::unexpected(std::move(value).error());
      v[static_cast<glm::length_t>(k)] = *value;
    }
    out.push_back(v);
  }
  return out;
}

TextResult<std::vector<glm::vec2>> read_uvs(const FbxNode& array) {
  std::vector<glm::vec2> out;
  out.reserve(array.attributes.size() / 2);
  for (usize i = 0; i + 2 <= array.attributes.size(); i += 2) {
    auto u = text_result(array.attributes[i].as_f32());
    if (!u) return std::unexpected(std::move(u).error());
    auto v = text_result(array.attributes[i + 1].as_f32());
    if (!v) return std::unexpected(std::move(v).error());
    out.emplace_back(*u, *v);
  }
  return out;
}

TextResult<std::vector<i32>> read_i32s(const FbxNode& array) {
  std::vector<i32> out;
  out.reserve(array.attributes.size());
  for (const FbxAttribute& attribute : array.attributes) {
    auto value = text_result(attribute.as_i32());
    if (!value) return std::unexpected(std::move(value).error());
    out.push_back(*value);
  }
  return out;
}

// No child of that name gives no list; a child without "a" is an error.
TextResult<std::optional<std::vector<glm::vec3>>> read_vec3_plain_array(const Pool<FbxNode>& nodes, NodeHandle from,
                                                                      std::string_view name) {
  auto named = find(nodes, from, name);
  if (!named) return std::optional<std::vector<glm::vec3>>();
  auto array = get_by_name(nodes, *named, kArrayNodeName);
  if (!array) return std::unexpected(std::move(array).error());
  auto values = attributes_to_vec3_array(**array);
  if (!values) return std::unexpected(std::move(values).error());
  return std::optional<std::vector<glm::vec3>>(std::move(*values));
}

TextResult<std::vector<i32>> read_indices(const Pool<FbxNode>& nodes, NodeHandle from, std::string_view name) {
  auto array = array_of(nodes, from, name);
  if (!array) return std::unexpected(std::move(array).error());
  return read_i32s(**array);
}

// ---- Object readers ---------------------------------------------------------------------------

TextResult<FbxModel> read_model(const Pool<FbxNode>& nodes, NodeHandle at) {
  const FbxNode& node = nodes.borrow(at);
  FbxModel model;
  if (node.attributes.size() >= 2) {
    auto name = stored_text(node.attributes[1]);
    if (!name) return std::unexpected(std::move(name).error());
    model.name = without_prefix(std::move(*name), "Model::");
  }
  // A model without properties keeps the defaults.
  auto properties = find(nodes, at, "Properties70");
  if (!properties) return model;
  for (const NodeHandle p : nodes.borrow(*properties).children) {
    const FbxNode& property = nodes.borrow(p);
    auto key_attribute = get_attrib(property, 0);
    if (!key_attribute) return std::unexpected(std::move(key_attribute).error());
    auto key = text_result((*key_attribute)->as_string());
    if (!key) return std::unexpected(std::move(key).error());
    glm::vec3* target = nullptr;
    if (*key == "Lcl Translation") target = &model.translation;
    else if (*key == "Lcl Rotation") target = &model.rotation;
    else if (*key == "Lcl Scaling") target = &model.scale;
    else if (*key == "PreRotation") target = &model.pre_rotation;
    else if (*key == "PostRotation") target = &model.post_rotation;
    else if (*key == "RotationOffset") target = &model.rotation_offset;
    else if (*key == "RotationPivot") target = &model.rotation_pivot;
    else if (*key == "ScalingOffset") target = &model.scaling_offset;
    else if (*key == "ScalingPivot") target = &model.scaling_pivot;
    else if (*key == "GeometricTranslation") target = &model.geometric_translation;
    else if (*key == "GeometricRotation") target = &model.geometric_rotation;
    else if (*key == "GeometricScaling") target = &model.geometric_scale;
    if (target == nullptr) continue;
    auto value = get_vec3_at(property, 4);
    if (!value) return std::unexpected(std::move(value).error());
    *target = *value;
  }
  return model;
}

std::expected<FbxMaterial, FbxError> read_material(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxMaterial material;
  auto properties = find(nodes, at, "Properties70");
  if (!properties) return material;
  for (const NodeHandle p : nodes.borrow(*properties).children) {
    const FbxNode& property = nodes.borrow(p);
    auto key_attribute = get_attrib(property, 0);
    if (!key_attribute) return std::unexpected(FbxError::custom(std::move(key_attribute).error()));
    auto key = (*key_attribute)->as_string();
    if (!key) return std::unexpected(std::move(key).error());
    if (*key != "DiffuseColor") continue;
    auto color = read_color(property);
    if (!color) return std::unexpected(FbxError::custom(std::move(color).error()));
    material.diffuse_color = *color;
  }
  return material;
}

FbxTexture read_texture(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxTexture texture;
  // The relative name first; the absolute one only stands in when there is none.
  for (const std::string_view field : {"RelativeFilename", "FileName"}) {
    auto named = get_by_name(nodes, at, field);
    if (!named || (*named)->attributes.empty()) continue;
    auto text = (*named)->attributes[0].as_string();
    if (!text || text->empty()) continue;
    texture.filename = std::move(*text);
    break;
  }
  for (char& c : texture.filename) {
    if (c == '\\') c = '/';
  }
  return texture;
}

TextResult<FbxVideo> read_video(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxVideo video;
  auto content = get_by_name(nodes, at, "Content");
  if (!content) return video;
  auto attribute = get_attrib(**content, 0);
  if (!attribute) return std::unexpected(std::move(attribute).error());
  const FbxAttribute::Value& value = (*attribute)->value();
  if (const auto* raw = std::get_if<std::vector<u8>>(&value)) {
    video.content = *raw;
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    auto decoded = base64::decode(*text);
    if (decoded) {
      video.content = std::move(*decoded);
    } else {
      Log::warn("FBX cannot contain invalid base64-encoded data.");
    }
  }
  return video;
}

TextResult<FbxLight> read_light(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxLight light;
  auto properties = find(nodes, at, "Properties70");
  if (!properties) return std::unexpected(std::move(properties).error());
  for (const NodeHandle p : nodes.borrow(*properties).children) {
    const FbxNode& property = nodes.borrow(p);
    auto key_attribute = get_attrib(property, 0);
    if (!key_attribute) return std::unexpected(std::move(key_attribute).error());
    auto key = text_result((*key_attribute)->as_string());
    if (!key) return std::unexpected(std::move(key).error());
    if (*key == "Color") {
      auto color = read_color(property);
      if (!color) return std::unexpected(std::move(color).error());
      light.color = *color;
      continue;
    }
    if (*key != "HotSpot" && *key != "LightType" && *key != "DecayStart" && *key != "Cone angle") continue;
    auto attribute = get_attrib(property, 4);
    if (!attribute) return std::unexpected(std::move(attribute).error());
    if (*key == "LightType") {
      auto type = text_result((*attribute)->as_i32());
      if (!type) return std::unexpected(std::move(type).error());
      if (*type >= 0 && *type <= 4) {
        light.light_type = static_cast<FbxLightType>(*type);
      } else {
        Log::warn(fmt::format("FBX: Unknown light type {}, fallback to Point!", *type));
        light.light_type = FbxLightType::Point;
      }
      continue;
    }
    auto number = text_result((*attribute)->as_f64());
    if (!number) return std::unexpected(std::move(number).error());
    const f32 value = static_cast<f32>(*number);
    if (*key == "HotSpot") {
      light.hotspot_cone_angle = value * kDegreesToRadians;
    } else if (*key == "DecayStart") {
      light.radius = value;
    } else {
      light.falloff_cone_angle_delta = value * kDegreesToRadians - light.hotspot_cone_angle;
    }
  }
  return light;
}

TextResult<FbxAnimationCurve> read_animation_curve(const Pool<FbxNode>& nodes, NodeHandle at) {
  auto times = array_of(nodes, at, "KeyTime");
  if (!times) return std::unexpected(std::move(times).error());
  auto values = array_of(nodes, at, "KeyValueFloat");
  if (!values) return std::unexpected(std::move(values).error());
  if ((*times)->attributes.size() != (*values)->attributes.size()) {
    return std::unexpected(std::string("FBX: Animation curve contains wrong key data!"));
  }
  FbxAnimationCurve curve;
  curve.keys.reserve((*times)->attributes.size());
  for (usize i = 0; i < (*times)->attributes.size(); ++i) {
    auto time = text_result((*times)->attributes[i].as_i64());
    if (!time) return std::unexpected(std::move(time).error());
    auto value = text_result((*values)->attributes[i].as_f32());
    if (!value) return std::unexpected(std::move(value).error());
    curve.keys.push_back({static_cast<f32>(static_cast<f64>(*time) * kTicksToSeconds), *value});
  }
  return curve;
}

TextResult<FbxAnimationCurveNode> read_animation_curve_node(const FbxNode& node) {
  auto attribute = get_attrib(node, 1);
  if (!attribute) return std::unexpected(std::move(attribute).error());
  auto name = stored_text(**attribute);
  if (!name) return std::unexpected(std::move(name).error());
  const std::string kind = without_prefix(std::move(*name), "AnimCurveNode::");
  FbxAnimationCurveNode curve_node;
  if (kind == "T") curve_node.actual_type = FbxAnimationCurveNodeType::Translation;
  else if (kind == "R") curve_node.actual_type = FbxAnimationCurveNodeType::Rotation;
  else if (kind == "S") curve_node.actual_type = FbxAnimationCurveNodeType::Scale;
  return curve_node;
}

TextResult<FbxCluster> read_cluster(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxCluster cluster;
  auto transform = array_of(nodes, at, "Transform");
  if (!transform) return std::unexpected(std::move(transform).error());
  if ((*transform)->attributes.size() != 16) {
    return std::unexpected(fmt::format("FBX: Wrong transform size! Expect 16, got {}", (*transform)->attributes.size()));
  }
  for (usize k = 0; k < 16; ++k) {
    auto value = text_result((*transform)->attributes[k].as_f64());
    if (!value) return std::unexpected(std::move(value).error());
    cluster.transform[static_cast<glm::length_t>(k / 4)][static_cast<glm::length_t>(k % 4)] = static_cast<f32>(*value);
  }
  if (!find(nodes, at, "Indexes")) return cluster;
  auto indexes = array_of(nodes, at, "Indexes");
  if (!indexes) return std::unexpected(std::move(indexes).error());
  auto weights = array_of(nodes, at, "Weights");
  if (!weights) return std::unexpected(std::move(weights).error());
  if ((*indexes)->attributes.size() != (*weights)->attributes.size()) {
    return std::unexpected(std::string("invalid cluster, weights count does not match index count"));
  }
  cluster.weights.reserve((*indexes)->attributes.size());
  for (usize i = 0; i < (*indexes)->attributes.size(); ++i) {
    auto index = text_result((*indexes)->attributes[i].as_i32());
    if (!index) return std::unexpected(std::move(index).error());
    auto weight = text_result((*weights)->attributes[i].as_f64());
    if (!weight) return std::unexpected(std::move(weight).error());
    cluster.weights.emplace_back(*index, static_cast<f32>(*weight));
  }
  return cluster;
}

TextResult<FbxBlendShapeChannel> read_blend_shape_channel(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxBlendShapeChannel channel;
  if (auto percent = get_by_name(nodes, at, "DeformPercent"); percent && !(*percent)->attributes.empty()) {
    if (auto value = (*percent)->attributes[0].as_f32()) channel.deform_percent = *value;
  }
  auto attribute = get_attrib(nodes.borrow(at), 1);
  if (!attribute) return std::unexpected(std::move(attribute).error());
  auto name = stored_text(**attribute);
  if (!name) return std::unexpected(std::move(name).error());
  channel.name = without_prefix(std::move(*name), "SubDeformer::");
  return channel;
}

std::expected<FbxShapeGeometry, FbxError> read_shape_geometry(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxShapeGeometry shape;
  auto vertices = read_vec3_plain_array(nodes, at, "Vertices");
  if (!vertices) return std::unexpected(FbxError::custom(std::move(vertices).error()));
  if (!*vertices) return std::unexpected(FbxError::custom("No vertices element!"));
  shape.vertices = std::move(**vertices);
  auto indices = read_indices(nodes, at, "Indexes");
  if (!indices) return std::unexpected(FbxError::custom(std::move(indices).error()));
  shape.indices.reserve(indices->size());
  for (usize k = 0; k < indices->size(); ++k) shape.indices[(*indices)[k]] = static_cast<i32>(k);
  for (const auto& [name, list] : {std::pair<std::string_view, std::optional<std::vector<glm::vec3>>*>{"Normals", &shape.normals},
                                  {"Tangents", &shape.tangents},
                                  {"Binormals", &shape.binormals}}) {
    auto values = read_vec3_plain_array(nodes, at, name);
    if (!values) return std::unexpected(FbxError::custom(std::move(values).error()));
    *list = std::move(*values);
  }
  return shape;
}

template <class T>
std::expected<std::vector<T>, std::string> layer_values(const FbxNode& array) {
  if constexpr (std::is_same_v<T, glm::vec3>) {
    return attributes_to_vec3_array(array);
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    return read_uvs(array);
  } else {
    return read_i32s(array);
  }
}

template <class T>
std::expected<FbxLayerElement<T>, FbxError> read_layer_element(const Pool<FbxNode>& nodes, NodeHandle layer,
                                                              std::string_view data_name) {
  FbxLayerElement<T> element;
  auto mapping_node = get_by_name(nodes, layer, "MappingInformationType");
  if (!mapping_node) return std::unexpected(FbxError::custom(std::move(mapping_node).error()));
  auto mapping_attribute = get_attrib(**mapping_node, 0);
  if (!mapping_attribute) return std::unexpected(FbxError::custom(std::move(mapping_attribute).error()));
  auto mapping_text = (*mapping_attribute)->as_string();
  if (!mapping_text) return std::unexpected(std::move(mapping_text).error());
  auto mapping = mapping_from_string(*mapping_text);
  if (!mapping) return std::unexpected(std::move(mapping).error());
  element.mapping = *mapping;

  auto reference_node = get_by_name(nodes, layer, "ReferenceInformationType");
  if (!reference_node) return std::unexpected(FbxError::custom(std::move(reference_node).error()));
  auto reference_attribute = get_attrib(**reference_node, 0);
  if (!reference_attribute) return std::unexpected(FbxError::custom(std::move(reference_attribute).error()));
  auto reference = (*reference_attribute)->as_string();
  if (!reference) return std::unexpected(std::move(reference).error());
  if (*reference == "Index" || *reference == "IndexToDirect") {
    element.reference = FbxReference::IndexToDirect;
  } else if (*reference == "Direct") {
    element.reference = FbxReference::Direct;
  } else {
    return std::unexpected(FbxError(FbxError::Kind::InvalidReference));
  }

  auto data = array_of(nodes, layer, data_name);
  if (!data) return std::unexpected(FbxError::custom(std::move(data).error()));
  if (element.reference == FbxReference::IndexToDirect) {
    if (data_name == "Materials") {
      // The material layer holds the material indices themselves.
      element.reference = FbxReference::Direct;
    } else {
      auto index = array_of(nodes, layer, fmt::format("{}Index", data_name));
      if (!index) return std::unexpected(FbxError::custom(std::move(index).error()));
      auto values = read_i32s(**index);
      if (!values) return std::unexpected(FbxError::custom(std::move(values).error()));
      for (i32& v : *values) {
        if (v < 0) v = ~v;
      }
      element.index = std::move(*values);
    }
  }
  auto values = layer_values<T>(**data);
  if (!values) return std::unexpected(FbxError::custom(std::move(values).error()));
  element.elements = std::move(*values);
  return element;
}

// Each part on its own: one that cannot be read keeps its default, with a warning.
FbxMeshGeometry read_mesh_geometry(const Pool<FbxNode>& nodes, NodeHandle at) {
  FbxMeshGeometry geometry;
  const auto warn = [](const FbxError& error) {
    Log::warn(fmt::format("Unable to read FBX element, fallback to defaults. Reason: {}", error.debug()));
  };
  if (auto array = array_of(nodes, at, "Vertices")) {
    if (auto vertices = attributes_to_vec3_array(**array)) {
      geometry.vertices = std::move(*vertices);
    } else {
      warn(FbxError::custom(std::move(vertices).error()));
    }
  } else {
    warn(FbxError::custom(std::move(array).error()));
  }
  if (auto indices = read_indices(nodes, at, "PolygonVertexIndex")) {
    geometry.indices = std::move(*indices);
  } else {
    warn(FbxError::custom(std::move(indices).error()));
  }
  const auto layer = [&]<class T>(std::optional<FbxLayerElement<T>>& out, std::string_view layer_name,
                                  std::string_view data_name) {
    auto found = find(nodes, at, layer_name);
    if (!found) return;
    auto element = read_layer_element<T>(nodes, *found, data_name);
    if (element) {
      out = std::move(*element);
    } else {
      warn(element.error());
    }
  };
  layer(geometry.normals, "LayerElementNormal", "Normals");
  layer(geometry.uvs, "LayerElementUV", "UV");
  layer(geometry.materials, "LayerElementMaterial", "Materials");
  layer(geometry.tangents, "LayerElementTangent", "Tangents");
  layer(geometry.binormals, "LayerElementBinormal", "Binormals");
  return geometry;
}

// ---- Reading the objects and their links ------------------------------------------------------

std::expected<std::optional<FbxComponent>, FbxError> read_object(const Pool<FbxNode>& nodes, NodeHandle at) {
  const FbxNode& node = nodes.borrow(at);
  const auto custom = [](std::string text) { return std::unexpected(FbxError::custom(std::move(text))); };
  const auto wrap = []<class T>(TextResult<T> read) -> std::expected<std::optional<FbxComponent>, FbxError> {
    if (!read) return std::unexpected(FbxError::custom(std::move(read).error()));
    if constexpr (std::is_same_v<T, FbxModel>) {
      return FbxComponent{std::make_unique<FbxModel>(std::move(*read))};
    } else {
      return FbxComponent{std::move(*read)};
    }
  };
  const auto class_name = [&]() -> TextResult<std::string> {
    auto attribute = get_attrib(node, 2);
    if (!attribute) return std::unexpected(std::move(attribute).error());
    return text_result((*attribute)->as_string());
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
    if (node.attributes.size() < 3) return std::nullopt;
    auto kind = text_result(node.attributes[2].as_string());
    if (!kind) return custom(std::move(kind).error());
    if (*kind != "Light") return std::nullopt;
    return wrap(read_light(nodes, at));
  }
  if (node.name != "Video" && node.name != "Geometry" && node.name != "Deformer") return std::nullopt;
  auto kind = class_name();
  if (!kind) return custom(std::move(kind).error());
  if (node.name == "Video") {
    if (*kind != "Clip") return std::nullopt;
    return wrap(read_video(nodes, at));
  }
  if (node.name == "Geometry") {
    if (*kind == "Mesh") return FbxComponent{std::make_unique<FbxMeshGeometry>(read_mesh_geometry(nodes, at))};
    if (*kind != "Shape") return std::nullopt;
    auto shape = read_shape_geometry(nodes, at);
    if (!shape) return std::unexpected(std::move(shape).error());
    return FbxComponent{std::make_unique<FbxShapeGeometry>(std::move(*shape))};
  }
  if (*kind == "Skin" || *kind == "BlendShape") return FbxComponent{FbxDeformer{}};
  if (*kind == "Cluster") return wrap(read_cluster(nodes, at));
  if (*kind == "BlendShapeChannel") return wrap(read_blend_shape_channel(nodes, at));
  return std::nullopt;
}

void link(FbxComponent& parent, const FbxComponent& child, ComponentHandle child_handle, const std::string& property) {
  if (auto* deformer = parent.as_mut<FbxDeformer>()) {
    if (child.as<FbxCluster>() || child.as<FbxBlendShapeChannel>()) deformer->children.push_back(child_handle);
  } else if (auto* cluster = parent.as_mut<FbxCluster>()) {
    // The bone's inverse bind pose is set by the caller, which holds the model.
    if (child.as<FbxModel>()) cluster->model = child_handle;
  } else if (auto* channel = parent.as_mut<FbxBlendShapeChannel>()) {
    if (child.as<FbxShapeGeometry>()) channel->geometry = child_handle;
  } else if (auto* texture = parent.as_mut<FbxTexture>()) {
    if (child.as<FbxTexture>()) {
      texture->child_texture = child_handle;
    } else if (const auto* video = child.as<FbxVideo>()) {
      texture->content = video->content;
    }
  } else if (auto* model = parent.as_mut<FbxModel>()) {
    if (child.as<FbxLight>()) model->light = child_handle;
    else if (child.as<FbxModel>()) model->children.push_back(child_handle);
    else if (child.as<FbxMaterial>()) model->materials.push_back(child_handle);
    else if (child.as<FbxAnimationCurveNode>()) model->animation_curve_nodes.push_back(child_handle);
    else if (child.as<FbxMeshGeometry>()) model->geoms.push_back(child_handle);
  } else if (auto* material = parent.as_mut<FbxMaterial>()) {
    if (child.as<FbxTexture>()) material->textures.emplace_back(property, child_handle);
  } else if (auto* curve_node = parent.as_mut<FbxAnimationCurveNode>()) {
    if (child.as<FbxAnimationCurve>()) curve_node->curves[property] = child_handle;
  } else if (auto* geometry = parent.as_mut<FbxMeshGeometry>()) {
    if (child.as<FbxDeformer>()) geometry->deformers.push_back(child_handle);
  }
}

}  // namespace fbx_components_cpp

std::expected<FbxMapping, FbxError> mapping_from_string(std::string_view text) {
  if (text == "ByPolygon") return FbxMapping::ByPolygon;
  if (text == "ByPolygonVertex") return FbxMapping::ByPolygonVertex;
  if (text == "ByVertex" || text == "ByVertice") return FbxMapping::ByVertex;
  if (text == "ByEdge") return FbxMapping::ByEdge;
  if (text == "AllSame") return FbxMapping::AllSame;
  return std::unexpected(FbxError(FbxError::Kind::InvalidMapping));
}

std::string root_file_path(const FbxTexture& texture, const Pool<FbxComponent>& components) {
  // A ring of textures without file names ends after one pass around it.
  std::unordered_set<u32> visited;
  const FbxTexture* at = &texture;
  for (;;) {
    if (!at->filename.empty()) return at->filename;
    const auto child = components.try_borrow(at->child_texture);
    if (!child || !visited.insert(at->child_texture.index()).second) return {};
    at = (*child)->as<FbxTexture>();
    if (at == nullptr) return {};
  }
}

std::string object_name(std::string_view stored) {
  constexpr std::string_view binary_separator("\0\1", 2);
  if (const usize at = stored.find(binary_separator); at != std::string_view::npos) {
    return std::string(stored.substr(0, at));
  }
  if (const usize at = stored.find("::"); at != std::string_view::npos) return std::string(stored.substr(at + 2));
  return std::string(stored);
}

std::expected<FbxScene, FbxError> FbxScene::from_document(const FbxDocument& document) {
  using namespace fbx_components_cpp;
  const Pool<FbxNode>& nodes = document.nodes;
  auto header = find(nodes, document.root, "FBXHeaderExtension");
  if (!header) return std::unexpected(FbxError::custom(std::move(header).error()));
  auto version_node = get_by_name(nodes, *header, "FBXVersion");
  if (!version_node) return std::unexpected(FbxError::custom(std::move(version_node).error()));
  auto version_attribute = get_attrib(**version_node, 0);
  if (!version_attribute) return std::unexpected(FbxError::custom(std::move(version_attribute).error()));
  auto version = (*version_attribute)->as_i32();
  if (!version) return std::unexpected(FbxError::custom(version.error().to_string()));
  if (*version < kMinBinaryVersion) return std::unexpected(FbxError::unsupported_version(*version));

  FbxScene scene;
  std::unordered_map<i64, ComponentHandle> by_id;
  // A file without objects or connections has nothing to convert, and nothing to link.
  if (const NodeHandle objects = document.find_child(document.root, "Objects"); objects.is_some()) {
    for (const NodeHandle child : nodes.borrow(objects).children) {
      auto id_attribute = get_attrib(nodes.borrow(child), 0);
      if (!id_attribute) return std::unexpected(FbxError::custom(std::move(id_attribute).error()));
      auto id = (*id_attribute)->as_i64();
      if (!id) return std::unexpected(FbxError::custom(id.error().to_string()));
      auto component = read_object(nodes, child);
      if (!component) return std::unexpected(std::move(component).error());
      if (!*component) continue;
      by_id[*id] = scene.components.spawn(std::move(**component));
    }
  }
  if (const NodeHandle connections = document.find_child(document.root, "Connections"); connections.is_some()) {
    for (const NodeHandle c : nodes.borrow(connections).children) {
      const FbxNode& connection = nodes.borrow(c);
      std::optional<i64> ids[2];
      for (usize k = 0; k < 2; ++k) {
        auto attribute = get_attrib(connection, k + 1);
        if (!attribute) return std::unexpected(FbxError::custom(std::move(attribute).error()));
        auto id = (*attribute)->as_i64();
        if (!id) return std::unexpected(FbxError::custom(id.error().to_string()));
        ids[k] = *id;
      }
      std::string property;
      if (connection.attributes.size() >= 4) {
        auto text = connection.attributes[3].as_string();
        if (text) property = std::move(*text);
      }
      const auto child = by_id.find(*ids[0]);
      const auto parent = by_id.find(*ids[1]);
      // An object connected to itself has no parent to be linked under.
      if (child == by_id.end() || parent == by_id.end() || child->second == parent->second) continue;
      auto [parent_component, child_component] = scene.components.borrow_two_mut(parent->second, child->second);
      link(parent_component, child_component, child->second, property);
      if (auto* cluster = parent_component.as_mut<FbxCluster>(); cluster && child_component.as<FbxModel>()) {
        child_component.as_mut<FbxModel>()->inv_bind_transform = cluster->transform;
      }
    }
  }
  return scene;
}

}  // namespace torvu::fbx
