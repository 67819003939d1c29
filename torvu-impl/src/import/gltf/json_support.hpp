#pragma once

// JSON reading for the glTF layer.
//
// `parse_json` is nlohmann's parser behind a nesting limit (the parsed value's copies,
// comparisons and destruction recurse), with its failures turned into `JsonError`.
//
// `read_json` reads a whole document into a flat tree: every value is one 16-byte record in one
// array, a container's elements lie next to each other, and strings without escapes point into
// the text. It accepts exactly the JSON nlohmann accepts (RFC 8259, UTF-8 checked, no comments)
// with the same numbers (integers as unsigned or signed 64-bit where they fit, others as
// doubles), and fails with nlohmann's error texts. Reading a map this way is a few allocations
// instead of one or more per value.
#include <deque>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "torvu-impl/import/gltf/error.hpp"

namespace torvu::gltf::json_support {

std::expected<nlohmann::json, JsonError> parse_json(std::string_view text, usize max_depth);

enum class JsonType : u8 { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };

class JsonValue {
 public:
  JsonType type() const { return type_; }
  bool is_object() const { return type_ == JsonType::Object; }
  bool is_array() const { return type_ == JsonType::Array; }
  bool is_string() const { return type_ == JsonType::String; }
  bool is_boolean() const { return type_ == JsonType::Boolean; }
  bool is_number() const {
    return type_ == JsonType::Unsigned || type_ == JsonType::Signed || type_ == JsonType::Float;
  }

  bool boolean() const { return boolean_; }
  u64 unsigned_number() const { return unsigned_; }
  // Any number as a double, as nlohmann converts it.
  f64 number() const {
    if (type_ == JsonType::Unsigned) return static_cast<f64>(unsigned_);
    if (type_ == JsonType::Signed) return static_cast<f64>(signed_);
    return real_;
  }
  std::string_view string() const { return {chars_, size_}; }

  // Elements of an array, members of an object.
  usize size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const JsonValue& operator[](usize i) const { return items_[i]; }
  // An object's member `i`: its name and its value.
  std::string_view key_at(usize i) const { return items_[2 * i].string(); }
  const JsonValue& value_at(usize i) const { return items_[2 * i + 1]; }
  // The value of the member named `key`; the last one where a name is written twice, as nlohmann
  // keeps it. Null when absent or when this is no object.
  const JsonValue* find(std::string_view key) const;

 private:
  friend class JsonReader;
  friend class JsonTree;

  JsonType type_ = JsonType::Null;
  bool boolean_ = false;
  u32 size_ = 0;  // string bytes, array elements, object members
  union {
    u64 unsigned_ = 0;
    i64 signed_;
    f64 real_;
    const char* chars_;
    const JsonValue* items_;  // arrays: elements; objects: name, value, name, value, ...
    usize first_;             // while reading: where the items start in the tree
  };
};
static_assert(sizeof(JsonValue) == 16);

class JsonTree {
 public:
  JsonTree() = default;
  JsonTree(JsonTree&&) = default;
  JsonTree& operator=(JsonTree&&) = default;

  const JsonValue& root() const { return values_.back(); }
  // The text of a member's value as written, for a value read by `find` or `value_at`, where the
  // member's name is `recorded` (given to `read_json`); empty otherwise.
  std::string_view source_of(const JsonValue& member_value) const;

 private:
  friend class JsonReader;

  // By the characters of the member's name, which no other name shares.
  struct Recorded {
    const char* name;
    std::string_view text;
  };

  std::vector<JsonValue> values_;
  std::deque<std::string> unescaped_;  // strings that had escapes: their decoded texts
  std::vector<Recorded> recorded_;  // sorted by `name`
};

// Reads `text` (which must outlive the tree; strings and arrays of 2^32 or more bytes or items are
// refused). Values of members named `recorded` keep their
// source text (`JsonTree::source_of`).
std::expected<JsonTree, JsonError> read_json(std::string_view text, usize max_depth,
                                             std::string_view recorded = {});

}  // namespace torvu::gltf::json_support
