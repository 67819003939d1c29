#pragma once

// Nodes of an FBX document: a name, a list of attribute values, and links to the parent and the
// children. Attributes read from binary files keep the type of their record; those read from text
// files are texts, which the accessors convert on demand. The elements of a binary array sit in
// one typed list behind the same accessors as any other attribute list.
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/types.hpp"

namespace torvu::fbx {

// The readers' own failures are texts; the scene builder lifts them into `FbxError::Custom`.
template <class T>
using FbxTextResult = std::expected<T, std::string>;

class FbxAttribute {
 public:
  // In tag order: Double, Float, Integer, Long, Bool, String, RawData.
  using Value = std::variant<f64, f32, i32, i64, bool, std::string, std::vector<u8>>;

  FbxAttribute() = default;
  FbxAttribute(Value value) : value_(std::move(value)) {}
  static FbxAttribute text(std::string value) { return FbxAttribute(Value(std::move(value))); }

  const Value& value() const { return value_; }
  bool is_text() const { return std::holds_alternative<std::string>(value_); }

  // Floating point to integer truncates toward zero and saturates (NaN gives 0); a Long narrows
  // to its low 32 bits; texts are parsed whole, strictly.
  FbxTextResult<i32> as_i32() const;
  FbxTextResult<i64> as_i64() const;
  FbxTextResult<f32> as_f32() const;
  FbxTextResult<f64> as_f64() const;
  // Texts as they are, numbers in decimal (floats in their shortest positional form), raw bytes as
  // UTF-8 with invalid sequences replaced.
  std::string as_string() const;

  friend bool operator==(const FbxAttribute&, const FbxAttribute&) = default;

 private:
  Value value_ = std::string();
};

// The shortest decimal text that reads back as `value`, without an exponent ("1", "0.5",
// "100000000000000000000"); "inf", "-inf" and "NaN".
std::string fbx_float_text(f64 value);
std::string fbx_float_text(f32 value);

// The attribute values of one node: scalars one by one, or the elements of one binary array.
class FbxAttributes {
 public:
  // Bool elements are kept as their bytes.
  using Array =
      std::variant<std::vector<f64>, std::vector<f32>, std::vector<i32>, std::vector<i64>, std::vector<u8>>;

  FbxAttributes() = default;
  FbxAttributes(std::vector<FbxAttribute> values) : values_(std::move(values)) {}
  explicit FbxAttributes(Array array) : array_(std::move(array)), typed_(true) {}

  usize size() const;
  bool empty() const { return size() == 0; }
  // By value: a typed element is made on demand.
  FbxAttribute operator[](usize index) const;
  void push_back(FbxAttribute value);
  // The typed elements, when the list holds an array.
  const Array* array() const { return typed_ ? &array_ : nullptr; }
  std::vector<FbxAttribute> to_vector() const;
  // The typed elements converted as `as_f32` / `as_i32` convert each, in one pass; false (and
  // nothing written) when the list is not a typed array.
  bool numbers_as(std::vector<f32>& out) const;
  bool numbers_as(std::vector<i32>& out) const;
  // As `numbers_as`, but an array of i32 elements is moved into `out` and this list left empty.
  bool take_numbers(std::vector<i32>& out);

  class Iterator {
   public:
    Iterator(const FbxAttributes* list, usize at) : list_(list), at_(at) {}
    FbxAttribute operator*() const { return (*list_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const FbxAttributes* list_;
    usize at_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  std::vector<FbxAttribute> values_;
  Array array_;
  bool typed_ = false;
};

class FbxNode {
 public:
  std::string name;
  FbxAttributes attributes;
  Handle<FbxNode> parent;
  std::vector<Handle<FbxNode>> children;

  // "Unable to get {} attribute because index out of bounds." past the end.
  FbxTextResult<FbxAttribute> get_attrib(usize index) const;
  // Three attributes from `index` with `as_f32`; the first missing or unconvertible one fails.
  FbxTextResult<glm::vec3> get_vec3_at(usize index) const;
};

// Every node of a document, with the depth-first lookups by name. The walks keep their own
// stack, so a deeply nested text file cannot exhaust the thread's.
class FbxNodeContainer : public Pool<FbxNode> {
 public:
  // The first node named exactly `name` in a pre-order walk that starts with `from` itself;
  // otherwise "FBX DOM: Unable to find {} node".
  FbxTextResult<Handle<FbxNode>> find(Handle<FbxNode> from, std::string_view name) const;
  FbxTextResult<const FbxNode*> get_by_name(Handle<FbxNode> from, std::string_view name) const;
};

}  // namespace torvu::fbx
