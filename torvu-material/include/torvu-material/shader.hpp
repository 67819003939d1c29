#pragma once

// The `Shader` resource data: a parsed shader definition and the shared slot through which the
// renderer's shader cache finds the programs it compiled for it.
#include <atomic>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-core/notation/error.hpp"
#include "torvu-material/shader_definition.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

class ShaderError {
 public:
  enum class Kind : u8 { Io, ParseError, NotUtf8Source };

  static ShaderError io(const io::FileError& error) { return ShaderError(Kind::Io, error.debug()); }
  static ShaderError parse(const NotationError& error) { return ShaderError(Kind::ParseError, error.debug()); }
  static ShaderError not_utf8() { return ShaderError(Kind::NotUtf8Source, {}); }

  Kind kind() const { return kind_; }
  // "A file load error has occurred {:?}", "A parsing error has occurred {:?}",
  // "Bytes does not represent Utf8-encoded string."
  std::string to_string() const;
  // Io(...), ParseError(...), NotUtf8Source.
  std::string debug() const;

 private:
  ShaderError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// The index of the renderer's shader-cache entry; all bits set while there is none.
using ShaderCacheIndex = std::shared_ptr<std::atomic<usize>>;
inline constexpr usize kNoShaderCacheEntry = ~usize(0);

// Not `ResourceDataOf`: the saved form is written by hand.
class Shader final : public ReflectedAs<Shader, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f1346417-b726-492a-b80f-c02096c6c019");

  ShaderDefinition definition;
  // Shared, not copied, by copies, so that a copy draws with the same compiled passes.
  ShaderCacheIndex cache_index = std::make_shared<std::atomic<usize>>(kNoShaderCacheEntry);

  Shader() = default;
  explicit Shader(ShaderDefinition definition) : definition(std::move(definition)) {}

  // Valid UTF-8 definition text, parsed.
  static std::expected<Shader, ShaderError> from_string_bytes(std::span<const u8> bytes);
  static std::expected<Shader, ShaderError> from_str(std::string_view text);

  Uuid type_uuid() const override { return kTypeUuid; }
  // The definition in the saved layout; the file is replaced whole or not at all.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Shader>(*this); }
  // Region `name` holding the definition under "Definition"; every failure is returned.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Shader, "torvu_material::shader::Shader", "torvu-material",
                reflect_doc(" Internal state of the shader.\n\n # Notes\n\n Usually you don't need to access "
                            "internals of the shader, but there sometimes could be a need to read shader "
                            "definition, to get supported passes and properties."),
                TORVU_FIELD(definition).doc(" Shader definition contains description of properties and render "
                                            "passes."))
};

extern template class ReflectedAs<Shader, ResourceData>;

}  // namespace torvu
