#pragma once

// Binary FBX files: a tree of named records, each with typed properties and nested records,
// written in the container's own layout with no time stamps. By default version 7400 (32-bit
// record headers) with arrays stored plainly, so that the bytes depend on the values alone;
// from version 7500 the headers are 64-bit, and arrays may be zlib-compressed.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::f64;
using torvu::i32;
using torvu::i64;
using torvu::u8;

struct FbxProperty {
  // 'Y' i16, 'C' bool, 'I' i32, 'F' f32, 'D' f64, 'L' i64, 'S' text, 'R' raw bytes, and the
  // arrays 'i' (i32), 'd' (f64), 'l' (i64), 'f' (f32).
  std::variant<std::int16_t, bool, i32, f32, f64, i64, std::string, std::vector<u8>, std::vector<i32>,
               std::vector<f64>, std::vector<i64>, std::vector<f32>>
      value;

  static FbxProperty text(std::string s) { return {std::move(s)}; }
  static FbxProperty raw(std::vector<u8> bytes) { return {std::move(bytes)}; }
};

struct FbxRecord {
  std::string name;
  std::vector<FbxProperty> properties;
  std::vector<FbxRecord> children;

  FbxRecord& add(FbxRecord child) {
    children.push_back(std::move(child));
    return children.back();
  }
};

inline constexpr i32 kFbxVersion = 7400;

struct FbxWriteOptions {
  i32 version = kFbxVersion;
  // Arrays as zlib streams (encoding 1) instead of plain elements.
  bool compress_arrays = false;
};

// The file: header, the top-level records, their end marker and the footer.
std::vector<u8> write_fbx(const std::vector<FbxRecord>& top_level, const FbxWriteOptions& options = {});

// A "P" record of a "Properties70" list: name, type, label, flags, then the values.
FbxRecord fbx_property70(std::string name, std::string type, std::string label, std::string flags,
                         std::vector<FbxProperty> values);

// An object's stored name: the name, the bytes 0 and 1, and the class ("Knife\0\1Model").
std::string fbx_object_name(std::string_view name, std::string_view object_class);

}  // namespace varlen::tools
