#pragma once

// Failures of the glTF importer: the reader's own error (`gltf::DocumentError`), the JSON error
// of a mesh's extras, and the three enumerations every import step reports through
// (`GltfLoadError` for a whole import, `GltfMaterialError` for one image, texture or material,
// `SurfaceDataError` for one mesh primitive). `to_string` is the display text, `debug` the
// variant name with its payloads in parentheses.
#include <string>
#include <variant>

#include "torvu-core/base64.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
namespace gltf {

// Why the reader refused a file: the GLB container, the JSON text, or the document it holds.
// `pointer` names the offending value as a JSON pointer ("/nodes/3/children/0"), empty for the
// container and the JSON text.
class DocumentError {
 public:
  enum class Kind : u8 {
    Container,  // GLB header or chunks
    Json,       // not JSON text, or nested too deeply
    Schema,     // a member missing, of the wrong type or outside its allowed values
    Index,      // an index beyond the array it refers to
    Range,      // byte ranges that do not fit (views in buffers, accessors in views)
    Graph,      // node hierarchy: cycles, two parents, too deep, scene roots
    Extension,  // a required extension this reader does not support
    Version,    // an asset version other than 2.x
  };

  DocumentError() = default;
  DocumentError(Kind kind, std::string pointer, std::string message)
      : kind(kind), pointer(std::move(pointer)), message(std::move(message)) {}

  Kind kind = Kind::Json;
  std::string pointer;
  std::string message;

  friend bool operator==(const DocumentError&, const DocumentError&) = default;

  // "glTF: {message}", or "glTF: {pointer}: {message}" when the error has a place.
  std::string to_string() const;
  std::string debug() const;
};

// An error of another component carried by its texts, where that component's own error type
// is not available to this layer (texture decoding, vertex-buffer validation, vertex fetches).
struct ForeignError {
  std::string text;
  std::string debug_text;
  friend bool operator==(const ForeignError&, const ForeignError&) = default;
};

std::string_view document_error_kind_name(DocumentError::Kind kind);

}  // namespace gltf

// A JSON text that could not be read: where the reader stopped (line and column count from 1;
// line 0 when there is no place) and why.
class JsonError {
 public:
  std::string description;
  usize line = 0;
  usize column = 0;

  friend bool operator==(const JsonError&, const JsonError&) = default;

  // The description, then " at line {} column {}" unless the line is 0.
  std::string to_string() const;
  std::string debug() const;
};

// The triangle topology a surface is built for.
enum class GeometryType : u8 { Triangles, TriangleStrip, TriangleFan };

// "triangles", "triangle strip", "triangle fan".
std::string_view geometry_type_text(GeometryType type);
// "Triangles", "TriangleStrip", "TriangleFan".
std::string_view geometry_type_name(GeometryType type);

class SurfaceDataError {
 public:
  enum class Kind : u8 {
    CountMismatch,
    MissingPosition,
    MissingBoneWeight,
    MissingBoneIndex,
    InvalidBoneIndex,
    InvalidMode,
    InvalidIndex,
    Int,
    InvalidVertexCount,
    Validation,
    Fetch,
  };

  // The variants without payload (and `Int`, whose payload carries nothing of its own).
  explicit SurfaceDataError(Kind kind) : kind_(kind) {}
  static SurfaceDataError invalid_vertex_count(GeometryType type, u32 count);
  static SurfaceDataError validation(gltf::ForeignError error);
  static SurfaceDataError fetch(gltf::ForeignError error);

  Kind kind() const { return kind_; }
  GeometryType geometry_type() const { return geometry_type_; }
  u32 vertex_count() const { return vertex_count_; }
  const gltf::ForeignError& foreign() const { return foreign_; }

  friend bool operator==(const SurfaceDataError&, const SurfaceDataError&) = default;

  std::string to_string() const;
  std::string debug() const;

 private:
  Kind kind_;
  GeometryType geometry_type_ = GeometryType::Triangles;
  u32 vertex_count_ = 0;
  gltf::ForeignError foreign_;
};

class GltfMaterialError {
 public:
  enum class Kind : u8 { ShaderLoadFailed, InvalidIndex, UnsupportedURI, TextureNotFound, Base64, Texture };

  static GltfMaterialError shader_load_failed() { return GltfMaterialError(Kind::ShaderLoadFailed); }
  static GltfMaterialError invalid_index() { return GltfMaterialError(Kind::InvalidIndex); }
  static GltfMaterialError unsupported_uri(std::string uri) {
    return GltfMaterialError(Kind::UnsupportedURI, std::move(uri));
  }
  static GltfMaterialError texture_not_found(std::string path) {
    return GltfMaterialError(Kind::TextureNotFound, std::move(path));
  }
  static GltfMaterialError texture(gltf::ForeignError error) {
    return GltfMaterialError(Kind::Texture, std::move(error));
  }
  GltfMaterialError(base64::DecodeError error) : kind_(Kind::Base64), payload_(error) {}

  Kind kind() const { return kind_; }
  // The URI of `UnsupportedURI`, the path of `TextureNotFound`; empty otherwise.
  const std::string& text() const;
  const base64::DecodeError* base64_error() const { return std::get_if<base64::DecodeError>(&payload_); }

  friend bool operator==(const GltfMaterialError&, const GltfMaterialError&) = default;

  std::string to_string() const;
  std::string debug() const;

 private:
  using Payload = std::variant<std::monostate, std::string, base64::DecodeError, gltf::ForeignError>;
  explicit GltfMaterialError(Kind kind) : kind_(kind) {}
  GltfMaterialError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  Payload payload_;
};

class GltfLoadError {
 public:
  enum class Kind : u8 {
    InvalidIndex,
    InvalidPath,
    UnsupportedURI,
    MissingEmbeddedBin,
    Gltf,
    File,
    Base64,
    Material,
    Surface,
    JSON,
  };

  static GltfLoadError invalid_index() { return GltfLoadError(Kind::InvalidIndex); }
  static GltfLoadError invalid_path() { return GltfLoadError(Kind::InvalidPath); }
  static GltfLoadError unsupported_uri(std::string uri) {
    return GltfLoadError(Kind::UnsupportedURI, std::move(uri));
  }
  static GltfLoadError missing_embedded_bin() { return GltfLoadError(Kind::MissingEmbeddedBin); }

  // Each wrapping variant is made from the wrapped error unchanged.
  GltfLoadError(gltf::DocumentError error) : kind_(Kind::Gltf), payload_(std::move(error)) {}
  GltfLoadError(io::FileError error) : kind_(Kind::File), payload_(std::move(error)) {}
  GltfLoadError(base64::DecodeError error) : kind_(Kind::Base64), payload_(error) {}
  GltfLoadError(GltfMaterialError error) : kind_(Kind::Material), payload_(std::move(error)) {}
  GltfLoadError(SurfaceDataError error) : kind_(Kind::Surface), payload_(std::move(error)) {}
  GltfLoadError(JsonError error) : kind_(Kind::JSON), payload_(std::move(error)) {}

  Kind kind() const { return kind_; }
  // The URI of `UnsupportedURI`; empty otherwise.
  const std::string& uri() const;
  const gltf::DocumentError* gltf_error() const { return std::get_if<gltf::DocumentError>(&payload_); }
  const io::FileError* file_error() const { return std::get_if<io::FileError>(&payload_); }
  const base64::DecodeError* base64_error() const { return std::get_if<base64::DecodeError>(&payload_); }
  const GltfMaterialError* material_error() const { return std::get_if<GltfMaterialError>(&payload_); }
  const SurfaceDataError* surface_error() const { return std::get_if<SurfaceDataError>(&payload_); }
  const JsonError* json_error() const { return std::get_if<JsonError>(&payload_); }

  std::string to_string() const;
  std::string debug() const;

 private:
  using Payload = std::variant<std::monostate, std::string, gltf::DocumentError, io::FileError,
                               base64::DecodeError, GltfMaterialError, SurfaceDataError, JsonError>;
  explicit GltfLoadError(Kind kind) : kind_(kind) {}
  GltfLoadError(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  Payload payload_;
};

}  // namespace torvu
