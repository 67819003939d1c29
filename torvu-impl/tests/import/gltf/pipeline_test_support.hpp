#pragma once

// A tiny builder of glTF files for import tests: binary accessors packed into one buffer (the
// GLB binary chunk, or a Base64 data URI for .gltf text), and the other arrays as raw JSON
// objects written by the test.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/gltf/gltf_test_support.hpp"

namespace gltf_test {

class GltfBuilder {
 public:
  // An accessor of floats; `type` is "SCALAR", "VEC2", "VEC3", "VEC4" or "MAT4".
  usize floats(std::span<const f32> values, std::string_view type) {
    ByteWriter data;
    for (f32 v : values) data.f32s({v});
    return accessor(data.bytes, 5126, type, values.size() / components(type));
  }
  usize floats(std::initializer_list<f32> values, std::string_view type) {
    return floats(std::span<const f32>(values.begin(), values.size()), type);
  }
  // An accessor of unsigned shorts (5123) or bytes (5121).
  usize u16s(std::initializer_list<u16> values, std::string_view type) {
    ByteWriter data;
    for (u16 v : values) data.u16s({v});
    return accessor(data.bytes, 5123, type, values.size() / components(type));
  }
  usize u8s(std::initializer_list<u8> values, std::string_view type) {
    ByteWriter data;
    for (u8 v : values) data.u8s({v});
    return accessor(data.bytes, 5121, type, values.size() / components(type));
  }

  // Appends a raw JSON object to the array `name` ("nodes", "meshes", ...); gives its index.
  usize add(std::string_view name, std::string object) {
    std::vector<std::string>& list = arrays_[std::string(name)];
    list.push_back(std::move(object));
    return list.size() - 1;
  }
  // Extra top-level members, written as they are (`"scene": 0`).
  void member(std::string text) { members_.push_back(std::move(text)); }

  // The JSON text; the buffer is the binary chunk, or a data URI when `embed_data_uri`.
  std::string json(bool embed_data_uri = false) const {
    std::string out = R"({"asset":{"version":"2.0"})";
    std::map<std::string, std::vector<std::string>> arrays = arrays_;
    if (!bin_.bytes.empty()) {
      arrays["buffers"] = {embed_data_uri ? fmt::format(R"({{"byteLength":{},"uri":"data:application/octet-stream;base64,{}"}})",
                                                        bin_.bytes.size(), base64(bin_.bytes))
                                          : fmt::format(R"({{"byteLength":{}}})", bin_.bytes.size())};
      arrays["bufferViews"] = views_;
      arrays["accessors"] = accessors_;
    }
    for (const auto& [name, list] : arrays) {
      out += fmt::format(R"(,"{}":[{}])", name, fmt::join(list, ","));
    }
    for (const std::string& m : members_) out += "," + m;
    return out + "}";
  }
  std::vector<u8> glb() const { return make_glb(json(), bin_.bytes); }

 private:
  static usize components(std::string_view type) {
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    return 1;
  }
  static std::string base64(const std::vector<u8>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (usize i = 0; i < bytes.size(); i += 3) {
      const u32 n = (u32(bytes[i]) << 16) | (i + 1 < bytes.size() ? u32(bytes[i + 1]) << 8 : 0) |
                    (i + 2 < bytes.size() ? u32(bytes[i + 2]) : 0);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
  }
  usize accessor(const std::vector<u8>& data, u32 component_type, std::string_view type, usize count) {
    bin_.pad_to_4();
    const usize offset = bin_.bytes.size();
    bin_.bytes.insert(bin_.bytes.end(), data.begin(), data.end());
    views_.push_back(fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}}})", offset, data.size()));
    accessors_.push_back(fmt::format(R"({{"bufferView":{},"componentType":{},"count":{},"type":"{}"}})",
                                     views_.size() - 1, component_type, count, type));
    return accessors_.size() - 1;
  }

  ByteWriter bin_;
  std::vector<std::string> views_;
  std::vector<std::string> accessors_;
  std::map<std::string, std::vector<std::string>> arrays_;
  std::vector<std::string> members_;
};

// One triangle's positions, normals and texture coordinates.
inline constexpr f32 kTrianglePositions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
inline constexpr f32 kTriangleNormals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
inline constexpr f32 kTriangleUvs[] = {0, 0, 1, 0, 0, 1};

}  // namespace gltf_test
