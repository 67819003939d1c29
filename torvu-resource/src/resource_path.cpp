#include "torvu-resource/resource_path.hpp"

#include <fmt/format.h>

#include <functional>

namespace torvu::resource_path {
namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
usize utf8_sequence_length(std::string_view text, usize pos) {
  const auto byte = [&](usize i) { return static_cast<u8>(text[i]); };
  const u8 b0 = byte(pos);
  if (b0 < 0x80) return 1;
  usize len = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > text.size()) return 0;
  char32_t cp = b0 & (0x7F >> len);
  for (usize i = 1; i < len; ++i) {
    const u8 b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::vector<Component> components(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::vector<Component> out;
  usize pos = 0;
  if (!text.empty() && text[0] == '/') {
    out.push_back({ComponentKind::Root, std::string_view(text).substr(0, 1)});
    pos = 1;
  }
  bool first = out.empty();
  while (pos <= text.size()) {
    usize end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view part = std::string_view(text).substr(pos, end - pos);
    if (part == ".") {
      if (first) out.push_back({ComponentKind::CurDir, part});
    } else if (part == "..") {
      out.push_back({ComponentKind::ParentDir, part});
    } else if (!part.empty()) {
      out.push_back({ComponentKind::Normal, part});
    }
    if (!part.empty()) first = false;
    pos = end + 1;
  }
  return out;
}

bool equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  return components(a) == components(b);
}

usize hash(const std::filesystem::path& path) {
  usize h = 0xcbf29ce484222325ULL;
  for (const Component& c : components(path)) {
    h ^= std::hash<std::string_view>{}(c.text) + static_cast<usize>(c.kind);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::optional<std::string_view> file_name(const std::filesystem::path& path) {
  const std::vector<Component> parts = components(path);
  if (parts.empty() || parts.back().kind != ComponentKind::Normal) return std::nullopt;
  return parts.back().text;
}

std::optional<std::filesystem::path> parent(const std::filesystem::path& path) {
  const std::vector<Component> parts = components(path);
  if (parts.empty() || parts.back().kind == ComponentKind::Root) return std::nullopt;
  std::string out;
  for (usize i = 0; i + 1 < parts.size(); ++i) {
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += parts[i].text;
  }
  return std::filesystem::path(std::move(out));
}

std::optional<std::string_view> extension_bytes(const std::filesystem::path& path) {
  const std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  const usize dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string> extension(const std::filesystem::path& path) {
  const std::optional<std::string_view> bytes = extension_bytes(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::string(*bytes);
}

std::optional<std::string> extension_lossy(const std::filesystem::path& path) {
  const std::optional<std::string_view> bytes = extension_bytes(path);
  if (!bytes) return std::nullopt;
  return to_utf8_lossy(*bytes);
}

bool is_valid_utf8(std::string_view text) {
  for (usize pos = 0; pos < text.size();) {
    const usize len = utf8_sequence_length(text, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (usize pos = 0; pos < text.size();) {
    const usize len = utf8_sequence_length(text, pos);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++pos;
    } else {
      out.append(text.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string quoted(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  std::string out = "\"";
  for (usize pos = 0; pos < text.size();) {
    const usize len = utf8_sequence_length(text, pos);
    if (len == 0) {
      out += fmt::format("\\x{:02X}", static_cast<u8>(text[pos]));
      ++pos;
      continue;
    }
    const char c = text[pos];
    if (len == 1) {
      switch (c) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
          if (static_cast<u8>(c) < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", static_cast<u8>(c));
          } else {
            out.push_back(c);
          }
      }
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  out.push_back('"');
  return out;
}

}  // namespace torvu::resource_path
