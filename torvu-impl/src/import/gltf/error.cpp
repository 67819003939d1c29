/*
 * Turns the errors of a glTF import into text in two forms: to_string gives a readable message,
 * and debug gives a constructor-like form that names the error kind. Both forms switch on the
 * stored kind and, where that kind carries data, add it or hand over to the nested error's method
 * of the same name. GltfLoadError is the outermost layer and can wrap document, file, base64,
 * material, surface and JSON errors, so one call on it walks down to the innermost text. The kind
 * and the stored payload must agree, because most payload reads assume the type that the kind
 * implies.
 */
#include "torvu-impl/import/gltf/error.hpp"

#include <fmt/format.h>

#include "torvu-core/notation/writer.hpp"

namespace torvu {
namespace gltf {

std::string_view document_error_kind_name(DocumentError::Kind kind) {
  switch (kind) {
    case DocumentError::Kind::Container:
      return "Container";
    case DocumentError::Kind::Json:
      return "Json";
    case DocumentError::Kind::Schema:
      return "Schema";
    case DocumentError::Kind::Index:
      return "Index";
    case DocumentError::Kind::Range:
      return "Range";
    case DocumentError::Kind::Graph:
      return "Graph";
    case DocumentError::Kind::Extension:
      return "Extension";
    case DocumentError::Kind::Version:
      return "Version";
  }
  // Reached only when kind holds none of the values above. With no default label in the switch, a
  // compiler that warns about unhandled enumerators can still point out a newly added one.
  return "Json";
}

std::string DocumentError::to_string() const {
  // An empty pointer drops its own segment, so no stray colon pair appears. With pointer
  // "/meshes/0" and message "bad" the result is "glTF: /meshes/0: bad", and without a pointer it
  // is "glTF: bad".
  if (pointer.empty()) return fmt::format("glTF: {}", message);
  return fmt::format("glTF: {}: {}", pointer, message);
}

std::string DocumentError::debug() const {
  // Unlike to_string, this prints the pointer even when it is empty, so the output has two fields
  // in every case.
  return fmt::format("{}({}, {})", document_error_kind_name(kind), notation_quoted(pointer),
                     notation_quoted(message));
}

}  // namespace gltf

std::string JsonError::to_string() const {
  if (line == 0) return description;
  return fmt::format("{} at line {} column {}", description, line, column);
}

std::string JsonError::debug() const {
  return fmt::format("JsonError({}, {}, {})", notation_quoted(description), line, column);
}

// Lower-case wording for use inside the sentence built by SurfaceDataError::to_string;
// geometry_type_name supplies the identifier spelling for debug.
std::string_view geometry_type_text(GeometryType type) {
  switch (type) {
    case GeometryType::Triangles:
      return "triangles";
    case GeometryType::TriangleStrip:
      return "triangle strip";
    case GeometryType::TriangleFan:
      return "triangle fan";
  }
  return "triangles";
}

std::string_view geometry_type_name(GeometryType type) {
  switch (type) {
    case GeometryType::Triangles:
      return "Triangles";
    case GeometryType::TriangleStrip:
      return "TriangleStrip";
    case GeometryType::TriangleFan:
      return "TriangleFan";
  }
  return "Triangles";
}

// ---- SurfaceDataError -------------------------------------------------------------------------

namespace {

// Indexed by the numeric value of Kind in debug, so the order here must match the enumerators,
// which must run from 0 without gaps. Inserting or reordering a kind without changing this table
// would print the wrong name or read past the end.
constexpr const char* kSurfaceErrorNames[] = {
    "CountMismatch",
    "MissingPosition",
    "MissingBoneWeight",
    "MissingBoneIndex",
    "InvalidBoneIndex",
    "InvalidMode",
    "InvalidIndex",
    "Int",
    "InvalidVertexCount",
    "Validation",
    "Fetch",
};

}  // namespace

SurfaceDataError SurfaceDataError::invalid_vertex_count(GeometryType type, u32 count) {
  SurfaceDataError error(Kind::InvalidVertexCount);
  error.geometry_type_ = type;
  error.vertex_count_ = count;
  return error;
}

// Validation and Fetch share the foreign_ field, so only the kind tells them apart. to_string
// returns the same text for both, while debug puts the kind's name in front.
SurfaceDataError SurfaceDataError::validation(gltf::ForeignError error) {
  SurfaceDataError result(Kind::Validation);
  result.foreign_ = std::move(error);
  return result;
}

SurfaceDataError SurfaceDataError::fetch(gltf::ForeignError error) {
  SurfaceDataError result(Kind::Fetch);
  result.foreign_ = std::move(error);
  return result;
}

std::string SurfaceDataError::to_string() const {
  switch (kind_) {
    case Kind::CountMismatch:
      return "Count mismatch";
    case Kind::MissingPosition:
      return "Missing position";
    case Kind::MissingBoneWeight:
      return "Missing bone weight";
    case Kind::MissingBoneIndex:
      return "Missing bone index";
    case Kind::InvalidBoneIndex:
      return "Invalid bone index";
    case Kind::InvalidMode:
      return "Invalid mode";
    case Kind::InvalidIndex:
      return "Invalid index";
    case Kind::Int:
      // The message is fixed because this kind prints no value; debug likewise uses a constant
      // string and ignores the name table.
      return "out of range integral type conversion attempted";
    case Kind::InvalidVertexCount:
      return fmt::format("Cannot have {} vertices {}.", vertex_count_, geometry_type_text(geometry_type_));
    case Kind::Validation:
    case Kind::Fetch:
      return foreign_.text;
  }
  return {};
}

std::string SurfaceDataError::debug() const {
  // The lookup runs before the switch, so the kind must be a valid index (0 to 10) even for cases
  // that do not use the name.
  const char* name = kSurfaceErrorNames[static_cast<usize>(kind_)];
  switch (kind_) {
    case Kind::Int:
      return "Int(IntConversionError)";
    case Kind::InvalidVertexCount:
      // For a TriangleStrip with 2 vertices this gives "InvalidVertexCount(TriangleStrip, 2)".
      return fmt::format("{}({}, {})", name, geometry_type_name(geometry_type_), vertex_count_);
    case Kind::Validation:
    case Kind::Fetch:
      return fmt::format("{}({})", name, foreign_.debug_text);
    default:
      return name;
  }
}

// ---- GltfMaterialError ------------------------------------------------------------------------

namespace {

// Has static storage so that text() and uri() can return a reference to it when there is no string
// payload; a reference to a local empty string would dangle.
const std::string kGltfErrorNoText;

// Same rule as the surface table: the position must equal the numeric value of Kind.
constexpr const char* kMaterialErrorNames[] = {"ShaderLoadFailed", "InvalidIndex", "UnsupportedURI",
                                               "TextureNotFound",  "Base64",       "Texture"};

}  // namespace

const std::string& GltfMaterialError::text() const {
  // get_if yields null instead of throwing when the payload holds another type, so this may be
  // called for any kind. The returned reference points into this object and must not outlive it or
  // a change of its payload.
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kGltfErrorNoText;
}

std::string GltfMaterialError::to_string() const {
  switch (kind_) {
    case Kind::ShaderLoadFailed:
      return "Shader load failed";
    case Kind::InvalidIndex:
      return "Invalid material index";
    case Kind::UnsupportedURI:
      return fmt::format("Unsupported material URI {}", notation_quoted(text()));
    case Kind::TextureNotFound:
      return fmt::format("Texture not found: {}", notation_quoted(text()));
    case Kind::Base64:
      // std::get throws std::bad_variant_access if the payload is not a DecodeError, so whoever
      // sets this kind must store the matching type with it.
      return std::get<base64::DecodeError>(payload_).to_string();
    case Kind::Texture:
      return std::get<gltf::ForeignError>(payload_).text;
  }
  return {};
}

std::string GltfMaterialError::debug() const {
  const char* name = kMaterialErrorNames[static_cast<usize>(kind_)];
  switch (kind_) {
    case Kind::UnsupportedURI:
    case Kind::TextureNotFound:
      return fmt::format("{}({})", name, notation_quoted(text()));
    case Kind::Base64:
      return fmt::format("{}({})", name, std::get<base64::DecodeError>(payload_).debug());
    case Kind::Texture:
      return fmt::format("{}({})", name, std::get<gltf::ForeignError>(payload_).debug_text);
    default:
      return name;
  }
}

// ---- GltfLoadError ----------------------------------------------------------------------------

namespace {

// Ten names for values 0 to 9, again in enumerator order.
constexpr const char* kLoadErrorNames[] = {
    "InvalidIndex", "InvalidPath", "UnsupportedURI", "MissingEmbeddedBin",
    "Gltf",         "File",        "Base64",         "Material",
    "Surface",      "JSON"};

}  // namespace

const std::string& GltfLoadError::uri() const {
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : kGltfErrorNoText;
}

std::string GltfLoadError::to_string() const {
  switch (kind_) {
    case Kind::InvalidIndex:
      return "Invalid index";
    case Kind::InvalidPath:
      return "Invalid path";
    case Kind::UnsupportedURI:
      return fmt::format("Unsupported URL {}", notation_quoted(uri()));
    case Kind::MissingEmbeddedBin:
      return "Missing embedded bin";
    case Kind::Gltf:
      return std::get<gltf::DocumentError>(payload_).to_string();
    case Kind::File:
      return std::get<io::FileError>(payload_).to_string();
    case Kind::Base64:
      return std::get<base64::DecodeError>(payload_).to_string();
    case Kind::Material:
      // Nested messages pass through without a prefix, so a wrapped material InvalidIndex reads
      // "Invalid material index". The outer layer shows only in debug, which gives
      // "Material(InvalidIndex)".
      return std::get<GltfMaterialError>(payload_).to_string();
    case Kind::Surface:
      return std::get<SurfaceDataError>(payload_).to_string();
    case Kind::JSON:
      return std::get<JsonError>(payload_).to_string();
  }
  return {};
}

std::string GltfLoadError::debug() const {
  const char* name = kLoadErrorNames[static_cast<usize>(kind_)];
  switch (kind_) {
    case Kind::UnsupportedURI:
      return fmt::format("{}({})", name, notation_quoted(uri()));
    case Kind::Gltf:
      return fmt::format("{}({})", name, std::get<gltf::DocumentError>(payload_).debug());
    case Kind::File:
      return fmt::format("{}({})", name, std::get<io::FileError>(payload_).debug());
    case Kind::Base64:
      return fmt::format("{}({})", name, std::get<base64::DecodeError>(payload_).debug());
    case Kind::Material:
      return fmt::format("{}({})", name, std::get<GltfMaterialError>(payload_).debug());
    case Kind::Surface:
      return fmt::format("{}({})", name, std::get<SurfaceDataError>(payload_).debug());
    case Kind::JSON:
      return fmt::format("{}({})", name, std::get<JsonError>(payload_).debug());
    // Kinds without a payload print as the bare name, with no parentheses.
    default:
      return name;
  }
}

}  // namespace torvu
