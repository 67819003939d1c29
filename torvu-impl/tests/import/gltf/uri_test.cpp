/*
 * Tests the handling of URIs in glTF files in three stages: sorting a text by its scheme, decoding
 * percent escapes, and turning a relative URI into a path. The path tests depend on the decoding,
 * since an escape can hide a separator or a parent step. Failures come back as values, an empty
 * optional or a UriPathError, and the tables compare those like other results.
 */
#include "torvu-impl/import/gltf/uri.hpp"

#include <gtest/gtest.h>

namespace gltf_uri_test {

using namespace torvu;
using namespace torvu::gltf;

// The scheme match is case-sensitive, so DATA: counts as some other scheme. A drive letter such as
// C: is also read as a scheme, and file: has a kind of its own that leaves the scheme field empty.
TEST(GltfUri, SortsTextsByScheme) {
  struct Case {
    const char* text;
    Uri::Kind kind;
    const char* scheme;
    const char* rest;
    const char* header;
    // Empty when a data URI has no comma, as in data:text. With a comma and nothing after it, as
    // in data:, the payload is present but an empty string.
    std::optional<std::string> payload;
  };
  const Case cases[] = {
      {"scene.bin", Uri::Kind::Relative, "", "scene.bin", "", std::nullopt},
      {"data:application/octet-stream;base64,AAAA", Uri::Kind::Data, "", "",
       "application/octet-stream;base64", "AAAA"},
      {"data:,", Uri::Kind::Data, "", "", "", ""},
      {"data:text", Uri::Kind::Data, "", "", "text", std::nullopt},
      {"DATA:x,y", Uri::Kind::OtherScheme, "DATA", "x,y", "", std::nullopt},
      {"file:///tmp/a.bin", Uri::Kind::FileScheme, "", "///tmp/a.bin", "", std::nullopt},
      {"https://example.com/a.bin", Uri::Kind::OtherScheme, "https", "//example.com/a.bin", "", std::nullopt},
      {"C:\\models\\a.bin", Uri::Kind::OtherScheme, "C", "\\models\\a.bin", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const Uri uri = parse_uri(c.text);
    EXPECT_EQ(uri.kind, c.kind) << c.text;
    EXPECT_EQ(uri.scheme, c.scheme) << c.text;
    EXPECT_EQ(uri.rest, c.rest) << c.text;
    EXPECT_EQ(uri.header, c.header) << c.text;
    EXPECT_EQ(uri.payload, c.payload) << c.text;
  }
}

TEST(GltfUri, PercentDecoding) {
  EXPECT_EQ(percent_decode("my%20model%2fpart.bin"), "my model/part.bin");
  EXPECT_EQ(percent_decode("%C3%A9t%c3%a9"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(percent_decode("plain"), "plain");
  // An escape needs two hex digits after the percent sign. One cut short or with other letters
  // fails the whole text instead of being kept as it stands.
  EXPECT_EQ(percent_decode("50%"), std::nullopt);
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
  // A decoded zero byte is refused too, although its digits are valid; it would end the path early
  // wherever it is used as a C string.
  EXPECT_EQ(percent_decode("a%00b"), std::nullopt);
  EXPECT_EQ(data_uri_media_type("image/png;base64"), "image/png");
  EXPECT_EQ(data_uri_media_type(";base64"), std::nullopt);
}

TEST(GltfUri, ResolvesInsideTheModelFolderOnly) {
  struct Case {
    const char* model;
    const char* uri;
    // The folder that the result must stay inside. Without one, the model's own folder is the
    // limit.
    std::optional<const char*> root;
    std::expected<std::string, UriPathError> result;
  };
  // Escapes are decoded before the limit is checked, so %2e%2e/shared.bin is refused just like
  // ../shared.bin. Parent steps count by where they end up: ./a/../b.bin stays inside, while
  // a/../../shared.bin leaves the folder.
  const auto refused = std::unexpected(UriPathError::Refused);
  const Case cases[] = {
      {"data/maps/de/map.gltf", "map.bin", std::nullopt, "data/maps/de/map.bin"},
      {"data/maps/de/map.gltf", "bin/part%201.bin", std::nullopt, "data/maps/de/bin/part 1.bin"},
      {"data/maps/de/map.gltf", "./a/../b.bin", std::nullopt, "data/maps/de/b.bin"},
      {"map.gltf", "map.bin", std::nullopt, "map.bin"},
      {"/abs/models/m.gltf", "m.bin", std::nullopt, "/abs/models/m.bin"},
      {"data/maps/de/map.gltf", "../shared.bin", std::nullopt, refused},
      {"data/maps/de/map.gltf", "a/../../shared.bin", std::nullopt, refused},
      {"data/maps/de/map.gltf", "%2e%2e/shared.bin", std::nullopt, refused},
      {"data/maps/de/map.gltf", "/etc/passwd", std::nullopt, refused},
      {"data/maps/de/map.gltf", "%2fetc/passwd", std::nullopt, refused},
      {"data/maps/de/map.gltf", "", std::nullopt, refused},
      {"data/maps/de/map.gltf", ".", std::nullopt, refused},
      {"data/maps/de/map.gltf", "bad%zz.bin", std::nullopt, refused},
      {"map.gltf", "../x.bin", std::nullopt, refused},
      // A wider folder lets the URI reach the model's neighbours, and no further.
      {"data/maps/de/map.gltf", "../shared.bin", "data", "data/maps/shared.bin"},
      {"data/maps/de/map.gltf", "../../../x.bin", "data", refused},
      {"data/maps/de/", "map.bin", std::nullopt, std::unexpected(UriPathError::InvalidPath)},
      {"", "map.bin", std::nullopt, std::unexpected(UriPathError::InvalidPath)},
  };
  for (const Case& c : cases) {
    const std::optional<std::filesystem::path> root =
        c.root ? std::optional<std::filesystem::path>(*c.root) : std::nullopt;
    const auto path = resolve_uri_path(c.model, c.uri, root);
    // The expected value itself says which branch applies: a path to compare, or the error that
    // must come back.
    if (c.result) {
      ASSERT_TRUE(path) << c.model << " + " << c.uri;
      EXPECT_EQ(path->generic_string(), *c.result) << c.model << " + " << c.uri;
    } else {
      // The message is built only when the assertion fails, which is when path holds a value to
      // print.
      ASSERT_FALSE(path) << c.model << " + " << c.uri << " gave " << path->generic_string();
      EXPECT_EQ(path.error(), c.result.error()) << c.model << " + " << c.uri;
    }
  }
}

TEST(GltfUri, RelativeImagePaths) {
  EXPECT_EQ(relative_uri_path("tex/wood%20dark.png")->generic_string(), "tex/wood dark.png");
  EXPECT_EQ(relative_uri_path("./tex/../wood.png")->generic_string(), "wood.png");
  // With no model path given, the same limits hold relative to an unnamed base folder: no parent
  // steps beyond it, no absolute path, no empty text and no broken escape.
  for (const char* refused : {"../wood.png", "tex/../../wood.png", "/wood.png", "", "%2e%2e/x.png", "a%"}) {
    EXPECT_FALSE(relative_uri_path(refused)) << refused;
  }
}

}  // namespace gltf_uri_test
