/*
 * Checks the two texts of a glTF import error, the one from to_string() and the nested one from
 * debug(). A table pairs errors of several layers, from plain kinds to wrapped document, material,
 * surface and JSON errors, with the literal texts they must give. A Base64 and an I/O error follow
 * outside the table, compared with the wrapped error or by prefix, together with their kind().
 */
#include "torvu-impl/import/gltf/error.hpp"

#include <gtest/gtest.h>

#include <system_error>

namespace gltf_error_test {

using namespace torvu;

TEST(GltfErrors, DisplayAndDebugTexts) {
  const base64::DecodeError bad_base64{base64::DecodeError::Kind::InvalidLength, 0, 5, 0};
  // The first string is the display text and the second the debug text, so the wrapped error shows
  // the one bare and nests the other as Material(Texture(UnsupportedFormat)).
  const gltf::ForeignError texture{"Unsupported image format", "UnsupportedFormat"};
  struct Case {
    GltfLoadError error;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {GltfLoadError::invalid_index(), "Invalid index", "InvalidIndex"},
      {GltfLoadError::invalid_path(), "Invalid path", "InvalidPath"},
      {GltfLoadError::unsupported_uri("http://x/\"a\".bin"), R"(Unsupported URL "http://x/\"a\".bin")",
       R"(UnsupportedURI("http://x/\"a\".bin"))"},
      {GltfLoadError::missing_embedded_bin(), "Missing embedded bin", "MissingEmbeddedBin"},
      {GltfLoadError(
           gltf::DocumentError(gltf::DocumentError::Kind::Index, "/nodes/0/mesh", "index 3 is out of range")),
       "glTF: /nodes/0/mesh: index 3 is out of range",
       R"(Gltf(Index("/nodes/0/mesh", "index 3 is out of range")))"},
      {GltfLoadError(io::FileError::custom("gone")), "gone", nullptr},
      {GltfLoadError(GltfMaterialError::invalid_index()), "Invalid material index", "Material(InvalidIndex)"},
      {GltfLoadError(GltfMaterialError::unsupported_uri("ftp:a.png")),
       R"(Unsupported material URI "ftp:a.png")", R"(Material(UnsupportedURI("ftp:a.png")))"},
      {GltfLoadError(GltfMaterialError::texture_not_found("tex/a.png")), R"(Texture not found: "tex/a.png")",
       R"(Material(TextureNotFound("tex/a.png")))"},
      {GltfLoadError(GltfMaterialError::shader_load_failed()), "Shader load failed",
       "Material(ShaderLoadFailed)"},
      {GltfLoadError(GltfMaterialError::texture(texture)), "Unsupported image format",
       "Material(Texture(UnsupportedFormat))"},
      {GltfLoadError(SurfaceDataError::invalid_vertex_count(GeometryType::Triangles, 5)),
       "Cannot have 5 vertices triangles.", "Surface(InvalidVertexCount(Triangles, 5))"},
      {GltfLoadError(SurfaceDataError::invalid_vertex_count(GeometryType::TriangleStrip, 2)),
       "Cannot have 2 vertices triangle strip.", "Surface(InvalidVertexCount(TriangleStrip, 2))"},
      {GltfLoadError(SurfaceDataError(SurfaceDataError::Kind::CountMismatch)), "Count mismatch",
       "Surface(CountMismatch)"},
      {GltfLoadError(SurfaceDataError(SurfaceDataError::Kind::InvalidBoneIndex)), "Invalid bone index",
       "Surface(InvalidBoneIndex)"},
      {GltfLoadError(SurfaceDataError(SurfaceDataError::Kind::Int)),
       "out of range integral type conversion attempted", "Surface(Int(IntConversionError))"},
      {GltfLoadError(JsonError{"expected value", 1, 3}), "expected value at line 1 column 3",
       R"(JSON(JsonError("expected value", 1, 3)))"},
      {GltfLoadError(JsonError{"recursion limit", 0, 0}), "recursion limit", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.display);
    // Null marks a row whose debug text is not checked; comparing a std::string with a null
    // pointer would be undefined.
    if (c.debug) {
      EXPECT_EQ(c.error.debug(), c.debug);
    }
  }
  const GltfLoadError from_base64(bad_base64);
  // The expected texts come from the wrapped error itself, so this pins the pass-through and not
  // the wording.
  EXPECT_EQ(from_base64.to_string(), bad_base64.to_string());
  EXPECT_EQ(from_base64.debug(), "Base64(" + bad_base64.debug() + ")");
  EXPECT_EQ(from_base64.kind(), GltfLoadError::Kind::Base64);
  const GltfLoadError io(io::FileError::io(std::make_error_code(std::errc::no_such_file_or_directory)));
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the rest is the system's own message and varies by platform.
  EXPECT_EQ(io.to_string().rfind("Io error: ", 0), 0u);
  EXPECT_EQ(io.kind(), GltfLoadError::Kind::File);
}

}  // namespace gltf_error_test
