/*
 * Reads the punctual lights out of a map's glTF document and rebuilds them as engine lights.
 * read_map_lights parses the file and flattens its node trees into a list, choose_sun picks one
 * directional light from that list, and build_map_lights takes both results and adds the sun and
 * the point and spot lights to the graph. The list order matters, because the first directional
 * light becomes the sun. remove_imported_lights is separate: it deletes the light nodes below a
 * given root, so that root must not contain runtime lights that should stay.
 */
#include "client/map/glb_lights.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/json.hpp"
#include "game/log.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/glb.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"

namespace varlen::client::glb_lights {
namespace glb_lights_detail {

using game::u32;
using game::u64;

constexpr std::string_view kTarget = "client::game_map_load";
constexpr f32 kDegreesPerRadian = 57.29578f;

// Assembles a little-endian value whatever the host's byte order: bytes 01 02 00 00 give 1 + 2 *
// 256 = 513. The inner cast to u8 stops a negative char from being sign-extended over the higher
// bytes.
u32 read_u32(const char* bytes) {
  return static_cast<u32>(static_cast<u8>(bytes[0])) | static_cast<u32>(static_cast<u8>(bytes[1])) << 8 |
         static_cast<u32>(static_cast<u8>(bytes[2])) << 16 |
         static_cast<u32>(static_cast<u8>(bytes[3])) << 24;
}

// The document of a GLB container read from its header and JSON chunk only, or of a JSON file.
std::expected<torvu::gltf::Document, std::string> read_document(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return std::unexpected(std::string("cannot open the file"));
  // One read fetches the container header and the first chunk's header together. In this buffer
  // offset 8 holds the total length, 12 the chunk length and 16 the chunk type.
  char header[torvu::gltf::kGlbHeaderSize + torvu::gltf::kGlbChunkHeaderSize] = {};
  in.read(header, sizeof header);
  // A short read is not an error yet, since a small plain JSON file may hold fewer bytes than the
  // two headers. Only the GLB branch insists on the full size.
  const auto got = static_cast<usize>(in.gcount());
  std::string json;
  if (got >= 4 && read_u32(header) == torvu::gltf::kGlbMagic) {
    if (got < sizeof header) return std::unexpected(std::string("GLB container: truncated header"));
    const u32 total = read_u32(header + 8);
    const u32 chunk_length = read_u32(header + 12);
    if (read_u32(header + 16) != torvu::gltf::kGlbChunkJson)
      return std::unexpected(std::string("GLB container: the first chunk is not JSON"));
    // The sum is done in 64 bits so that a chunk length near the 32-bit limit cannot wrap around
    // and pass. The two headers take 20 bytes, so a declared total of 1000 admits a chunk of at
    // most 980.
    if (static_cast<u64>(chunk_length) + sizeof header > total)
      return std::unexpected(std::string("GLB container: the JSON chunk runs past the declared length"));
    json.resize(chunk_length);
    in.read(json.data(), static_cast<std::streamsize>(chunk_length));
    if (static_cast<u64>(in.gcount()) != chunk_length)
      return std::unexpected(std::string("GLB container: the file ends inside the JSON chunk"));
    while (!json.empty() && (json.back() == '\0' || json.back() == ' ')) json.pop_back();
  } else {
    // The bytes consumed while looking for the magic number are the start of the JSON text, so
    // they go in before the rest of the stream.
    json.assign(header, got);
    json.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(std::string("read error"));
  }
  auto document = torvu::gltf::read_gltf_json(json);
  if (!document) return std::unexpected(document.error().to_string());
  // Rejected here because light_info maps anything that is neither directional nor spot to a point
  // light, which would hide an unknown type.
  for (usize i = 0; i < document->lights.size(); ++i) {
    if (document->lights[i].type == torvu::gltf::LightType::Unknown)
      return std::unexpected(
          fmt::format("glTF: /extensions/KHR_lights_punctual/lights/{}: unknown light type", i));
  }
  return std::move(*document);
}

// An explicit matrix wins over the separate parts. Otherwise the product applies scale first, then
// rotation, then translation, so the translation itself is neither scaled nor rotated.
glm::mat4 local_matrix(const torvu::gltf::Node& node) {
  if (node.matrix) return *node.matrix;
  return glm::translate(glm::mat4(1.0f), node.translation) * glm::mat4_cast(node.rotation) *
         glm::scale(glm::mat4(1.0f), node.scale);
}

// The extras arrive as raw JSON text and are parsed here. Absent or malformed extras, a value that
// is not an object, and a missing or non-numeric "sun_angle" all end at the default, so none of
// them stops the map from loading.
f32 sun_angle_of(const torvu::gltf::Node& node) {
  if (!node.extras) return kDefaultSunAngle;
  auto extras = game::json::parse(*node.extras);
  if (!extras || extras->kind() != game::json::Value::Kind::Object) return kDefaultSunAngle;
  const game::json::Value* value = extras->find("sun_angle");
  if (value == nullptr || value->kind() != game::json::Value::Kind::Number) return kDefaultSunAngle;
  return static_cast<f32>(value->as_number().as_f64());
}

// The node must have a light, because its index is dereferenced without a test; walk checks that
// before calling.
LightInfo light_info(const torvu::gltf::Document& document, const torvu::gltf::Node& node,
                     const glm::mat4& world) {
  const torvu::gltf::Light& light = document.lights[*node.light];
  LightInfo info;
  info.name = node.name.value_or("<unnamed>");
  switch (light.type) {
    case torvu::gltf::LightType::Directional:
      info.kind.tag = LightKindTag::Directional;
      break;
    case torvu::gltf::LightType::Spot:
      info.kind = {LightKindTag::Spot, light.inner_cone_angle, light.outer_cone_angle};
      break;
    default:
      info.kind.tag = LightKindTag::Point;
      break;
  }
  // The translation column is the node's world position, divided by w in case an explicit matrix
  // is not affine.
  glm::vec3 position(world[3]);
  if (world[3][3] != 0.0f) position /= world[3][3];
  info.position = position;
  // A glTF light shines along its node's local -Z, so the negated third column is its world
  // direction. Normalising takes out the node's scale: a column of (0, 0, 2) gives (0, 0, -1). A
  // column of nearly zero length has no direction and becomes straight down.
  const glm::vec3 v = -glm::vec3(world[2]);
  const f32 length = glm::length(v);
  info.direction = length <= 1e-6f ? glm::vec3(0.0f, -1.0f, 0.0f) : v / length;
  info.color = light.color;
  info.intensity = light.intensity;
  // A light with no range in the file gets 100 before the upper limit is applied.
  info.range = std::min(light.range.value_or(100.0f), kMaxLightRange);
  info.sun_angle = sun_angle_of(node);
  return info;
}

torvu::Transform placed(glm::vec3 position, glm::quat rotation) {
  return torvu::TransformBuilder().with_local_position(position).with_local_rotation(rotation).build();
}

torvu::Color rgba(std::array<u8, 3> c) { return torvu::Color{c[0], c[1], c[2], 255}; }
std::array<u8, 3> bytes_of(glm::vec3 c) { return {color_byte(c.x), color_byte(c.y), color_byte(c.z)}; }

// The sun's direction normalised; a map error when that is not a unit vector (zero or not finite).
std::expected<glm::vec3, game::MapError> unit_sun_direction(glm::vec3 direction) {
  const glm::vec3 d = direction / glm::length(direction);
  const f32 d_length = glm::length(d);
  // Normalising a zero vector divides zero by zero, and the NaN components fail the finite test.
  // The length test is written as a negated comparison so that a NaN length fails too.
  if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) ||
      !(std::abs(d_length - 1.0f) < 0.01f))
    return std::unexpected(game::MapError{fmt::format(
        "sun_dir not unit after normalize: [{}, {}, {}] (len={}); map sun_config produced a degenerate "
        "vector",
        d.x, d.y, d.z, d_length)});
  return d;
}

// "SunLight", its up axis turned against the sun's unit direction `lights.sun_dir` (`direction` is
// that direction as the map gave it, for the log).
NodeHandle build_sun(torvu::Graph& graph, const MapLights& lights, glm::vec3 direction) {
  // The light's up axis has to point towards the sun, opposite to the direction the light travels.
  // For sun_dir (0, -1, 0) that is (0, 1, 0) and no turn is needed. sun_dir must already be a unit
  // vector, as rotation_from_y takes the arc cosine of a dot product.
  const glm::vec3 t = -lights.sun_dir;
  const glm::quat q = rotation_from_y(t);
  VLOG_INFO(
      kTarget,
      "Creating sun light: dir=({:.3f},{:.3f},{:.3f}) target_up=({:.3f},{:.3f},{:.3f}) color=({},{},{}) "
      "intensity={:.2f}",
      direction.x, direction.y, direction.z, t.x, t.y, t.z, lights.sun_color[0], lights.sun_color[1],
      lights.sun_color[2], lights.sun_intensity);
  torvu::CsmOptions csm;
  csm.split_options = torvu::FrustumSplitOptions::absolute({15.0f, 50.0f, 100.0f});
  csm.shadow_bias = 0.00025f;
  const NodeHandle sun =
      torvu::DirectionalLightBuilder(
          torvu::BaseLightBuilder(
              torvu::BaseBuilder().with_name("SunLight").with_local_transform(placed(glm::vec3(0.0f), q)))
              .with_color(rgba(lights.sun_color))
              .with_intensity(lights.sun_intensity)
              .with_scatter_factor(glm::vec3(0.03f))
              .with_scatter_enabled(true))
          .with_csm_options(csm)
          .build(graph);
  // The global transform of the new node has to be refreshed before its up column is read, or the
  // log below would compare a stale axis with the expected one.
  graph.update_hierarchical_data_for_descendants(graph.root());
  const glm::vec3 up(graph[sun].base().global_transform()[1]);
  VLOG_INFO(kTarget,
            "Sun emit_direction (node.up) = ({:.3f}, {:.3f}, {:.3f}) expected ({:.3f}, {:.3f}, {:.3f})", up.x,
            up.y, up.z, t.x, t.y, t.z);
  return sun;
}

// What a point and a spot light share: the node's name and place, colour, intensity, scatter.
torvu::BaseLightBuilder runtime_light_base(const LightInfo& light, glm::quat rotation) {
  // The colour is reduced to 8 bits per channel here, while the intensity stays a float and
  // carries the brightness.
  return torvu::BaseLightBuilder(
             torvu::BaseBuilder().with_name(light.name).with_local_transform(placed(light.position, rotation)))
      .with_color(rgba(bytes_of(light.color)))
      .with_intensity(runtime_intensity(light.intensity))
      .with_scatter_factor(glm::vec3(0.03f))
      .with_scatter_enabled(true);
}

// A point light shines equally in all directions, so it gets the identity rotation, and its range
// becomes the engine light's radius.
NodeHandle build_point_light(torvu::Graph& graph, const LightInfo& light) {
  const f32 runtime = runtime_intensity(light.intensity);
  VLOG_INFO(kTarget,
            "[MAP] point '{}': pos=({:.2f},{:.2f},{:.2f}) intensity={:.1f} cd → blender_energy≈{:.2f} → "
            "runtime={:.2f}, "
            "range={:.2f} m",
            light.name, light.position.x, light.position.y, light.position.z, light.intensity, runtime, runtime,
            light.range);
  return torvu::PointLightBuilder(runtime_light_base(light, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
      .with_shadow_bias(0.025f)
      .with_radius(light.range)
      .build(graph);
}

// A spot light's up axis points back along its direction; its cone angles are the file's
// half-angles doubled.
NodeHandle build_spot_light(torvu::Graph& graph, const LightInfo& light) {
  const f32 runtime = runtime_intensity(light.intensity);
  const glm::vec3 towards = -light.direction;
  const f32 length = glm::length(towards);
  // light_info always supplies a non-zero direction for valid input; the test guards the division
  // for a LightInfo filled in some other way.
  const glm::quat rotation =
      length > 0.0f ? rotation_from_y(towards / length) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const f32 hotspot = 2.0f * light.kind.inner_cone_angle;
  const f32 falloff = 2.0f * light.kind.outer_cone_angle;
  VLOG_INFO(kTarget,
            "[MAP] spot '{}': intensity={:.1f} cd → blender_energy≈{:.2f} → runtime={:.2f}, range={:.2f} m, "
            "hotspot={:.1f}° outer={:.1f}°",
            light.name, light.intensity, runtime, runtime, light.range, hotspot * kDegreesPerRadian,
            falloff * kDegreesPerRadian);
  return torvu::SpotLightBuilder(runtime_light_base(light, rotation))
      .with_shadow_bias(0.00005f)
      .with_distance(light.range)
      .with_hotspot_cone_angle(hotspot)
      .with_falloff_angle_delta(falloff)
      .with_cookie_texture(std::nullopt)
      .build(graph);
}

}  // namespace glb_lights_detail

using namespace glb_lights_detail;

// Clamps to 0..1 and then truncates rather than rounds: 0.5 becomes 127.5 and is stored as 127,
// and only 1.0 or more reaches 255.
u8 color_byte(f32 channel) {
  // NaN compares false both ways and ends at 0.
  const f32 clamped = channel > 1.0f ? 1.0f : (channel > 0.0f ? channel : 0.0f);
  return static_cast<u8>(clamped * 255.0f);
}

// A source of one candela in every direction emits 4π lumens, so the product is the total flux,
// which is then scaled to the engine's unit.
f32 runtime_intensity(f32 candela) { return candela * kFourPi / kLumensPerIntensity; }

glm::quat rotation_from_y(glm::vec3 target) {
  const glm::vec3 y(0.0f, 1.0f, 0.0f);
  const glm::vec3 axis = glm::cross(y, target);
  const f32 dot = glm::dot(y, target);
  constexpr f32 kTiny = 1.4210855e-14f;  // 2^-46
  if (glm::dot(axis, axis) <= kTiny || std::abs(dot) >= 1.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // The quaternion is built from the axis and half of the angle. For target (1, 0, 0) the axis is
  // (0, 0, -1), the dot product is 0 and the angle 90 degrees, which gives w = 0.707 and z =
  // -0.707. The target must be a unit vector for the arc cosine to be the true angle.
  const f32 angle = std::acos(dot);
  const glm::vec3 xyz = glm::normalize(axis) * std::sin(angle / 2.0f);
  return glm::quat(std::cos(angle / 2.0f), xyz.x, xyz.y, xyz.z);
}

// Depth-first walk with its own stack, so a deep node tree does not use up the call stack. Each
// entry carries the world matrix of its parent, and lights are appended to the list in the order
// in which their nodes are visited.
void walk(const torvu::gltf::Document& document, usize node, const glm::mat4& parent,
          std::vector<LightInfo>& list) {
  std::vector<std::pair<usize, glm::mat4>> stack{{node, parent}};
  while (!stack.empty()) {
    // The entry is copied, not referenced, because pop_back destroys it on the next line.
    const auto [index, above] = stack.back();
    stack.pop_back();
    const torvu::gltf::Node& n = document.nodes[index];
    const glm::mat4 world = above * local_matrix(n);
    if (n.light) list.push_back(light_info(document, n, world));
    // Children are pushed last to first so that the first one is popped first. This keeps document
    // order, on which the choice of the sun depends.
    for (auto child = n.children.rbegin(); child != n.children.rend(); ++child)
      stack.emplace_back(*child, world);
  }
}

// A file that cannot be read is only warned about and gives an empty list, from which
// build_map_lights still makes a default sun.
std::vector<LightInfo> read_map_lights(std::string_view map_path) {
  std::vector<LightInfo> lights;
  auto document = read_document(map_path);
  if (!document) {
    VLOG_WARN("client::glb_lights", "[GLB-LIGHTS] failed to re-open {} for light extraction: {}", map_path,
              document.error());
  } else {
    // The roots of every scene in the document are walked, not just those of its default scene.
    for (const torvu::gltf::Scene& scene : document->scenes)
      for (usize root : scene.nodes) walk(*document, root, glm::mat4(1.0f), lights);
  }
  VLOG_INFO(kTarget, "[MAP] {} KHR_lights_punctual lights found in {}", lights.size(), map_path);
  return lights;
}

// With no directional light in the list, chosen stays false and build_map_lights falls back to its
// own direction and the defaults of MapLights.
MapSun choose_sun(const std::vector<LightInfo>& lights) {
  MapSun sun;
  for (const LightInfo& light : lights) {
    if (light.kind.tag != LightKindTag::Directional) continue;
    if (sun.chosen) {
      VLOG_WARN(kTarget, "[MAP] multiple directional lights in GLB; keeping the first, ignoring '{}'",
                light.name);
      continue;
    }
    sun.chosen = true;
    sun.color = bytes_of(light.color);
    // The 4π factor of runtime_intensity is left out on purpose: glTF gives directional lights in
    // lux, not in candela.
    sun.intensity = light.intensity / kLumensPerIntensity;
    sun.direction = light.direction;
    VLOG_INFO(kTarget,
              "[MAP] sun (directional '{}'): dir=({:.3f},{:.3f},{:.3f}) color=({:.2f},{:.2f},{:.2f}) "
              "intensity={:.2f} "
              "angle={:.4f} rad",
              light.name, light.direction.x, light.direction.y, light.direction.z, light.color.x,
              light.color.y, light.color.z, light.intensity, light.sun_angle);
  }
  return sun;
}

std::expected<MapLights, game::MapError> build_map_lights(torvu::Graph& graph,
                                                          const std::vector<LightInfo>& lights,
                                                          const MapSun& sun) {
  MapLights out;
  glm::vec3 direction(0.0f, -1.0f, 0.0f);
  if (sun.chosen) {
    out.sun_color = sun.color;
    out.sun_intensity = sun.intensity;
    direction = sun.direction;
  } else {
    VLOG_WARN(kTarget, "No sun_config found in map, using default directional light");
  }
  // Checked before anything is built, so a degenerate direction returns an error with the graph
  // still unchanged.
  auto unit = unit_sun_direction(direction);
  if (!unit) return std::unexpected(std::move(unit.error()));
  // build_sun reads the direction, colour and intensity from out, so all three must be set before
  // the call.
  out.sun_dir = *unit;
  out.sun = build_sun(graph, out, direction);

  for (const LightInfo& light : lights) {
    switch (light.kind.tag) {
      // Skips every directional light, including the extra ones that choose_sun ignored, since the
      // sun was built above.
      case LightKindTag::Directional:
        continue;
      case LightKindTag::Point:
        out.lights.push_back(build_point_light(graph, light));
        ++out.point_count;
        break;
      default:
        out.lights.push_back(build_spot_light(graph, light));
        ++out.spot_count;
        break;
    }
  }
  if (!out.lights.empty()) {
    VLOG_INFO(kTarget, "[MAP] runtime lights instantiated: {} point, {} spot (sun is the directional)",
              out.point_count, out.spot_count);
    // These lights were added after the refresh inside build_sun, so their global transforms need
    // another one.
    graph.update_hierarchical_data_for_descendants(graph.root());
  }
  return out;
}

// Collects first and removes afterwards, so that no child list changes while it is being walked.
// The root itself is removed if it is a light. The result counts the topmost light nodes only, as
// lights nested below another light go with it unseen.
usize remove_imported_lights(torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> found;
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    if (!graph.try_get_node(h)) continue;
    if (graph.try_get_as<torvu::DirectionalLight>(h) || graph.try_get_as<torvu::PointLight>(h) ||
        graph.try_get_as<torvu::SpotLight>(h)) {
      found.push_back(h);
      continue;  // its subtree goes with it
    }
    for (NodeHandle child : graph[h].children()) stack.push_back(child);
  }
  for (NodeHandle h : found) graph.remove_node(h);
  VLOG_INFO(kTarget, "[MAP] removed {} imported light nodes from the map subtree", found.size());
  return found.size();
}

}  // namespace varlen::client::glb_lights
