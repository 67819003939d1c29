#include "varlen-tools/glb_writer.hpp"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "torvu-core/io.hpp"
#include "varlen-tools/map_geometry.hpp"

namespace varlen::tools {

namespace glb_writer_detail {

using nlohmann::json;

constexpr u32 kMagic = 0x46546C67;      // "glTF"
constexpr u32 kChunkJson = 0x4E4F534A;  // "JSON"
constexpr u32 kChunkBin = 0x004E4942;   // "BIN\0"
constexpr u32 kArrayBuffer = 34962;
constexpr u32 kElementArrayBuffer = 34963;
constexpr u32 kFloat = 5126;
constexpr u32 kUnsignedShort = 5123;
constexpr u32 kUnsignedInt = 5125;

void put_u32(std::vector<u8>& out, u32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

void pad_to_4(std::vector<u8>& bin, u8 fill) {
  while (bin.size() % 4 != 0) bin.push_back(fill);
}

// Appends raw little-endian data and returns its buffer view's index.
template <class T>
usize add_view(std::vector<u8>& bin, json& views, const std::vector<T>& data, u32 target) {
  pad_to_4(bin, 0);
  const usize offset = bin.size();
  const usize bytes = data.size() * sizeof(T);
  bin.resize(offset + bytes);
  std::memcpy(bin.data() + offset, data.data(), bytes);
  views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}, {"target", target}});
  return views.size() - 1;
}

json vec3_json(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }

// Writes the shape's mesh (three accessors over three views) and returns the mesh's index.
usize add_mesh(const MapShape& shape, std::vector<u8>& bin, json& document) {
  const ShapeGeometry geometry = shape_geometry(shape);
  json& views = document["bufferViews"];
  json& accessors = document["accessors"];

  glm::vec3 low(std::numeric_limits<f32>::max()), high(std::numeric_limits<f32>::lowest());
  for (const glm::vec3& p : geometry.positions) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const usize count = geometry.positions.size();
  accessors.push_back({{"bufferView", add_view(bin, views, geometry.positions, kArrayBuffer)},
                       {"componentType", kFloat},
                       {"count", count},
                       {"type", "VEC3"},
                       {"min", vec3_json(low)},
                       {"max", vec3_json(high)}});
  const usize positions = accessors.size() - 1;
  accessors.push_back({{"bufferView", add_view(bin, views, geometry.normals, kArrayBuffer)},
                       {"componentType", kFloat},
                       {"count", count},
                       {"type", "VEC3"}});
  const usize normals = accessors.size() - 1;

  usize index_view = 0;
  u32 index_type = kUnsignedInt;
  if (count <= std::numeric_limits<u16>::max()) {
    const std::vector<u16> narrow(geometry.indices.begin(), geometry.indices.end());
    index_view = add_view(bin, views, narrow, kElementArrayBuffer);
    index_type = kUnsignedShort;
  } else {
    index_view = add_view(bin, views, geometry.indices, kElementArrayBuffer);
  }
  accessors.push_back({{"bufferView", index_view},
                       {"componentType", index_type},
                       {"count", geometry.indices.size()},
                       {"type", "SCALAR"}});
  const usize indices = accessors.size() - 1;

  document["meshes"].push_back(
      {{"name", shape.name},
       {"primitives", json::array({{{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}},
                                    {"indices", indices},
                                    {"material", 0},
                                    {"mode", 4}}})}});
  return document["meshes"].size() - 1;
}

}  // namespace glb_writer_detail

using namespace glb_writer_detail;

std::expected<std::vector<u8>, MapWriteError> write_map_glb(const MapDescription& map) {
  if (auto valid = validate_map(map); !valid)
    return std::unexpected(MapWriteError{MapWriteError::Kind::Invalid, valid.error().to_string()});

  std::string text;
  std::vector<u8> bin;
  try {
    json document;
    document["asset"] = {{"version", "2.0"}, {"generator", kGeneratorName}};
    document["scene"] = 0;
    document["materials"] = json::array({{{"name", kDefaultMaterialName},
                                          {"pbrMetallicRoughness",
                                           {{"baseColorFactor", {0.8, 0.8, 0.8, 1.0}},
                                            {"metallicFactor", 0.0},
                                            {"roughnessFactor", 1.0}}}}});
    document["meshes"] = json::array();
    document["accessors"] = json::array();
    document["bufferViews"] = json::array();
    json nodes = json::array();
    json roots = json::array();
    for (const MapShape& shape : map.shapes) {
      json node = {{"name", shape.name}};
      if (shape.kind != ShapeKind::Marker) node["mesh"] = add_mesh(shape, bin, document);
      if (shape.position != glm::vec3(0.0f)) node["translation"] = vec3_json(shape.position);
      if (shape.rotation_degrees != glm::vec3(0.0f)) {
        const glm::quat q = shape.rotation();
        node["rotation"] = json::array({q.x, q.y, q.z, q.w});
      }
      roots.push_back(nodes.size());
      nodes.push_back(std::move(node));
    }
    document["nodes"] = std::move(nodes);
    document["scenes"] = json::array({{{"name", map.name}, {"nodes", std::move(roots)}}});
    // A map of markers only has no binary data, and glTF buffers may not be empty.
    if (bin.empty()) {
      document.erase("meshes");
      document.erase("accessors");
      document.erase("bufferViews");
    } else {
      pad_to_4(bin, 0);
      document["buffers"] = json::array({{{"byteLength", bin.size()}}});
    }
    text = document.dump();
  } catch (const std::exception& e) {
    return std::unexpected(MapWriteError{MapWriteError::Kind::Invalid, fmt::format("cannot write the map: {}", e.what())});
  }

  while (text.size() % 4 != 0) text.push_back(' ');
  const usize total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size());
  if (total > std::numeric_limits<u32>::max())
    return std::unexpected(MapWriteError{MapWriteError::Kind::TooLarge,
                                         fmt::format("the map needs {} bytes, more than a GLB file can hold", total)});

  std::vector<u8> file;
  file.reserve(total);
  put_u32(file, kMagic);
  put_u32(file, 2);
  put_u32(file, static_cast<u32>(total));
  put_u32(file, static_cast<u32>(text.size()));
  put_u32(file, kChunkJson);
  file.insert(file.end(), text.begin(), text.end());
  if (!bin.empty()) {
    put_u32(file, static_cast<u32>(bin.size()));
    put_u32(file, kChunkBin);
    file.insert(file.end(), bin.begin(), bin.end());
  }
  return file;
}

std::expected<usize, MapWriteError> write_map_glb_file(const MapDescription& map, const std::filesystem::path& path) {
  auto bytes = write_map_glb(map);
  if (!bytes) return std::unexpected(std::move(bytes).error());

  auto io_error = [&](std::error_code code) {
    return std::unexpected(MapWriteError{MapWriteError::Kind::Io,
                                         fmt::format("cannot write {}: {}", path.string(), torvu::io::io_error_text(code))});
  };
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return io_error(std::error_code(errno, std::generic_category()));
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out) {
      const std::error_code code(errno, std::generic_category());
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return io_error(code);
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return io_error(code);
  }
  return bytes->size();
}

}  // namespace varlen::tools
