/*
 * Splits glTF URIs by kind and turns relative ones into file paths confined to an allowed folder.
 * Text is percent-decoded first and judged as a path only afterwards, so an escaped ".." or slash
 * meets the same checks as a plain one. Paths are then reduced to their components, which the two
 * path functions check and join again. All of this is lexical: nothing here touches the disk or
 * follows links.
 */
#include "torvu-impl/import/gltf/uri.hpp"

#include <vector>

namespace torvu::gltf {

namespace {

int uri_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The components of a lexically normal path, without "." and empty ones; none when a ".."
// would climb above the first component.
std::optional<std::vector<std::string>> uri_components(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.lexically_normal()) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    if (text == "..") {
      if (parts.empty() || parts.back() == "..") {
        parts.push_back(text);
      } else {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(text);
  }
  return parts;
}

}  // namespace

// The first colon ends the scheme wherever it stands, so "a:b.png" becomes OtherScheme "a"; a
// relative name has to write its colon as %3A. "data:image/png;base64,AAAA" gives the header
// "image/png;base64" and the payload "AAAA", neither of them decoded here.
Uri parse_uri(std::string_view text) {
  Uri uri;
  const usize colon = text.find(':');
  if (colon == std::string_view::npos) {
    uri.kind = Uri::Kind::Relative;
    uri.rest = std::string(text);
    return uri;
  }
  const std::string_view scheme = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  if (scheme == "data") {
    uri.kind = Uri::Kind::Data;
    const usize comma = rest.find(',');
    if (comma == std::string_view::npos) {
      uri.header = std::string(rest);
    } else {
      uri.header = std::string(rest.substr(0, comma));
      uri.payload = std::string(rest.substr(comma + 1));
    }
    return uri;
  }
  if (scheme == "file") {
    uri.kind = Uri::Kind::FileScheme;
    uri.rest = std::string(rest);
    return uri;
  }
  uri.kind = Uri::Kind::OtherScheme;
  uri.scheme = std::string(scheme);
  uri.rest = std::string(rest);
  return uri;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (usize i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Each digit has its own bounds check, so a cut-off "a%2" fails just as "%zz" does. "%41"
      // gives 4 * 16 + 1 = 65, an "A".
      const int high = i + 1 < text.size() ? uri_hex_digit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? uri_hex_digit(text[i + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so "%00" is refused like a raw zero byte, which would end the name
    // early in C file calls.
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

// Without a ";" the whole header is the type; ";base64" names none and gives nullopt.
std::optional<std::string> data_uri_media_type(std::string_view header) {
  const std::string_view type = header.substr(0, header.find(';'));
  if (type.empty()) return std::nullopt;
  return std::string(type);
}

std::expected<std::filesystem::path, UriPathError> relative_uri_path(std::string_view uri) {
  const auto decoded = percent_decode(uri);
  if (!decoded || decoded->empty()) return std::unexpected(UriPathError::Refused);
  const std::filesystem::path path(*decoded);
  if (path.has_root_path()) return std::unexpected(UriPathError::Refused);
  const auto parts = uri_components(path);
  // Uncancelled ".." parts stand in front, so the first part is enough to check. "a/.." leaves no
  // parts and is refused too.
  if (!parts || parts->empty() || parts->front() == "..") return std::unexpected(UriPathError::Refused);
  std::filesystem::path out;
  for (const std::string& part : *parts) out /= part;
  return out;
}

std::expected<std::filesystem::path, UriPathError> resolve_uri_path(
    const std::filesystem::path& model_path, std::string_view uri,
    const std::optional<std::filesystem::path>& root) {
  if (!model_path.has_filename()) return std::unexpected(UriPathError::InvalidPath);
  const std::filesystem::path name = model_path.filename();
  if (name == "." || name == "..") return std::unexpected(UriPathError::InvalidPath);
  const auto decoded = percent_decode(uri);
  if (!decoded || decoded->empty()) return std::unexpected(UriPathError::Refused);
  // Joining a rooted path onto the folder below would replace the folder, so it is refused before
  // the join.
  if (std::filesystem::path(*decoded).has_root_path()) return std::unexpected(UriPathError::Refused);

  const std::filesystem::path folder = model_path.parent_path();
  // For "assets/models/m.gltf" and "../tex/a.png" the target is assets, tex, a.png. The root
  // "assets" allows it; without a root the folder is assets, models, and "tex" fails against
  // "models".
  const auto target = uri_components(folder / *decoded);
  const auto allowed = uri_components(root ? *root : folder);
  if (!target || !allowed) return std::unexpected(UriPathError::Refused);
  // The target must lie below the allowed folder: start with all of its components and name
  // something more.
  if (target->size() <= allowed->size()) return std::unexpected(UriPathError::Refused);
  for (usize i = 0; i < allowed->size(); ++i) {
    if ((*target)[i] != (*allowed)[i]) return std::unexpected(UriPathError::Refused);
  }
  // When the model path has no folder, the allowed list is empty and matches everything, so "../x"
  // is caught only here.
  for (usize i = allowed->size(); i < target->size(); ++i) {
    if ((*target)[i] == "..") return std::unexpected(UriPathError::Refused);
  }
  std::filesystem::path out;
  for (const std::string& part : *target) out /= part;
  return out;
}

}  // namespace torvu::gltf
