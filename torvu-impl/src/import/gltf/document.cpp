/*
 * Reads glTF JSON, bare or inside a GLB container, into a Document and checks it before returning
 * it. The work has two stages: the read functions convert each JSON array and check what one
 * object can show by itself, then check_document verifies indices and byte ranges across the
 * arrays, which needs all of them filled. Failures inside the reader are thrown as DocumentFailure
 * with a JSON pointer to the offending value, and read_gltf_json turns them into returned errors.
 * read_gltf_in_place picks the container format, and read_gltf adds an owned copy of the binary
 * chunk.
 */
#include "torvu-impl/import/gltf/document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "json_support.hpp"
#include "torvu-impl/import/gltf/glb.hpp"
#include "torvu-impl/import/gltf/node_hierarchy.hpp"

namespace torvu::gltf {

using json = json_support::JsonValue;
using json_support::JsonTree;
using json_support::JsonType;

// check_document rejects a document that requires a name not listed here, so a name belongs in
// this list only when the read functions handle the extension.
bool is_supported_extension(std::string_view name) {
  return name == kLightsPunctual || name == kMaterialsEmissiveStrength || name == kTextureWebp;
}

// Bytes of one component. The result is at least 1 for any input, which check_accessors relies on
// when it uses it as a divisor.
usize component_size(ComponentType type) {
  switch (type) {
    case ComponentType::Byte:
    case ComponentType::UnsignedByte:
      return 1;
    case ComponentType::Short:
    case ComponentType::UnsignedShort:
      return 2;
    case ComponentType::UnsignedInt:
    case ComponentType::Float:
      return 4;
  }
  return 4;
}

// Components of one element, without any padding. Unknown gives 0, so element_size is 0 for it too
// and must not be used as a stride.
usize component_count(AccessorType type) {
  switch (type) {
    case AccessorType::Scalar:
      return 1;
    case AccessorType::Vec2:
      return 2;
    case AccessorType::Vec3:
      return 3;
    case AccessorType::Vec4:
      return 4;
    case AccessorType::Mat2:
      return 4;
    case AccessorType::Mat3:
      return 9;
    case AccessorType::Mat4:
      return 16;
    case AccessorType::Unknown:
      return 0;
  }
  return 0;
}

// Bytes from one tightly packed element to the next, including the padding behind each matrix
// column. It serves as the stride when a buffer view gives none.
usize element_size(ComponentType component, AccessorType type) {
  const usize size = component_size(component);
  // Matrix columns start on 4-byte boundaries.
  if (type == AccessorType::Mat2 && size == 1) return 8;
  // Three columns of 3 bytes, each padded to 4, make 12; the plain product would give 9.
  if (type == AccessorType::Mat3 && size == 1) return 12;
  // Three columns of 6 bytes, each padded to 8, make 24 instead of 18.
  if (type == AccessorType::Mat3 && size == 2) return 24;
  return size * component_count(type);
}

// Bytes from the first to the last byte an element really uses, so the padding behind its last
// column is left out. A MAT3 of bytes has size 12 but extent 11. The last element of a view may
// end right there, which is why range checks use the extent and strides use the size.
usize element_extent(ComponentType component, AccessorType type) {
  const usize size = component_size(component);
  usize columns = 0;
  if (type == AccessorType::Mat2) columns = 2;
  if (type == AccessorType::Mat3) columns = 3;
  if (type == AccessorType::Mat4) columns = 4;
  if (columns == 0) return element_size(component, type);
  // Rounds the column up to a multiple of 4. The matrices are square, so the column count is also
  // the row count: for MAT3 of shorts, 3 * 2 = 6 becomes 8, and the extent is 2 * 8 + 6 = 22.
  const usize column_stride = (columns * size + 3) / 4 * 4;
  return (columns - 1) * column_stride + columns * size;
}

// The glTF constant names, used in messages such as "VEC3 UNSIGNED_BYTE is not a format of
// NORMAL".
std::string_view component_type_name(ComponentType type) {
  switch (type) {
    case ComponentType::Byte:
      return "BYTE";
    case ComponentType::UnsignedByte:
      return "UNSIGNED_BYTE";
    case ComponentType::Short:
      return "SHORT";
    case ComponentType::UnsignedShort:
      return "UNSIGNED_SHORT";
    case ComponentType::UnsignedInt:
      return "UNSIGNED_INT";
    case ComponentType::Float:
      return "FLOAT";
  }
  return "FLOAT";
}

// The enumerator's value is the index into the table, so the order of the names must follow the
// order of AccessorType, with Unknown last. A new enumerator needs a name at the same position.
std::string_view accessor_type_name(AccessorType type) {
  constexpr std::string_view names[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4", "unknown"};
  return names[static_cast<usize>(type)];
}

// Returns the accessor index stored under the name, or nothing when the target does not displace
// that attribute. The search is linear and takes the first match; read_attributes has already
// reduced repeated names to one entry.
std::optional<usize> MorphTarget::find(std::string_view name) const {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return attribute.accessor;
  }
  return std::nullopt;
}

// Works as MorphTarget::find does, on the primitive's own base attributes.
std::optional<usize> Primitive::find(std::string_view name) const {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return attribute.accessor;
  }
  return std::nullopt;
}

namespace gltf_document_reader {

// A JSON pointer to a member or an element, spelled out only when an error names it: most values
// read fine, and formatting a location for each of them was a large share of reading a document.
// A location is its parent's plus one step; it refers to the parent (and to the texts it was made
// of), which must outlive it: keep one in a local only when made from a named location or a
// literal, never from a temporary location.
class Where {
 public:
  Where(const char* root) : root_(root) {}          // NOLINT: any pointer is a location
  Where(const std::string& root) : root_(root) {}   // NOLINT
  // Keeps the address of the parent, not a copy. A nested call such as child(child(at, "a"), "b")
  // is fine as an argument, because its temporaries last until the full expression ends.
  Where(const Where& parent, std::string_view key) : parent_(&parent), key_(key), step_(Step::Key) {}
  Where(const Where& parent, usize index) : parent_(&parent), index_(index), step_(Step::Index) {}
  // Stores the root as text and leaves the parent null, so a location made this way depends on no
  // other location object and can be kept in a local.
  Where(std::string_view root, std::string_view key) : root_(root), key_(key), step_(Step::Key) {}
  Where(std::string_view root, usize index) : root_(root), index_(index), step_(Step::Index) {}

  // Builds the text by walking the chain. This is the expensive part, and it runs when a location
  // is passed on as a string, as fail_schema does.
  operator std::string() const {  // NOLINT: converted where a location is kept
    std::string out;
    append_to(out);
    return out;
  }

 private:
  // None marks a bare root such as "/asset", which adds nothing behind its text.
  enum class Step : u8 { None, Key, Index };

  // Recurses to the root first and appends its own step on the way back, so the steps come out
  // from the outside in, for example "/meshes", "/2", "/primitives", "/0".
  void append_to(std::string& out) const {
    if (parent_ != nullptr) {
      parent_->append_to(out);
    } else {
      out += root_;
    }
    if (step_ == Step::Index) {
      fmt::format_to(std::back_inserter(out), "/{}", index_);
    } else if (step_ == Step::Key) {
      out += '/';
      // JSON pointer escapes.
      for (char c : key_) {
        // Both characters have a meaning in a pointer and must be escaped, character by character,
        // so that an inserted tilde is not escaped again. The key "a/b~c" becomes "a~1b~0c".
        if (c == '~') {
          out += "~0";
        } else if (c == '/') {
          out += "~1";
        } else {
          out += c;
        }
      }
    }
  }

  // A null parent means that root_ holds the start of the pointer; otherwise root_ stays empty and
  // is not used.
  const Where* parent_ = nullptr;
  std::string_view root_;
  std::string_view key_;
  usize index_ = 0;
  Step step_ = Step::None;
};

// The parent must outlive the location (it does: both live for one read call).
Where child(const Where& pointer, std::string_view key) { return Where(pointer, key); }
Where child(const Where& pointer, usize index) { return Where(pointer, index); }
// Without the overloads for literals, child("/nodes", i) would convert the literal to a temporary
// Where and keep its address, which would dangle as soon as the result is stored in a local.
Where child(const char* root, std::string_view key) { return Where(std::string_view(root), key); }
Where child(const char* root, usize index) { return Where(std::string_view(root), index); }

// Thrown inside this file only; `read_gltf_json` turns it into the returned error.
struct DocumentFailure {
  DocumentError error;
};

// Being noreturn lets functions with a result, such as as_uint and enum_value, end in a failure
// without a return statement.
[[noreturn]] void fail(DocumentError::Kind kind, std::string pointer, std::string message) {
  throw DocumentFailure{DocumentError(kind, std::move(pointer), std::move(message))};
}

[[noreturn]] void fail_schema(const Where& pointer, std::string message) {
  // The location becomes a string here, before the exception unwinds the stack that holds its
  // parents.
  fail(DocumentError::Kind::Schema, pointer, std::move(message));
}

// Null means that the member is absent. The pointer refers into the JSON tree, so it is valid as
// long as the tree is.
const json* member(const json& object, const char* key) { return object.find(key); }

// The failure names the object that lacks the member, since the member itself has no location in
// the document.
const json& require(const json& object, const char* key, const Where& pointer) {
  const json* value = member(object, key);
  if (!value) fail_schema(pointer, fmt::format("the member \"{}\" is missing", key));
  return *value;
}

void expect_object(const json& value, const Where& pointer) {
  if (!value.is_object()) fail_schema(pointer, "must be an object");
}

void expect_array(const json& value, const Where& pointer) {
  if (!value.is_array()) fail_schema(pointer, "must be an array");
}

// A non-negative integer; a number written with a fraction of zero counts.
u64 as_uint(const json& value, const Where& pointer) {
  // The unsigned form is taken as it is, so large integers do not lose digits by passing through a
  // floating-point number.
  if (value.type() == JsonType::Unsigned) return value.unsigned_number();
  if (value.type() == JsonType::Signed) fail_schema(pointer, "must not be negative");
  if (value.type() == JsonType::Float) {
    const f64 number = value.number();
    // The bound is 2 to the power of 64, the first value that does not fit a u64, and converting a
    // number out of range would be undefined. 3.0 passes and gives 3; 3.5 fails the floor test.
    if (std::isfinite(number) && number >= 0.0 && number < 18446744073709551616.0 &&
        std::floor(number) == number) {
      return static_cast<u64>(number);
    }
  }
  fail_schema(pointer, "must be a non-negative integer");
}

// Indices are limited to 32 bits, although they are stored as usize. Whether the index points at
// an existing element is decided later by check_index, when the arrays are complete.
usize as_index(const json& value, const Where& pointer) {
  const u64 number = as_uint(value, pointer);
  if (number > std::numeric_limits<u32>::max())
    fail(DocumentError::Kind::Index, pointer, "index is too large");
  return static_cast<usize>(number);
}

// Accepts integers as well as fractions, and gives the value in double precision.
f64 as_number(const json& value, const Where& pointer) {
  if (!value.is_number()) fail_schema(pointer, "must be a number");
  const f64 number = value.number();
  if (!std::isfinite(number)) fail_schema(pointer, "must be finite");
  return number;
}

// The second finite check is needed because narrowing can overflow: 1e39 is finite as f64 but
// becomes infinite as f32.
f32 as_f32(const json& value, const Where& pointer) {
  const f32 number = static_cast<f32>(as_number(value, pointer));
  if (!std::isfinite(number)) fail_schema(pointer, "is out of range");
  return number;
}

bool as_bool(const json& value, const Where& pointer) {
  if (!value.is_boolean()) fail_schema(pointer, "must be a boolean");
  return value.boolean();
}

std::string as_string(const json& value, const Where& pointer) {
  if (!value.is_string()) fail_schema(pointer, "must be a string");
  return std::string(value.string());
}

// An absent member gives nothing, but a present member of the wrong type is an error and is not
// treated as absent. The other opt_ functions follow the same rule.
std::optional<std::string> opt_string(const json& object, const char* key, const Where& pointer) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  return as_string(*value, child(pointer, key));
}

std::optional<usize> opt_index(const json& object, const char* key, const Where& pointer) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  return as_index(*value, child(pointer, key));
}

// A missing member is reported at the object, a malformed one at the member itself.
usize req_index(const json& object, const char* key, const Where& pointer) {
  return as_index(require(object, key, pointer), child(pointer, key));
}

// The fallback applies only when the member is absent; a bad value fails instead of falling back.
f32 opt_f32(const json& object, const char* key, const Where& pointer, f32 fallback) {
  const json* value = member(object, key);
  return value ? as_f32(*value, child(pointer, key)) : fallback;
}

bool opt_bool(const json& object, const char* key, const Where& pointer, bool fallback) {
  const json* value = member(object, key);
  return value ? as_bool(*value, child(pointer, key)) : fallback;
}

// An array of exactly `N` numbers.
template <usize N>
std::array<f32, N> fixed_numbers(const json& value, const Where& pointer) {
  expect_array(value, pointer);
  if (value.size() != N) fail_schema(pointer, fmt::format("must hold {} numbers", N));
  std::array<f32, N> out{};
  // The length was compared with N before, so each i is valid in both the JSON array and the
  // result.
  for (usize i = 0; i < N; ++i) out[i] = as_f32(value[i], child(pointer, i));
  return out;
}

// Like fixed_numbers but for a length known only from the document; an empty array gives an empty
// list.
std::vector<f32> number_list(const json& value, const Where& pointer) {
  expect_array(value, pointer);
  std::vector<f32> out;
  out.reserve(value.size());
  for (usize i = 0; i < value.size(); ++i) out.push_back(as_f32(value[i], child(pointer, i)));
  return out;
}

// The two flags add the rules that differ between the callers: node children and scene nodes must
// be unique but may be empty, while a skin's joints must be unique and not empty.
std::vector<usize> index_list(const json& value, const Where& pointer, bool unique, bool non_empty) {
  expect_array(value, pointer);
  if (non_empty && value.empty()) fail_schema(pointer, "must not be empty");
  std::vector<usize> out;
  out.reserve(value.size());
  for (usize i = 0; i < value.size(); ++i) out.push_back(as_index(value[i], child(pointer, i)));
  if (unique) {
    // Sorting a copy brings equal indices next to each other while the result keeps the order of
    // the document, which matters for joints. For [3, 1, 3] the copy is [1, 3, 3] and the repeated
    // 3 is found.
    std::vector<usize> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
      fail_schema(pointer, "holds an index twice");
  }
  return out;
}

// The members of a top-level array, each of which must be an object, read into `out`.
template <class T, class F>
void read_objects(const json& root, const char* key, std::vector<T>& out, F&& read) {
  const json* array = member(root, key);
  // An absent array is valid and leaves the list empty, so that a later index into it fails the
  // range check.
  if (!array) return;
  const Where pointer = child("", key);
  expect_array(*array, pointer);
  out.reserve(array->size());
  for (usize i = 0; i < array->size(); ++i) {
    const Where at = child(pointer, i);
    expect_object((*array)[i], at);
    // Elements are appended in document order and none is skipped, so the position in the list
    // equals the glTF index that other objects use to refer to it.
    out.push_back(read((*array)[i], at));
  }
}

// The object of a known extension, when present; the extension's members must be an object.
const json* extension(const json& object, std::string_view name, const Where& pointer) {
  const json* extensions = member(object, "extensions");
  if (!extensions) return nullptr;
  // Checked before the lookup, so a malformed "extensions" member fails even when the wanted
  // extension is not in it.
  expect_object(*extensions, child(pointer, "extensions"));
  const json* found = extensions->find(name);
  if (!found) return nullptr;
  expect_object(*found, child(child(pointer, "extensions"), name));
  return found;
}

// Compares the number with the numeric values of the enumerators, so these must equal the codes
// written in the file. The allowed list may be narrower than the enum, as for the indices of a
// sparse accessor.
template <class E, usize N>
E enum_value(const json& value, const Where& pointer, const std::array<E, N>& allowed) {
  const u64 number = as_uint(value, pointer);
  for (E e : allowed) {
    if (static_cast<u64>(e) == number) return e;
  }
  fail_schema(pointer, fmt::format("{} is not an allowed value", number));
}

// ---- Reading the arrays ------------------------------------------------------------------------

Asset read_asset(const json& root) {
  const Where pointer = "/asset";
  // A missing asset is reported at the empty pointer, which in JSON pointer syntax is the whole
  // document.
  const json& value = require(root, "asset", "");
  expect_object(value, pointer);
  Asset asset;
  asset.version = as_string(require(value, "version", pointer), child(pointer, "version"));
  asset.min_version = opt_string(value, "minVersion", pointer);
  asset.generator = opt_string(value, "generator", pointer);
  asset.copyright = opt_string(value, "copyright", pointer);
  return asset;
}

// "major.minor" with decimal digits only.
std::optional<std::pair<u64, u64>> parse_version(std::string_view text) {
  const usize dot = text.find('.');
  // Both sides of the dot need at least one digit, so "2", ".0" and "2." are refused.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) return std::nullopt;
  u64 parts[2] = {0, 0};
  std::string_view pieces[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (usize p = 0; p < 2; ++p) {
    // Nine digits cannot overflow the u64 computed below, so the loop needs no overflow check.
    if (pieces[p].size() > 9) return std::nullopt;
    for (char c : pieces[p]) {
      // This also refuses a second dot: "2.0.1" splits into "2" and "0.1", and the dot in the
      // second piece is no digit.
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + static_cast<u64>(c - '0');
    }
  }
  return std::pair{parts[0], parts[1]};
}

// The minor number of the version itself is not restricted, so "2.1" passes as long as minVersion
// is absent or "2.0". A version that cannot be parsed is treated like an unsupported one.
void check_asset_version(const Asset& asset) {
  const auto version = parse_version(asset.version);
  if (!version || version->first != 2) {
    fail(DocumentError::Kind::Version, "/asset/version",
         fmt::format("unsupported glTF version \"{}\"", asset.version));
  }
  if (asset.min_version) {
    const auto min = parse_version(*asset.min_version);
    // This reader knows 2.0: an asset that needs a later minor version cannot be read.
    if (!min || min->first != 2 || min->second != 0) {
      fail(DocumentError::Kind::Version, "/asset/minVersion",
           fmt::format("unsupported minimum glTF version \"{}\"", *asset.min_version));
    }
  }
}

// Reads a top-level array of names, for both the used and the required extensions; an absent array
// gives an empty list. Names are not judged here.
std::vector<std::string> read_extension_names(const json& root, const char* key) {
  std::vector<std::string> names;
  const json* value = member(root, key);
  if (!value) return names;
  const Where pointer = child("", key);
  expect_array(*value, pointer);
  for (usize i = 0; i < value->size(); ++i) names.push_back(as_string((*value)[i], child(pointer, i)));
  return names;
}

// An unrecognised type does not fail the document: "VEC5" becomes Unknown, and check_accessors
// then skips its layout checks. An accessor like that still fails where a known attribute such as
// POSITION refers to it.
AccessorType accessor_type_from(const std::string& text) {
  constexpr std::pair<std::string_view, AccessorType> types[] = {
      {"SCALAR", AccessorType::Scalar}, {"VEC2", AccessorType::Vec2}, {"VEC3", AccessorType::Vec3},
      {"VEC4", AccessorType::Vec4},     {"MAT2", AccessorType::Mat2}, {"MAT3", AccessorType::Mat3},
      {"MAT4", AccessorType::Mat4}};
  for (const auto& [name, type] : types) {
    if (text == name) return type;
  }
  return AccessorType::Unknown;
}

// The full set that enum_value accepts for an accessor's own component type; sparse indices pass a
// shorter list.
constexpr std::array kAllComponentTypes = {ComponentType::Byte,        ComponentType::UnsignedByte,
                                           ComponentType::Short,       ComponentType::UnsignedShort,
                                           ComponentType::UnsignedInt, ComponentType::Float};

// Kept in double precision, which holds any 32-bit integer or f32 value exactly, so bounds of all
// component types survive unchanged. An absent member stays distinct from an empty array.
std::optional<std::vector<f64>> read_bounds(const json& object, const char* key, const Where& pointer) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  const Where at = child(pointer, key);
  expect_array(*value, at);
  std::vector<f64> out;
  out.reserve(value->size());
  for (usize i = 0; i < value->size(); ++i) out.push_back(as_number((*value)[i], child(at, i)));
  return out;
}

// Reads what one accessor says about itself, with the rules that need no other object. Whether it
// fits its buffer view is left to check_accessors, since the views are read after the accessors.
Accessor read_accessor(const json& value, const Where& pointer) {
  Accessor accessor;
  accessor.name = opt_string(value, "name", pointer);
  accessor.buffer_view = opt_index(value, "bufferView", pointer);
  if (const json* offset = member(value, "byteOffset"))
    accessor.byte_offset = as_uint(*offset, child(pointer, "byteOffset"));
  accessor.component_type = enum_value(require(value, "componentType", pointer),
                                       child(pointer, "componentType"), kAllComponentTypes);
  accessor.normalized = opt_bool(value, "normalized", pointer, false);
  accessor.count = as_uint(require(value, "count", pointer), child(pointer, "count"));
  // The range checks compute count - 1, which would wrap around for an accessor without elements.
  if (accessor.count == 0) fail_schema(child(pointer, "count"), "must be at least 1");
  accessor.type = accessor_type_from(as_string(require(value, "type", pointer), child(pointer, "type")));
  accessor.min = read_bounds(value, "min", pointer);
  accessor.max = read_bounds(value, "max", pointer);
  // Runs after both members are read, because the rule concerns their combination and JSON members
  // may come in any order.
  if (accessor.normalized && (accessor.component_type == ComponentType::Float ||
                              accessor.component_type == ComponentType::UnsignedInt)) {
    fail_schema(child(pointer, "normalized"), "only 8- and 16-bit components can be normalised");
  }
  if (const json* sparse_value = member(value, "sparse")) {
    const Where at = child(pointer, "sparse");
    expect_object(*sparse_value, at);
    Sparse sparse;
    sparse.count = as_uint(require(*sparse_value, "count", at), child(at, "count"));
    // As for the accessor itself, the size of the values is later computed from count - 1.
    if (sparse.count == 0) fail_schema(child(at, "count"), "must be at least 1");
    // Sparse entries replace elements of the accessor, so there cannot be more of them than
    // elements.
    if (sparse.count > accessor.count) fail_schema(child(at, "count"), "exceeds the accessor's count");
    const json& indices = require(*sparse_value, "indices", at);
    const Where indices_at = child(at, "indices");
    expect_object(indices, indices_at);
    sparse.indices.buffer_view = req_index(indices, "bufferView", indices_at);
    if (const json* offset = member(indices, "byteOffset")) {
      sparse.indices.byte_offset = as_uint(*offset, child(indices_at, "byteOffset"));
    }
    // An index cannot be signed or fractional, hence the shorter list of component types.
    sparse.indices.component_type = enum_value(
        require(indices, "componentType", indices_at), child(indices_at, "componentType"),
        std::array{ComponentType::UnsignedByte, ComponentType::UnsignedShort, ComponentType::UnsignedInt});
    const json& values = require(*sparse_value, "values", at);
    const Where values_at = child(at, "values");
    expect_object(values, values_at);
    sparse.values.buffer_view = req_index(values, "bufferView", values_at);
    if (const json* offset = member(values, "byteOffset")) {
      sparse.values.byte_offset = as_uint(*offset, child(values_at, "byteOffset"));
    }
    accessor.sparse = sparse;
  }
  return accessor;
}

// An absent URI is valid here; import_buffers then takes the bytes from the embedded binary chunk.
// The declared length is the limit against which check_document measures the buffer views.
Buffer read_buffer(const json& value, const Where& pointer) {
  Buffer buffer;
  buffer.name = opt_string(value, "name", pointer);
  buffer.uri = opt_string(value, "uri", pointer);
  buffer.byte_length = as_uint(require(value, "byteLength", pointer), child(pointer, "byteLength"));
  if (buffer.byte_length == 0) fail_schema(child(pointer, "byteLength"), "must be at least 1");
  return buffer;
}

// Reads the slice of a buffer. Whether the slice lies inside the buffer is checked in
// check_document.
BufferView read_buffer_view(const json& value, const Where& pointer) {
  BufferView view;
  view.name = opt_string(value, "name", pointer);
  view.buffer = req_index(value, "buffer", pointer);
  if (const json* offset = member(value, "byteOffset"))
    view.byte_offset = as_uint(*offset, child(pointer, "byteOffset"));
  view.byte_length = as_uint(require(value, "byteLength", pointer), child(pointer, "byteLength"));
  if (view.byte_length == 0) fail_schema(child(pointer, "byteLength"), "must be at least 1");
  if (const json* stride = member(value, "byteStride")) {
    const Where at = child(pointer, "byteStride");
    const u64 number = as_uint(*stride, at);
    // For example, 12 and 252 are accepted, while 0, 6 and 256 are refused. A tightly packed view
    // is expressed by leaving the member out, not by writing 0.
    if (number < 4 || number > 252 || number % 4 != 0)
      fail_schema(at, "must be a multiple of 4 from 4 to 252");
    view.byte_stride = number;
  }
  if (const json* target = member(value, "target")) {
    const Where at = child(pointer, "target");
    const u64 number = as_uint(*target, at);
    if (number != kTargetArrayBuffer && number != kTargetElementArrayBuffer)
      fail_schema(at, "is not a buffer target");
    view.target = static_cast<u32>(number);
  }
  return view;
}

// An unrecognised camera type is kept as Unknown, and its parameters are not read. For the two
// known types, the object named after the type must be present.
Camera read_camera(const json& value, const Where& pointer) {
  Camera camera;
  camera.name = opt_string(value, "name", pointer);
  const std::string type = as_string(require(value, "type", pointer), child(pointer, "type"));
  camera.type = type == "perspective"    ? CameraType::Perspective
                : type == "orthographic" ? CameraType::Orthographic
                                         : CameraType::Unknown;
  if (camera.type == CameraType::Perspective) {
    const json& values = require(value, "perspective", pointer);
    const Where at = child(pointer, "perspective");
    expect_object(values, at);
    if (const json* aspect = member(values, "aspectRatio"))
      camera.aspect_ratio = as_f32(*aspect, child(at, "aspectRatio"));
    camera.yfov = as_f32(require(values, "yfov", at), child(at, "yfov"));
    camera.znear = as_f32(require(values, "znear", at), child(at, "znear"));
    // Optional for perspective, where glTF reads a missing far plane as an infinite projection;
    // the orthographic branch requires it.
    if (const json* zfar = member(values, "zfar")) camera.zfar = as_f32(*zfar, child(at, "zfar"));
  } else if (camera.type == CameraType::Orthographic) {
    const json& values = require(value, "orthographic", pointer);
    const Where at = child(pointer, "orthographic");
    expect_object(values, at);
    camera.xmag = as_f32(require(values, "xmag", at), child(at, "xmag"));
    camera.ymag = as_f32(require(values, "ymag", at), child(at, "ymag"));
    camera.znear = as_f32(require(values, "znear", at), child(at, "znear"));
    camera.zfar = as_f32(require(values, "zfar", at), child(at, "zfar"));
  }
  return camera;
}

Image read_image(const json& value, const Where& pointer) {
  Image image;
  image.name = opt_string(value, "name", pointer);
  image.uri = opt_string(value, "uri", pointer);
  image.buffer_view = opt_index(value, "bufferView", pointer);
  image.mime_type = opt_string(value, "mimeType", pointer);
  // The two flags are equal when both members are present or both are missing, and either case
  // leaves no single source for the image.
  if (image.uri.has_value() == image.buffer_view.has_value()) {
    fail_schema(pointer, "must have either \"uri\" or \"bufferView\"");
  }
  // Bytes in a buffer view have no file name or data URI header from which a type could be taken.
  if (image.buffer_view && !image.mime_type)
    fail_schema(pointer, "an image in a buffer view needs \"mimeType\"");
  return image;
}

// Members that are absent leave the defaults of Sampler in place, while a code outside the listed
// values fails.
Sampler read_sampler(const json& value, const Where& pointer) {
  Sampler sampler;
  sampler.name = opt_string(value, "name", pointer);
  if (const json* mag = member(value, "magFilter")) {
    sampler.mag_filter =
        enum_value(*mag, child(pointer, "magFilter"), std::array{MagFilter::Nearest, MagFilter::Linear});
  }
  if (const json* min = member(value, "minFilter")) {
    sampler.min_filter =
        enum_value(*min, child(pointer, "minFilter"),
                   std::array{MinFilter::Nearest, MinFilter::Linear, MinFilter::NearestMipmapNearest,
                              MinFilter::LinearMipmapNearest, MinFilter::NearestMipmapLinear,
                              MinFilter::LinearMipmapLinear});
  }
  constexpr std::array wraps = {WrapMode::ClampToEdge, WrapMode::MirroredRepeat, WrapMode::Repeat};
  if (const json* wrap = member(value, "wrapS"))
    sampler.wrap_s = enum_value(*wrap, child(pointer, "wrapS"), wraps);
  if (const json* wrap = member(value, "wrapT"))
    sampler.wrap_t = enum_value(*wrap, child(pointer, "wrapT"), wraps);
  return sampler;
}

// The plain source and the WebP source are both kept, and no choice between them is made here.
// Either may be absent.
Texture read_texture(const json& value, const Where& pointer) {
  Texture texture;
  texture.name = opt_string(value, "name", pointer);
  texture.sampler = opt_index(value, "sampler", pointer);
  texture.source = opt_index(value, "source", pointer);
  if (const json* webp = extension(value, kTextureWebp, pointer)) {
    texture.webp_source = opt_index(*webp, "source", child(child(pointer, "extensions"), kTextureWebp));
  }
  return texture;
}

// One function for the three kinds of texture reference. Which extra factor is read depends at
// compile time on whether Info has a member called scale or strength, so renaming such a member
// would silently stop it from being read.
template <class Info>
std::optional<Info> read_texture_info(const json& object, const char* key, const Where& pointer) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  const Where at = child(pointer, key);
  expect_object(*value, at);
  Info info;
  info.index = req_index(*value, "index", at);
  if (const json* set = member(*value, "texCoord")) info.tex_coord = as_index(*set, child(at, "texCoord"));
  if constexpr (requires { info.scale; }) info.scale = opt_f32(*value, "scale", at, 1.0f);
  if constexpr (requires { info.strength; }) info.strength = opt_f32(*value, "strength", at, 1.0f);
  return info;
}

// Members left out keep the defaults of Material or the fallback passed here. Texture references
// are stored as plain indices, which check_document compares with the texture list.
Material read_material(const json& value, const Where& pointer) {
  Material material;
  material.name = opt_string(value, "name", pointer);
  if (const json* pbr = member(value, "pbrMetallicRoughness")) {
    const Where at = child(pointer, "pbrMetallicRoughness");
    expect_object(*pbr, at);
    if (const json* factor = member(*pbr, "baseColorFactor")) {
      // The array must hold all four components; a colour with only three is an error and is not
      // completed with an alpha of 1.
      const auto c = fixed_numbers<4>(*factor, child(at, "baseColorFactor"));
      material.base_color_factor = glm::vec4(c[0], c[1], c[2], c[3]);
    }
    material.base_color_texture = read_texture_info<TextureInfo>(*pbr, "baseColorTexture", at);
    material.metallic_factor = opt_f32(*pbr, "metallicFactor", at, 1.0f);
    material.roughness_factor = opt_f32(*pbr, "roughnessFactor", at, 1.0f);
    material.metallic_roughness_texture =
        read_texture_info<TextureInfo>(*pbr, "metallicRoughnessTexture", at);
  }
  material.normal_texture = read_texture_info<NormalTextureInfo>(value, "normalTexture", pointer);
  material.occlusion_texture = read_texture_info<OcclusionTextureInfo>(value, "occlusionTexture", pointer);
  material.emissive_texture = read_texture_info<TextureInfo>(value, "emissiveTexture", pointer);
  if (const json* factor = member(value, "emissiveFactor")) {
    const auto c = fixed_numbers<3>(*factor, child(pointer, "emissiveFactor"));
    material.emissive_factor = glm::vec3(c[0], c[1], c[2]);
  }
  // Unknown text becomes AlphaMode::Unknown instead of an error, so the rest of the document can
  // still be read.
  if (const json* mode = member(value, "alphaMode")) {
    const std::string text = as_string(*mode, child(pointer, "alphaMode"));
    material.alpha_mode = text == "OPAQUE"  ? AlphaMode::Opaque
                          : text == "MASK"  ? AlphaMode::Mask
                          : text == "BLEND" ? AlphaMode::Blend
                                            : AlphaMode::Unknown;
  }
  material.alpha_cutoff = opt_f32(value, "alphaCutoff", pointer, 0.5f);
  material.double_sided = opt_bool(value, "doubleSided", pointer, false);
  if (const json* strength = extension(value, kMaterialsEmissiveStrength, pointer)) {
    const Where extensions_at = child(pointer, "extensions");
    const Where at = child(extensions_at, kMaterialsEmissiveStrength);
    material.emissive_strength = opt_f32(*strength, "emissiveStrength", at, 1.0f);
    // Infinite and NaN values were already refused by as_f32, so only the sign is left to check.
    if (material.emissive_strength < 0.0f) fail_schema(child(at, "emissiveStrength"), "must not be negative");
  }
  return material;
}

// An "extras" value as nlohmann writes it compactly (members in the order of their names, its
// number forms), from the value's text as read.
std::string compact_text(const json& extras, const JsonTree& tree) {
  // The value is parsed again from its source text. nlohmann reports errors with its own
  // exceptions, which is why read_gltf_json has a second catch clause. The text { "b": 1, "a": 2 }
  // comes out as {"a":2,"b":1}.
  return nlohmann::json::parse(tree.source_of(extras)).dump();
}

std::vector<Attribute> read_attributes(const json& value, const Where& pointer) {
  expect_object(value, pointer);
  // In the order of their names, a name written twice read once (its last value), as nlohmann's
  // object map holds them.
  std::vector<usize> order(value.size());
  // Sorts positions instead of the entries, since the JSON tree is const and cannot be rearranged.
  for (usize i = 0; i < order.size(); ++i) order[i] = i;
  // The sort must be stable: entries with the same name stay in the order written, so the last one
  // of a run is the last one in the file.
  std::stable_sort(order.begin(), order.end(),
                   [&](usize a, usize b) { return value.key_at(a) < value.key_at(b); });
  std::vector<Attribute> attributes;
  attributes.reserve(order.size());
  for (usize k = 0; k < order.size(); ++k) {
    const usize i = order[k];
    // Skips an entry when the next one has the same name. With POSITION: 1, NORMAL: 2, POSITION: 3
    // the sorted positions are 1, 0, 2; position 0 is skipped, leaving NORMAL 2 and POSITION 3. A
    // skipped value is not even checked to be an index.
    if (k + 1 < order.size() && value.key_at(order[k + 1]) == value.key_at(i)) continue;
    const std::string_view name = value.key_at(i);
    attributes.push_back(Attribute{std::string(name), as_index(value.value_at(i), child(pointer, name))});
  }
  return attributes;
}

// Needs the tree besides the value, because the extras are copied from the source text. Accessor
// and material indices are stored unchecked until check_meshes.
Mesh read_mesh(const json& value, const Where& pointer, const JsonTree& tree) {
  Mesh mesh;
  mesh.name = opt_string(value, "name", pointer);
  const json& primitives = require(value, "primitives", pointer);
  const Where primitives_at = child(pointer, "primitives");
  expect_array(primitives, primitives_at);
  if (primitives.empty()) fail_schema(primitives_at, "must not be empty");
  for (usize i = 0; i < primitives.size(); ++i) {
    const Where at = child(primitives_at, i);
    const json& item = primitives[i];
    expect_object(item, at);
    Primitive primitive;
    primitive.attributes = read_attributes(require(item, "attributes", at), child(at, "attributes"));
    primitive.indices = opt_index(item, "indices", at);
    primitive.material = opt_index(item, "material", at);
    if (const json* mode = member(item, "mode")) {
      const u64 number = as_uint(*mode, child(at, "mode"));
      // The cast below is valid only because the mode is confined to 0 to 6, which PrimitiveMode
      // must number as the file does. The allowed values have no gaps, so a bound replaces the
      // list that enum_value needs.
      if (number > 6) fail_schema(child(at, "mode"), fmt::format("{} is not a primitive mode", number));
      primitive.mode = static_cast<PrimitiveMode>(number);
    }
    if (const json* targets = member(item, "targets")) {
      const Where targets_at = child(at, "targets");
      expect_array(*targets, targets_at);
      if (targets->empty()) fail_schema(targets_at, "must not be empty");
      for (usize t = 0; t < targets->size(); ++t) {
        // A morph target has the same shape as the attributes object, so the same function reads
        // it and gives the same sorted order without repeats.
        primitive.targets.push_back(MorphTarget{read_attributes((*targets)[t], child(targets_at, t))});
      }
    }
    mesh.primitives.push_back(std::move(primitive));
  }
  if (const json* weights = member(value, "weights"))
    mesh.weights = number_list(*weights, child(pointer, "weights"));
  if (const json* extras = member(value, "extras")) mesh.extras = compact_text(*extras, tree);
  return mesh;
}

// Stores a transform as either a matrix or separate parts, never both. The links to children are
// kept as indices; that they exist is checked in check_document, and their structure in
// check_node_hierarchy.
Node read_node(const json& value, const Where& pointer, const JsonTree& tree) {
  Node node;
  node.name = opt_string(value, "name", pointer);
  node.camera = opt_index(value, "camera", pointer);
  node.mesh = opt_index(value, "mesh", pointer);
  node.skin = opt_index(value, "skin", pointer);
  if (const json* children = member(value, "children")) {
    // A child listed twice is an error, while an empty list is accepted.
    node.children = index_list(*children, child(pointer, "children"), true, false);
  }
  const json* matrix = member(value, "matrix");
  const json* translation = member(value, "translation");
  const json* rotation = member(value, "rotation");
  const json* scale = member(value, "scale");
  if (matrix) {
    // With both forms present there would be two competing transforms, so the document is refused
    // instead of one being preferred.
    if (translation || rotation || scale)
      fail_schema(pointer, "has both \"matrix\" and translation, rotation or scale");
    const auto m = fixed_numbers<16>(*matrix, child(pointer, "matrix"));
    glm::mat4 result;
    for (usize column = 0; column < 4; ++column) {
      // glTF writes matrices column by column, and glm indexes the column first, so no
      // transposition happens. Elements 12, 13 and 14 land in result[3], the translation.
      for (usize row = 0; row < 4; ++row) result[column][row] = m[column * 4 + row];
    }
    node.matrix = result;
  }
  if (translation) {
    const auto t = fixed_numbers<3>(*translation, child(pointer, "translation"));
    node.translation = glm::vec3(t[0], t[1], t[2]);
  }
  if (rotation) {
    const auto r = fixed_numbers<4>(*rotation, child(pointer, "rotation"));
    // The file stores x, y, z, w, while this glm constructor takes w first. The identity [0, 0, 0,
    // 1] becomes quat(1, 0, 0, 0); passing the numbers in file order would give a different
    // rotation.
    node.rotation = glm::quat(r[3], r[0], r[1], r[2]);
  }
  if (scale) {
    const auto s = fixed_numbers<3>(*scale, child(pointer, "scale"));
    node.scale = glm::vec3(s[0], s[1], s[2]);
  }
  if (const json* weights = member(value, "weights"))
    node.weights = number_list(*weights, child(pointer, "weights"));
  if (const json* extras = member(value, "extras")) node.extras = compact_text(*extras, tree);
  if (const json* light = extension(value, kLightsPunctual, pointer)) {
    // The index refers to the light list in the extension at the root of the document, which is
    // read after the nodes.
    node.light = req_index(*light, "light", child(child(pointer, "extensions"), kLightsPunctual));
  }
  return node;
}

// A scene may be empty, but a root node may not be listed twice.
Scene read_scene(const json& value, const Where& pointer) {
  Scene scene;
  scene.name = opt_string(value, "name", pointer);
  if (const json* nodes = member(value, "nodes"))
    scene.nodes = index_list(*nodes, child(pointer, "nodes"), true, false);
  return scene;
}

Skin read_skin(const json& value, const Where& pointer) {
  Skin skin;
  skin.name = opt_string(value, "name", pointer);
  skin.inverse_bind_matrices = opt_index(value, "inverseBindMatrices", pointer);
  skin.skeleton = opt_index(value, "skeleton", pointer);
  // The position of a joint in this list is what the JOINTS_ attributes refer to, so the order of
  // the document must be kept.
  skin.joints = index_list(require(value, "joints", pointer), child(pointer, "joints"), true, true);
  return skin;
}

// Channels refer to samplers of the same animation, and they are read before them, so the sampler
// index is checked only later. Either array may be absent and then stays empty.
Animation read_animation(const json& value, const Where& pointer) {
  Animation animation;
  animation.name = opt_string(value, "name", pointer);
  if (const json* channels = member(value, "channels")) {
    const Where channels_at = child(pointer, "channels");
    expect_array(*channels, channels_at);
    for (usize i = 0; i < channels->size(); ++i) {
      const Where at = child(channels_at, i);
      const json& item = (*channels)[i];
      expect_object(item, at);
      Channel channel;
      channel.sampler = req_index(item, "sampler", at);
      const json& target = require(item, "target", at);
      const Where target_at = child(at, "target");
      expect_object(target, target_at);
      // The node is optional, so code that uses channels must handle one without a target node.
      channel.node = opt_index(target, "node", target_at);
      const std::string path = as_string(require(target, "path", target_at), child(target_at, "path"));
      if (path == "translation") {
        channel.path = AnimationPath::Translation;
      } else if (path == "rotation") {
        channel.path = AnimationPath::Rotation;
      } else if (path == "scale") {
        channel.path = AnimationPath::Scale;
      } else if (path == "weights") {
        channel.path = AnimationPath::Weights;
      } else {
        // The unknown path is kept as text instead of failing, so that the other channels remain
        // usable; channel.path is left at its default and says nothing in this case.
        channel.unsupported_path = path;
      }
      animation.channels.push_back(std::move(channel));
    }
  }
  if (const json* samplers = member(value, "samplers")) {
    const Where samplers_at = child(pointer, "samplers");
    expect_array(*samplers, samplers_at);
    for (usize i = 0; i < samplers->size(); ++i) {
      const Where at = child(samplers_at, i);
      const json& item = (*samplers)[i];
      expect_object(item, at);
      AnimationSampler sampler;
      sampler.input = req_index(item, "input", at);
      sampler.output = req_index(item, "output", at);
      if (const json* interpolation = member(item, "interpolation")) {
        const std::string text = as_string(*interpolation, child(at, "interpolation"));
        if (text == "LINEAR") {
          sampler.interpolation = Interpolation::Linear;
        } else if (text == "STEP") {
          sampler.interpolation = Interpolation::Step;
        } else if (text == "CUBICSPLINE") {
          sampler.interpolation = Interpolation::CubicSpline;
        } else {
          // Unlike an unknown path, an unknown interpolation fails the whole document. An absent
          // one keeps the default of AnimationSampler.
          fail_schema(child(at, "interpolation"), fmt::format("unknown interpolation \"{}\"", text));
        }
      }
      animation.samplers.push_back(sampler);
    }
  }
  return animation;
}

// An unrecognised type becomes Unknown and the remaining members are read all the same.
Light read_light(const json& value, const Where& pointer) {
  Light light;
  light.name = opt_string(value, "name", pointer);
  const std::string type = as_string(require(value, "type", pointer), child(pointer, "type"));
  light.type = type == "directional" ? LightType::Directional
               : type == "point"     ? LightType::Point
               : type == "spot"      ? LightType::Spot
                                     : LightType::Unknown;
  if (const json* color = member(value, "color")) {
    const auto c = fixed_numbers<3>(*color, child(pointer, "color"));
    light.color = glm::vec3(c[0], c[1], c[2]);
  }
  light.intensity = opt_f32(value, "intensity", pointer, 1.0f);
  if (const json* range = member(value, "range")) {
    light.range = as_f32(*range, child(pointer, "range"));
    // An absent range stays unset, which is different from zero; zero and negative ranges are
    // refused.
    if (*light.range <= 0.0f) fail_schema(child(pointer, "range"), "must be positive");
  }
  // Read for any type of light when present. Without the object the cone angles keep the defaults
  // of Light.
  if (const json* spot = member(value, "spot")) {
    const Where at = child(pointer, "spot");
    expect_object(*spot, at);
    light.inner_cone_angle = opt_f32(*spot, "innerConeAngle", at, 0.0f);
    // The fallback is a quarter of pi in radians, which is 45 degrees.
    light.outer_cone_angle = opt_f32(*spot, "outerConeAngle", at, 0.7853982f);
  }
  return light;
}

// ---- Cross checks ------------------------------------------------------------------------------

void check_index(const Where& pointer, usize index, usize count, std::string_view what) {
  // Valid indices run from 0 to count - 1: with 3 accessors, index 2 passes and 3 fails. An empty
  // list therefore refuses every index.
  if (index >= count) {
    fail(DocumentError::Kind::Index, pointer,
         fmt::format("index {} is out of range ({} {})", index, count, what));
  }
}

// An absent reference is valid. Callers can pass optional members directly, without a test of
// their own.
void check_index(const Where& pointer, const std::optional<usize>& index, usize count,
                 std::string_view what) {
  if (index) check_index(pointer, *index, count, what);
}

// `offset + length <= limit` without overflow.
bool fits(u64 offset, u64 length, u64 limit) { return offset <= limit && length <= limit - offset; }

// Bytes an accessor's elements cover in a view: the last element's start plus one element.
u64 accessor_span(const Accessor& accessor, usize stride) {
  // Three float VEC3 elements with a stride of 16 cover 2 * 16 + 12 = 44 bytes, not 48, because
  // nothing needs to follow the last element. The count is at least 1, as read_accessor ensures.
  return static_cast<u64>(accessor.count - 1) * stride +
         element_extent(accessor.component_type, accessor.type);
}

// Compares accessors with the declared lengths of their buffer views. The views must already be
// checked against their buffers, which check_document does first; together with the size check in
// import_buffers this ties an accessor to bytes that are really there.
void check_accessors(const Document& doc) {
  for (usize i = 0; i < doc.accessors.size(); ++i) {
    const Accessor& accessor = doc.accessors[i];
    const Where pointer = child("/accessors", i);
    check_index(child(pointer, "bufferView"), accessor.buffer_view, doc.buffer_views.size(), "buffer views");
    if (accessor.type == AccessorType::Unknown) continue;  // never read
    const usize size = element_size(accessor.component_type, accessor.type);
    if (accessor.buffer_view) {
      const BufferView& view = doc.buffer_views[*accessor.buffer_view];
      // Without a stride in the view, the elements follow one another directly.
      const usize stride = view.byte_stride.value_or(size);
      // A smaller stride would make neighbouring elements overlap. The comparison uses the padded
      // size, so a MAT3 of bytes needs a stride of 12.
      if (stride < size) {
        fail(DocumentError::Kind::Range, pointer,
             fmt::format("the byte stride {} is smaller than an element", stride));
      }
      // For float components an offset of 8 passes and 6 fails.
      if (accessor.byte_offset % component_size(accessor.component_type) != 0) {
        fail(DocumentError::Kind::Range, child(pointer, "byteOffset"),
             "is not a multiple of the component size");
      }
      if (!fits(accessor.byte_offset, accessor_span(accessor, stride), view.byte_length)) {
        fail(DocumentError::Kind::Range, pointer, "does not fit its buffer view");
      }
    }
    if (accessor.sparse) {
      const Sparse& sparse = *accessor.sparse;
      const Where at = child(pointer, "sparse");
      // Both view indices must be verified before the range checks below use them to access the
      // view list.
      check_index(child(child(at, "indices"), "bufferView"), sparse.indices.buffer_view,
                  doc.buffer_views.size(), "buffer views");
      check_index(child(child(at, "values"), "bufferView"), sparse.values.buffer_view,
                  doc.buffer_views.size(), "buffer views");
      // The indices are taken as tightly packed, so a byte stride of the view plays no part.
      const u64 index_bytes = static_cast<u64>(sparse.count) * component_size(sparse.indices.component_type);
      if (!fits(sparse.indices.byte_offset, index_bytes,
                doc.buffer_views[sparse.indices.buffer_view].byte_length)) {
        fail(DocumentError::Kind::Range, child(at, "indices"), "does not fit its buffer view");
      }
      // The replacement values have the accessor's own format and are also packed tightly. Two
      // float VEC3 values need 1 * 12 + 12 = 24 bytes.
      const u64 value_bytes =
          static_cast<u64>(sparse.count - 1) * size + element_extent(accessor.component_type, accessor.type);
      if (!fits(sparse.values.byte_offset, value_bytes,
                doc.buffer_views[sparse.values.buffer_view].byte_length)) {
        fail(DocumentError::Kind::Range, child(at, "values"), "does not fit its buffer view");
      }
    }
  }
}

// Formats the importer reads for the attribute semantics it knows; other names are not checked.
bool attribute_format_ok(std::string_view name, const Accessor& a, bool morph) {
  const auto is = [&](AccessorType type) { return a.type == type; };
  const bool is_float = a.component_type == ComponentType::Float && !a.normalized;
  // Normalised unsigned integers stand for fractions from 0 to 1, so texture coordinates, colours
  // and weights may use them in place of floats.
  const bool unorm = a.normalized && (a.component_type == ComponentType::UnsignedByte ||
                                      a.component_type == ComponentType::UnsignedShort);
  const auto starts = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
  if (name == "POSITION" || name == "NORMAL") return is(AccessorType::Vec3) && is_float;
  // A base tangent has a fourth component for its handedness; a morph target displaces only the
  // direction and so has three.
  if (name == "TANGENT") return (morph ? is(AccessorType::Vec3) : is(AccessorType::Vec4)) && is_float;
  // Other attributes of a morph target are accepted in any format, so this return must stay ahead
  // of the prefix tests below.
  if (morph) return true;
  if (starts("TEXCOORD_")) return is(AccessorType::Vec2) && (is_float || unorm);
  if (starts("COLOR_")) return (is(AccessorType::Vec3) || is(AccessorType::Vec4)) && (is_float || unorm);
  // Joint numbers are integers used as indices, so normalised and float formats are refused.
  if (starts("JOINTS_")) {
    return is(AccessorType::Vec4) && !a.normalized &&
           (a.component_type == ComponentType::UnsignedByte ||
            a.component_type == ComponentType::UnsignedShort);
  }
  if (starts("WEIGHTS_")) return is(AccessorType::Vec4) && (is_float || unorm);
  return true;
}

// Shared by the base attributes and the morph targets of a primitive; the flag selects which
// format rules apply.
void check_attributes(const Document& doc, const std::vector<Attribute>& attributes,
                      const Where& pointer, bool morph) {
  for (const Attribute& attribute : attributes) {
    const Where at = child(pointer, attribute.name);
    // Has to come before the lookup on the next line, which does no range check.
    check_index(at, attribute.accessor, doc.accessors.size(), "accessors");
    const Accessor& accessor = doc.accessors[attribute.accessor];
    if (!attribute_format_ok(attribute.name, accessor, morph)) {
      fail_schema(at, fmt::format("{} {} is not a format of {}", accessor_type_name(accessor.type),
                                  component_type_name(accessor.component_type), attribute.name));
    }
  }
}

// Runs after check_accessors, so the accessors that the primitives refer to have been checked by
// then.
void check_meshes(const Document& doc) {
  for (usize m = 0; m < doc.meshes.size(); ++m) {
    const Where mesh_at = child("/meshes", m);
    for (usize p = 0; p < doc.meshes[m].primitives.size(); ++p) {
      const Primitive& primitive = doc.meshes[m].primitives[p];
      const Where primitives_at = child(mesh_at, "primitives");
      const Where at = child(primitives_at, p);
      check_attributes(doc, primitive.attributes, child(at, "attributes"), false);
      check_index(child(at, "material"), primitive.material, doc.materials.size(), "materials");
      if (primitive.indices) {
        check_index(child(at, "indices"), *primitive.indices, doc.accessors.size(), "accessors");
        const Accessor& indices = doc.accessors[*primitive.indices];
        // Vertex indices are plain integers. An accessor of Unknown type is refused here as well,
        // because it is not a scalar.
        if (indices.type != AccessorType::Scalar || indices.normalized ||
            (indices.component_type != ComponentType::UnsignedByte &&
             indices.component_type != ComponentType::UnsignedShort &&
             indices.component_type != ComponentType::UnsignedInt)) {
          fail_schema(child(at, "indices"), "indices must be unsigned integer scalars");
        }
      }
      for (usize t = 0; t < primitive.targets.size(); ++t) {
        check_attributes(doc, primitive.targets[t].attributes, child(child(at, "targets"), t), true);
      }
    }
  }
}

// The index arrives already taken out of its texture info, since the infos have different types.
// An absent texture passes.
void check_texture_info(const Where& pointer, const std::optional<usize>& index, const Document& doc) {
  check_index(child(pointer, "index"), index, doc.textures.size(), "textures");
}

// The order matters for both errors and access. Version and required extensions come first, so an
// unreadable document is reported as such and not by a later symptom. Buffer views come before
// accessors, and accessors before meshes, because each check relies on the previous one. The first
// problem found ends the check.
void check_document(const Document& doc) {
  check_asset_version(doc.asset);
  // Only required extensions can stop the load; the names in extensionsUsed are not checked.
  for (usize i = 0; i < doc.extensions_required.size(); ++i) {
    if (!is_supported_extension(doc.extensions_required[i])) {
      fail(DocumentError::Kind::Extension, child("/extensionsRequired", i),
           fmt::format("the required extension \"{}\" is not supported", doc.extensions_required[i]));
    }
  }
  for (usize i = 0; i < doc.buffer_views.size(); ++i) {
    const BufferView& view = doc.buffer_views[i];
    const Where pointer = child("/bufferViews", i);
    check_index(child(pointer, "buffer"), view.buffer, doc.buffers.size(), "buffers");
    // Measured against the declared length, as no buffer has been loaded at this point. Offset 8
    // with length 16 does not fit in 20 bytes, since only 12 remain after the offset.
    if (!fits(view.byte_offset, view.byte_length, doc.buffers[view.buffer].byte_length)) {
      fail(DocumentError::Kind::Range, pointer, "does not fit its buffer");
    }
  }
  check_accessors(doc);
  for (usize i = 0; i < doc.images.size(); ++i) {
    check_index(child(child("/images", i), "bufferView"), doc.images[i].buffer_view, doc.buffer_views.size(),
                "buffer views");
  }
  for (usize i = 0; i < doc.textures.size(); ++i) {
    const Where pointer = child("/textures", i);
    check_index(child(pointer, "sampler"), doc.textures[i].sampler, doc.samplers.size(), "samplers");
    check_index(child(pointer, "source"), doc.textures[i].source, doc.images.size(), "images");
    check_index(child(child(child(pointer, "extensions"), kTextureWebp), "source"),
                doc.textures[i].webp_source, doc.images.size(), "images");
  }
  for (usize i = 0; i < doc.materials.size(); ++i) {
    const Material& material = doc.materials[i];
    const Where pointer = child("/materials", i);
    const Where pbr = child(pointer, "pbrMetallicRoughness");
    // Generic because the texture infos are of different types that share an index member.
    const auto index_of = [](const auto& info) {
      return info ? std::optional<usize>(info->index) : std::nullopt;
    };
    check_texture_info(child(pbr, "baseColorTexture"), index_of(material.base_color_texture), doc);
    check_texture_info(child(pbr, "metallicRoughnessTexture"), index_of(material.metallic_roughness_texture),
                       doc);
    check_texture_info(child(pointer, "normalTexture"), index_of(material.normal_texture), doc);
    check_texture_info(child(pointer, "occlusionTexture"), index_of(material.occlusion_texture), doc);
    check_texture_info(child(pointer, "emissiveTexture"), index_of(material.emissive_texture), doc);
  }
  check_meshes(doc);
  for (usize i = 0; i < doc.nodes.size(); ++i) {
    const Node& node = doc.nodes[i];
    const Where pointer = child("/nodes", i);
    check_index(child(pointer, "camera"), node.camera, doc.cameras.size(), "cameras");
    check_index(child(pointer, "mesh"), node.mesh, doc.meshes.size(), "meshes");
    check_index(child(pointer, "skin"), node.skin, doc.skins.size(), "skins");
    // Lights live in the root extension, so a node with a light index in a document without that
    // extension fails here against an empty list.
    check_index(child(child(child(pointer, "extensions"), kLightsPunctual), "light"), node.light,
                doc.lights.size(), "lights");
    for (usize c = 0; c < node.children.size(); ++c) {
      check_index(child(child(pointer, "children"), c), node.children[c], doc.nodes.size(), "nodes");
    }
  }
  for (usize i = 0; i < doc.skins.size(); ++i) {
    const Skin& skin = doc.skins[i];
    const Where pointer = child("/skins", i);
    check_index(child(pointer, "inverseBindMatrices"), skin.inverse_bind_matrices, doc.accessors.size(),
                "accessors");
    check_index(child(pointer, "skeleton"), skin.skeleton, doc.nodes.size(), "nodes");
    for (usize j = 0; j < skin.joints.size(); ++j) {
      check_index(child(child(pointer, "joints"), j), skin.joints[j], doc.nodes.size(), "nodes");
    }
  }
  for (usize a = 0; a < doc.animations.size(); ++a) {
    const Animation& animation = doc.animations[a];
    const Where pointer = child("/animations", a);
    const Where channels_at = child(pointer, "channels");
    for (usize c = 0; c < animation.channels.size(); ++c) {
      const Where at = child(channels_at, c);
      // Compared with the samplers of this animation, not with the texture samplers in
      // doc.samplers.
      check_index(child(at, "sampler"), animation.channels[c].sampler, animation.samplers.size(), "samplers");
      check_index(child(child(at, "target"), "node"), animation.channels[c].node, doc.nodes.size(), "nodes");
    }
    const Where samplers_at = child(pointer, "samplers");
    for (usize s = 0; s < animation.samplers.size(); ++s) {
      const Where at = child(samplers_at, s);
      check_index(child(at, "input"), animation.samplers[s].input, doc.accessors.size(), "accessors");
      check_index(child(at, "output"), animation.samplers[s].output, doc.accessors.size(), "accessors");
    }
  }
  for (usize s = 0; s < doc.scenes.size(); ++s) {
    for (usize n = 0; n < doc.scenes[s].nodes.size(); ++n) {
      check_index(child(child(child("/scenes", s), "nodes"), n), doc.scenes[s].nodes[n], doc.nodes.size(),
                  "nodes");
    }
  }
  // The default scene is optional; when given, it must name an existing one.
  check_index("/scene", doc.scene, doc.scenes.size(), "scenes");
}

// Fills the document and checks it at the end. The arrays may be read in any order, as references
// between them are not followed before check_document. The result owns its strings, so it does not
// depend on the tree afterwards.
Document read_document(const JsonTree& tree) {
  const json& root = tree.root();
  if (!root.is_object()) fail(DocumentError::Kind::Schema, "", "the document must be an object");
  Document doc;
  doc.asset = read_asset(root);
  doc.extensions_used = read_extension_names(root, "extensionsUsed");
  doc.extensions_required = read_extension_names(root, "extensionsRequired");
  read_objects(root, "accessors", doc.accessors, read_accessor);
  read_objects(root, "animations", doc.animations, read_animation);
  read_objects(root, "buffers", doc.buffers, read_buffer);
  read_objects(root, "bufferViews", doc.buffer_views, read_buffer_view);
  read_objects(root, "cameras", doc.cameras, read_camera);
  read_objects(root, "images", doc.images, read_image);
  read_objects(root, "materials", doc.materials, read_material);
  // The lambda hands over the tree, which read_objects does not pass to its reader.
  read_objects(root, "meshes", doc.meshes,
               [&](const json& v, const Where& p) { return read_mesh(v, p, tree); });
  read_objects(root, "nodes", doc.nodes,
               [&](const json& v, const Where& p) { return read_node(v, p, tree); });
  read_objects(root, "samplers", doc.samplers, read_sampler);
  doc.scene = opt_index(root, "scene", "");
  read_objects(root, "scenes", doc.scenes, read_scene);
  read_objects(root, "skins", doc.skins, read_skin);
  read_objects(root, "textures", doc.textures, read_texture);
  // This list sits inside an extension. read_objects would report its elements as "/lights/0", so
  // the loop is written out to give locations below "/extensions".
  if (const json* lights = extension(root, kLightsPunctual, "")) {
    const Where pointer = child("/extensions", kLightsPunctual);
    if (const json* list = member(*lights, "lights")) {
      const Where at = child(pointer, "lights");
      expect_array(*list, at);
      for (usize i = 0; i < list->size(); ++i) {
        expect_object((*list)[i], child(at, i));
        doc.lights.push_back(read_light((*list)[i], child(at, i)));
      }
    }
  }
  // Must stay behind the last read, since a list that is still empty would make valid indices
  // fail.
  check_document(doc);
  return doc;
}

}  // namespace gltf_document_reader

// The border between exceptions and returned errors: reader failures and nlohmann exceptions
// raised in the try block come back as a DocumentError.
std::expected<Document, DocumentError> read_gltf_json(std::string_view text) {
  // The casts to u8 are needed because char may be signed, and 0xEF would then not compare equal.
  // The length test keeps short texts from being read past their end.
  if (text.size() >= 3 && static_cast<u8>(text[0]) == 0xEF && static_cast<u8>(text[1]) == 0xBB &&
      static_cast<u8>(text[2]) == 0xBF) {
    return std::unexpected(
        DocumentError(DocumentError::Kind::Json, {}, "the JSON text starts with a byte order mark"));
  }
  auto tree = json_support::read_json(text, kMaxJsonDepth, "extras");
  if (!tree) {
    return std::unexpected(
        DocumentError(DocumentError::Kind::Json, {}, "invalid JSON: " + tree.error().to_string()));
  }
  try {
    Document doc = gltf_document_reader::read_document(*tree);
    // Runs on a document whose child indices are already known to be in range. It reports through
    // its result, not by throwing.
    if (auto hierarchy = check_node_hierarchy(doc); !hierarchy)
      return std::unexpected(std::move(hierarchy.error()));
    return doc;
  } catch (gltf_document_reader::DocumentFailure& failure) {
    return std::unexpected(std::move(failure.error));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(DocumentError(DocumentError::Kind::Json, {}, e.what()));
  }
}

// Parses without copying the binary chunk: the bin member of the result refers to the given bytes,
// so these must outlive it. The document itself is independent of them.
std::expected<GltfFileView, DocumentError> read_gltf_in_place(std::span<const u8> bytes) {
  // Anything not recognised as GLB is treated as JSON text, so arbitrary bytes end in a JSON
  // error. A bare JSON file has no binary chunk.
  if (!is_glb(bytes)) {
    auto doc = read_gltf_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!doc) return std::unexpected(std::move(doc.error()));
    return GltfFileView{std::move(*doc), std::nullopt};
  }
  auto chunks = read_glb(bytes);
  if (!chunks) return std::unexpected(std::move(chunks.error()));
  std::string_view json(reinterpret_cast<const char*>(chunks->json.data()), chunks->json.size());
  // The chunk is padded to 4 bytes, with blanks as it should be or with zero bytes.
  while (!json.empty() && json.back() == '\0') json.remove_suffix(1);
  auto doc = read_gltf_json(json);
  if (!doc) return std::unexpected(std::move(doc.error()));
  // The chunk is optional and its absence is no error here; import_buffers reports it if a buffer
  // needs it.
  return GltfFileView{std::move(*doc), chunks->bin};
}

// The variant to use when the input bytes may go away before the result does.
std::expected<GltfFile, DocumentError> read_gltf(std::span<const u8> bytes) {
  auto view = read_gltf_in_place(bytes);
  if (!view) return std::unexpected(std::move(view.error()));
  GltfFile file{std::move(view->document), std::nullopt};
  // Copies the chunk into a vector of its own, which cuts the last tie to the input bytes. A file
  // without a chunk leaves the member unset.
  if (view->bin) file.bin = std::vector<u8>(view->bin->begin(), view->bin->end());
  return file;
}

}  // namespace torvu::gltf
