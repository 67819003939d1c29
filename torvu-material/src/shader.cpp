/*
 * Builds a Shader from bytes or text, saves it back as text, and words its errors for users and
 * for debugging. Bytes are checked as UTF-8 and then take the same path as text, ending in
 * ShaderDefinition::from_str; saving and visiting are likewise handed to the definition.
 */
#include "torvu-material/shader.hpp"

#include "torvu-core/utf8.hpp"
#include "torvu-texture/replace_file.hpp"

namespace torvu {

std::string ShaderError::to_string() const {
  switch (kind_) {
    case Kind::Io: return "A file load error has occurred " + text_;
    case Kind::ParseError: return "A parsing error has occurred " + text_;
    case Kind::NotUtf8Source: return "Bytes does not represent Utf8-encoded string.";
  }
  return {};
}

std::string ShaderError::debug() const {
  switch (kind_) {
    case Kind::Io: return "Io(" + text_ + ")";
    case Kind::ParseError: return "ParseError(" + text_ + ")";
    case Kind::NotUtf8Source: return "NotUtf8Source";
  }
  return {};
}

std::expected<Shader, ShaderError> Shader::from_string_bytes(std::span<const u8> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The check comes before parsing, so invalid bytes are reported as NotUtf8Source and not as a
  // parse error.
  if (!utf8::is_valid(text)) return std::unexpected(ShaderError::not_utf8());
  return from_str(text);
}

std::expected<Shader, ShaderError> Shader::from_str(std::string_view text) {
  auto definition = ShaderDefinition::from_str(text);
  if (!definition) return std::unexpected(ShaderError::parse(definition.error()));
  return Shader(std::move(*definition));
}

// The text is generated from the definition's current fields, not kept from what was loaded.
std::expected<void, io::FileError> Shader::save(const std::filesystem::path& path) {
  return replace_file_contents(path, definition.to_text());
}

VisitResult Shader::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return definition.visit("Definition", visitor);
}

template class ReflectedAs<Shader, ResourceData>;

}  // namespace torvu
