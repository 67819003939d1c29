/*
 * Serialises a GltfDocument into one GLB byte array: a header, a JSON chunk and, if there is
 * binary data, a BIN chunk. to_glb first runs check, and the later steps rely on what it
 * established, such as non-empty key lists and indices in range. A Writer then collects the JSON
 * and the binary buffer side by side; each call that stores data returns the index that the JSON
 * written next refers to. Chunk sizes are computed last, after padding, because the header must
 * state them exactly.
 */
#include "varlen-tools/gltf_builder.hpp"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

namespace varlen::tools {

namespace gltf_builder_detail {

// glTF binary data is little-endian, and Writer::view copies numbers from memory unconverted.
static_assert(std::endian::native == std::endian::little, "the binary chunk is written in memory order");

using nlohmann::json;

constexpr u32 kMagic = 0x46546C67;      // "glTF"
constexpr u32 kChunkJson = 0x4E4F534A;  // "JSON"
constexpr u32 kChunkBin = 0x004E4942;   // "BIN\0"
constexpr u32 kArrayBuffer = 34962;
constexpr u32 kElementArrayBuffer = 34963;
constexpr u32 kUnsignedShort = 5123;
constexpr u32 kUnsignedInt = 5125;
constexpr u32 kFloat = 5126;
constexpr u32 kNearest = 9728;
constexpr u32 kLinear = 9729;
constexpr u32 kLinearMipmapLinear = 9987;
constexpr u32 kClampToEdge = 33071;
constexpr u32 kRepeat = 10497;

// The shortest decimal text of the float, so that the JSON does not show the float's widening
// to double (0.1 and not 0.10000000149011612) and reads back to the same float.
json number(f32 value) {
  // The shortest text of a float needs about 15 characters at most, so the buffer cannot run out
  // and the error code can be ignored.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  double widened = 0.0;
  // Parsing the text as a double gives the double nearest to 0.1, which the JSON library prints as
  // 0.1 again.
  std::from_chars(text, end, widened);
  (void)ec;
  return json(widened);
}

json vec(std::initializer_list<f32> values) {
  json out = json::array();
  for (f32 v : values) out.push_back(number(v));
  return out;
}

// Lowest byte first: 0x00000102 is stored as 02 01 00 00. This is also why kMagic reads "glTF" in
// the file.
void put_u32(std::vector<u8>& out, u32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

// Holds the two halves of the file while they grow together. Views and accessors are only
// appended, so an index handed out by view or accessor stays valid.
class Writer {
 public:
  json document = json::object();
  std::vector<u8> bin;

  Writer() {
    document["bufferViews"] = json::array();
    document["accessors"] = json::array();
  }

  // Appends raw bytes as a new buffer view and returns its index. The start is padded to a
  // multiple of 4, the alignment that float data needs: after three 16-bit indices (6 bytes) the
  // next view starts at 8, while the first one's byteLength stays 6. Data that is neither vertices
  // nor indices passes no target.
  usize view(const void* data, usize bytes, std::optional<u32> target) {
    while (bin.size() % 4 != 0) bin.push_back(0);
    const usize offset = bin.size();
    bin.resize(offset + bytes);
    // An empty vector may supply a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (bytes > 0) std::memcpy(bin.data() + offset, data, bytes);
    json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
    if (target) v["target"] = *target;
    document["bufferViews"].push_back(std::move(v));
    return document["bufferViews"].size() - 1;
  }

  // T has to be tightly packed and match component and type, for example glm::vec2 with kFloat and
  // "VEC2", because no stride is written and nothing here compares them. The count is in elements,
  // not in single numbers. Entries of extra are merged into the accessor.
  template <class T>
  usize accessor(const std::vector<T>& data, u32 component, std::string_view type, std::optional<u32> target,
                 json extra = json::object()) {
    json a = {{"bufferView", view(data.data(), data.size() * sizeof(T), target)},
              {"componentType", component},
              {"count", data.size()},
              {"type", type}};
    for (auto& [key, value] : extra.items()) a[key] = value;
    document["accessors"].push_back(std::move(a));
    return document["accessors"].size() - 1;
  }

  // glTF requires min and max on POSITION, so positions ask for bounds and normals do not. The
  // bounds start inverted so that the first point replaces both; check has already refused
  // primitives without vertices.
  usize vec3_accessor(const std::vector<glm::vec3>& data, std::optional<u32> target, bool bounds) {
    json extra = json::object();
    if (bounds) {
      glm::vec3 low(std::numeric_limits<f32>::max()), high(std::numeric_limits<f32>::lowest());
      for (const glm::vec3& p : data) {
        low = glm::min(low, p);
        high = glm::max(high, p);
      }
      extra["min"] = vec({low.x, low.y, low.z});
      extra["max"] = vec({high.x, high.y, high.z});
    }
    return accessor(data, kFloat, "VEC3", target, std::move(extra));
  }
};

// Converts to an std::expected of any value type, so check and to_glb share it.
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// Checks what the JSON cannot express: indices within their arrays, streams of equal length.
std::expected<void, std::string> check(const GltfDocument& d) {
  for (const GltfTexture& t : d.textures)
    if (t.image >= d.images.size()) return fail("a texture names an image that does not exist");
  for (const GltfMaterial& m : d.materials) {
    if (m.base_color_texture && *m.base_color_texture >= d.textures.size())
      return fail(fmt::format("material '{}' names a texture that does not exist", m.name));
    if (m.emissive_texture && *m.emissive_texture >= d.textures.size())
      return fail(fmt::format("material '{}' names a texture that does not exist", m.name));
  }
  for (const GltfMesh& mesh : d.meshes) {
    if (mesh.primitives.empty()) return fail(fmt::format("mesh '{}' has no primitives", mesh.name));
    for (const GltfPrimitive& p : mesh.primitives) {
      const usize n = p.positions.size();
      if (n == 0 || p.indices.empty() || p.indices.size() % 3 != 0)
        return fail(fmt::format("mesh '{}' has a primitive without triangles", mesh.name));
      // The first texture coordinates are mandatory, the second optional. Joints and weights must
      // both be present, one per vertex, or both be absent.
      if (p.normals.size() != n || p.tex0.size() != n || (!p.tex1.empty() && p.tex1.size() != n) ||
          p.joints.size() != p.weights.size() || (!p.joints.empty() && p.joints.size() != n))
        return fail(fmt::format("mesh '{}' has vertex streams of different lengths", mesh.name));
      // This bound is also what lets to_glb narrow indices to 16 bits without loss.
      for (u32 i : p.indices)
        if (i >= n) return fail(fmt::format("mesh '{}' has an index beyond its vertices", mesh.name));
      if (p.material >= d.materials.size())
        return fail(fmt::format("mesh '{}' names a material that does not exist", mesh.name));
    }
  }
  for (const GltfNode& node : d.nodes) {
    if ((node.mesh && *node.mesh >= d.meshes.size()) || (node.skin && *node.skin >= d.skins.size()) ||
        (node.light && *node.light >= d.lights.size()))
      return fail(fmt::format("node '{}' names a mesh, skin or light that does not exist", node.name));
    for (usize child : node.children)
      if (child >= d.nodes.size()) return fail(fmt::format("node '{}' has a child that does not exist", node.name));
  }
  for (const GltfSkin& skin : d.skins) {
    if (skin.joints.empty() || skin.joints.size() != skin.inverse_bind_matrices.size())
      return fail(fmt::format("skin '{}' needs one inverse bind matrix per joint", skin.name));
    for (usize joint : skin.joints)
      if (joint >= d.nodes.size()) return fail(fmt::format("skin '{}' names a node that does not exist", skin.name));
  }
  for (const GltfAnimation& animation : d.animations) {
    for (const GltfChannel& c : animation.channels) {
      if (c.node >= d.nodes.size() || c.times.empty() || c.times.size() != c.values.size())
        return fail(fmt::format("animation '{}' has a channel without matching keys", animation.name));
      // Written as a negated comparison so that a NaN fails as well as an equal or smaller time:
      // 0, 1, 1 is refused at the third key.
      for (usize i = 1; i < c.times.size(); ++i)
        if (!(c.times[i] > c.times[i - 1]))
          return fail(fmt::format("animation '{}' has key times that do not increase", animation.name));
    }
  }
  for (usize root : d.roots)
    if (root >= d.nodes.size()) return fail("a scene root does not exist");
  return {};
}

// Coordinate set 0 is the glTF default and is left out.
json texture_info(usize texture, usize tex_coord) {
  json info = {{"index", texture}};
  if (tex_coord != 0) info["texCoord"] = tex_coord;
  return info;
}

}  // namespace gltf_builder_detail

using namespace gltf_builder_detail;

std::expected<std::vector<u8>, std::string> to_glb(const GltfDocument& d) {
  if (auto valid = check(d); !valid) return std::unexpected(valid.error());
  Writer w;
  json& doc = w.document;
  doc["asset"] = {{"version", "2.0"}, {"generator", d.generator}};
  doc["scene"] = 0;

  if (!d.images.empty()) {
    json images = json::array(), samplers = json::array(), textures = json::array();
    for (const GltfImage& image : d.images)
      images.push_back({{"name", image.name},
                        {"mimeType", "image/png"},
                        {"bufferView", w.view(image.png.data(), image.png.size(), std::nullopt)}});
    // Each texture gets a sampler of its own, so sampler and texture indices coincide.
    for (const GltfTexture& t : d.textures) {
      samplers.push_back({{"magFilter", t.nearest ? kNearest : kLinear},
                          {"minFilter", t.nearest ? kNearest : kLinearMipmapLinear},
                          {"wrapS", t.clamp ? kClampToEdge : kRepeat},
                          {"wrapT", t.clamp ? kClampToEdge : kRepeat}});
      textures.push_back({{"source", t.image}, {"sampler", samplers.size() - 1}});
    }
    doc["images"] = std::move(images);
    doc["samplers"] = std::move(samplers);
    doc["textures"] = std::move(textures);
  }

  json materials = json::array();
  for (const GltfMaterial& m : d.materials) {
    json pbr = {{"baseColorFactor", vec({m.base_color.r, m.base_color.g, m.base_color.b, m.base_color.a})},
                {"metallicFactor", number(m.metallic)},
                {"roughnessFactor", number(m.roughness)}};
    if (m.base_color_texture) pbr["baseColorTexture"] = texture_info(*m.base_color_texture, 0);
    json material = {{"name", m.name}, {"pbrMetallicRoughness", std::move(pbr)}};
    if (m.emissive_texture)
      material["emissiveTexture"] = texture_info(*m.emissive_texture, m.emissive_tex_coord);
    // A missing factor means zero in glTF, so an emissive texture without one adds no light. The
    // lightmap materials of write_map_glb depend on this.
    if (m.emissive != glm::vec3(0.0f)) material["emissiveFactor"] = vec({m.emissive.r, m.emissive.g, m.emissive.b});
    // Without this key glTF treats the material as opaque and ignores the alpha in
    // baseColorFactor.
    if (m.blend) material["alphaMode"] = "BLEND";
    if (m.double_sided) material["doubleSided"] = true;
    materials.push_back(std::move(material));
  }
  if (!materials.empty()) doc["materials"] = std::move(materials);

  json meshes = json::array();
  for (const GltfMesh& mesh : d.meshes) {
    json primitives = json::array();
    for (const GltfPrimitive& p : mesh.primitives) {
      json attributes = {{"POSITION", w.vec3_accessor(p.positions, kArrayBuffer, true)},
                         {"NORMAL", w.vec3_accessor(p.normals, kArrayBuffer, false)},
                         {"TEXCOORD_0", w.accessor(p.tex0, kFloat, "VEC2", kArrayBuffer)}};
      if (!p.tex1.empty()) attributes["TEXCOORD_1"] = w.accessor(p.tex1, kFloat, "VEC2", kArrayBuffer);
      if (!p.joints.empty()) {
        attributes["JOINTS_0"] = w.accessor(p.joints, kUnsignedShort, "VEC4", kArrayBuffer);
        attributes["WEIGHTS_0"] = w.accessor(p.weights, kFloat, "VEC4", kArrayBuffer);
      }
      usize indices = 0;
      // 16-bit indices take half the space. With 65535 vertices the highest index is 65534, so the
      // value 65535, which glTF reserves, never appears; from 65536 vertices on, 32-bit indices
      // are used.
      if (p.positions.size() <= std::numeric_limits<u16>::max()) {
        const std::vector<u16> narrow(p.indices.begin(), p.indices.end());
        indices = w.accessor(narrow, kUnsignedShort, "SCALAR", kElementArrayBuffer);
      } else {
        indices = w.accessor(p.indices, kUnsignedInt, "SCALAR", kElementArrayBuffer);
      }
      // Mode 4 means separate triangles, which is why check wants an index count divisible by 3.
      primitives.push_back({{"attributes", std::move(attributes)},
                            {"indices", indices},
                            {"material", p.material},
                            {"mode", 4}});
    }
    meshes.push_back({{"name", mesh.name}, {"primitives", std::move(primitives)}});
  }
  if (!meshes.empty()) doc["meshes"] = std::move(meshes);

  json nodes = json::array();
  for (const GltfNode& node : d.nodes) {
    json n = {{"name", node.name}};
    if (node.translation != glm::vec3(0.0f))
      n["translation"] = vec({node.translation.x, node.translation.y, node.translation.z});
    // glm's constructor takes w first, whereas glTF stores x, y, z, w. Like the translation and
    // scale, an identity value is the default and is omitted.
    if (node.rotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
      n["rotation"] = vec({node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w});
    if (node.scale != glm::vec3(1.0f)) n["scale"] = vec({node.scale.x, node.scale.y, node.scale.z});
    if (node.mesh) n["mesh"] = *node.mesh;
    if (node.skin) n["skin"] = *node.skin;
    if (node.light) n["extensions"] = {{"KHR_lights_punctual", {{"light", *node.light}}}};
    if (!node.children.empty()) n["children"] = node.children;
    // The light extension has no field for this angle, so it travels in the node's extras.
    if (node.sun_angle) n["extras"] = {{"sun_angle", number(*node.sun_angle)}};
    nodes.push_back(std::move(n));
  }
  doc["nodes"] = std::move(nodes);
  doc["scenes"] = json::array({{{"name", d.scene_name}, {"nodes", d.roots}}});

  if (!d.lights.empty()) {
    json lights = json::array();
    for (const GltfLight& light : d.lights) {
      // Indexed by the enum's value, so the order must match GltfLight::Type.
      static constexpr std::string_view kTypes[] = {"directional", "point", "spot"};
      json l = {{"name", light.name},
                {"type", kTypes[static_cast<usize>(light.type)]},
                {"color", vec({light.color.r, light.color.g, light.color.b})},
                {"intensity", number(light.intensity)}};
      if (light.range) l["range"] = number(*light.range);
      if (light.type == GltfLight::Type::Spot)
        l["spot"] = {{"innerConeAngle", number(light.inner_cone)}, {"outerConeAngle", number(light.outer_cone)}};
      lights.push_back(std::move(l));
    }
    // A file has to declare each extension it uses; the nodes above refer to this light list by
    // index.
    doc["extensionsUsed"] = json::array({"KHR_lights_punctual"});
    doc["extensions"] = {{"KHR_lights_punctual", {{"lights", std::move(lights)}}}};
  }

  if (!d.skins.empty()) {
    json skins = json::array();
    for (const GltfSkin& skin : d.skins) {
      json s = {{"name", skin.name},
                {"joints", skin.joints},
                {"inverseBindMatrices", w.accessor(skin.inverse_bind_matrices, kFloat, "MAT4", std::nullopt)}};
      if (skin.skeleton) s["skeleton"] = *skin.skeleton;
      skins.push_back(std::move(s));
    }
    doc["skins"] = std::move(skins);
  }

  if (!d.animations.empty()) {
    json animations = json::array();
    for (const GltfAnimation& animation : d.animations) {
      // Channels of one clip usually share their key times: one accessor per distinct list.
      std::map<std::vector<f32>, usize> inputs;
      json samplers = json::array(), channels = json::array();
      for (const GltfChannel& c : animation.channels) {
        // The whole list of times is the key: three channels with times 0, 0.5, 1 share one input
        // accessor and have three outputs. The 0 is a placeholder, replaced at once for a new
        // list.
        auto [it, fresh] = inputs.try_emplace(c.times, 0);
        // First and last key serve as min and max because check has made sure that the times
        // increase.
        if (fresh)
          it->second = w.accessor(c.times, kFloat, "SCALAR", std::nullopt,
                                  {{"min", vec({c.times.front()})}, {"max", vec({c.times.back()})}});
        usize output = 0;
        std::string_view path;
        if (c.path == GltfChannel::Path::Rotation) {
          output = w.accessor(c.values, kFloat, "VEC4", std::nullopt);
          path = "rotation";
        } else {
          // Keys are stored as four components, but glTF wants three for translation and scale, so
          // w is dropped.
          std::vector<glm::vec3> xyz;
          xyz.reserve(c.values.size());
          for (const glm::vec4& v : c.values) xyz.emplace_back(v.x, v.y, v.z);
          output = w.accessor(xyz, kFloat, "VEC3", std::nullopt);
          path = c.path == GltfChannel::Path::Translation ? "translation" : "scale";
        }
        samplers.push_back({{"input", it->second}, {"output", output}, {"interpolation", "LINEAR"}});
        // Sampler indices count within this animation, since the list starts afresh for each one.
        channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", c.node}, {"path", path}}}});
      }
      animations.push_back({{"name", animation.name}, {"samplers", std::move(samplers)}, {"channels", std::move(channels)}});
    }
    doc["animations"] = std::move(animations);
  }

  if (w.bin.empty()) {
    doc.erase("bufferViews");
    doc.erase("accessors");
  } else {
    while (w.bin.size() % 4 != 0) w.bin.push_back(0);
    // Set after the padding, so that the buffer's length equals the BIN chunk's.
    doc["buffers"] = json::array({{{"byteLength", w.bin.size()}}});
  }

  std::string text;
  // dump throws when a string, such as a shape's name, is not valid UTF-8; the caller gets an
  // error result instead of the exception.
  try {
    text = doc.dump();
  } catch (const std::exception& e) {
    return fail(fmt::format("cannot write the document: {}", e.what()));
  }
  while (text.size() % 4 != 0) text.push_back(' ');
  // 12 bytes of file header, then 8 of chunk header before each chunk. JSON of 101 bytes is padded
  // with spaces to 104; with 40 bytes of binary data the total is 12 + 8 + 104 + 8 + 40 = 172.
  const usize total = 12 + 8 + text.size() + (w.bin.empty() ? 0 : 8 + w.bin.size());
  // GLB lengths are 32-bit, and once the total fits, the casts below cannot truncate.
  // write_map_glb searches for the words "more than a GLB file can hold", so keep them in step.
  if (total > std::numeric_limits<u32>::max())
    return fail(fmt::format("the file needs {} bytes, more than a GLB file can hold", total));

  std::vector<u8> file;
  file.reserve(total);
  put_u32(file, kMagic);
  put_u32(file, 2);
  put_u32(file, static_cast<u32>(total));
  // A chunk's length leaves out its own 8-byte header, whereas the total above covers the whole
  // file.
  put_u32(file, static_cast<u32>(text.size()));
  put_u32(file, kChunkJson);
  file.insert(file.end(), text.begin(), text.end());
  if (!w.bin.empty()) {
    put_u32(file, static_cast<u32>(w.bin.size()));
    put_u32(file, kChunkBin);
    file.insert(file.end(), w.bin.begin(), w.bin.end());
  }
  return file;
}

}  // namespace varlen::tools
