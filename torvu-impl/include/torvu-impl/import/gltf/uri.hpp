#pragma once

// URIs of glTF buffers and images. `parse_uri` only sorts a text by its scheme; the path
// helpers then turn a relative URI into a file path: percent-decoded, lexically normalised,
// and refused when it is absolute or leaves the folder it may reach (the model's own folder
// unless the caller names a wider one, such as the data folder).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::gltf {

struct Uri {
  enum class Kind : u8 { FileScheme, Data, Relative, OtherScheme };

  Kind kind = Kind::Relative;
  // FileScheme: the text after "file:". OtherScheme: the text after the first ':'.
  // Relative: the whole text.
  std::string rest;
  std::string scheme;                  // OtherScheme
  std::string header;                  // Data: between "data:" and the first ','
  std::optional<std::string> payload;  // Data: after the first ','; none without a ','

  friend bool operator==(const Uri&, const Uri&) = default;
};

// Splits at the first ':'; without one the text is `Relative`. "data" (case-sensitive) and
// "file" are recognised, every other scheme (a drive letter too) is `OtherScheme`.
Uri parse_uri(std::string_view text);

// "%XY" sequences (hexadecimal digits of either case) become the byte XY; none when a '%' is
// not followed by two hexadecimal digits or the result holds a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

// The media type of a data URI header: "image/png;base64" gives "image/png"; none when empty.
std::optional<std::string> data_uri_media_type(std::string_view header);

enum class UriPathError : u8 {
  InvalidPath,  // the model path has no file name, so it has no folder to resolve against
  Refused,      // empty, badly escaped, absolute, or outside the allowed folder
};

// The path a relative URI names, relative to the folder it is resolved in: decoded and
// normalised; refused when it is empty, absolute or climbs above that folder ("../x").
std::expected<std::filesystem::path, UriPathError> relative_uri_path(std::string_view uri);

// The file a relative URI of the model at `model_path` names: the model's folder joined with
// the decoded URI. Refused when the result lies outside `root` (the model's folder when none
// is given). `root` and the model path are compared lexically, as given.
std::expected<std::filesystem::path, UriPathError> resolve_uri_path(
    const std::filesystem::path& model_path, std::string_view uri,
    const std::optional<std::filesystem::path>& root = std::nullopt);

}  // namespace torvu::gltf
