#pragma once

// Nodes of an FBX document: a name, a list of attribute values, and links to the parent and
// the children. Attributes read from binary files keep the type of their record; those read
// from ASCII files are texts, which the accessors convert on demand.
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"
#include "torvu-impl/import/fbx/document/error.hpp"

namespace torvu::fbx {

class FbxAttribute {
 public:
  using Value = std::variant<f64, f32, i32, i64, bool, std::string, std::vector<u8>>;

  FbxAttribute() = default;
  FbxAttribute(Value value) : value_(std::move(value)) {}
  static FbxAttribute text(std::string value) { return FbxAttribute(Value(std::move(value))); }

  const Value& value() const { return value_; }
  bool is_text() const { return std::holds_alternative<std::string>(value_); }

  // Numbers convert between each other (floating point to integer truncates); texts are
  // parsed whole; anything else fails with `UnexpectedType`.
  std::expected<i32, FbxError> as_i32() const;
  std::expected<i64, FbxError> as_i64() const;
  std::expected<f32, FbxError> as_f32() const;
  std::expected<f64, FbxError> as_f64() const;
  // Numbers are true when not zero; texts "T", "Y", "1" and "true" are true, "F", "N", "0"
  // and "false" false.
  std::expected<bool, FbxError> as_bool() const;
  // Texts as they are; numbers in decimal.
  std::expected<std::string, FbxError> as_string() const;

  friend bool operator==(const FbxAttribute&, const FbxAttribute&) = default;

 private:
  Value value_ = std::string();
};

class FbxNode {
 public:
  std::string name;
  std::vector<FbxAttribute> attributes;
  Handle<FbxNode> parent;
  std::vector<Handle<FbxNode>> children;
};

}  // namespace torvu::fbx
