#pragma once

// The sky around a scene: six face textures and the cube map the renderer builds from them.
// Texture references are untyped handles that expect texture data.
#include <array>
#include <optional>
#include <string>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

// The type UUID of texture data, which texture references expect.
inline constexpr Uuid kTextureTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");

// A texture reference in an object tree: an optional form whose "Data" is a reference that
// expects texture data.
VisitResult visit_optional_texture(std::string_view name, std::optional<UntypedResource>& texture, Visitor& visitor);

class SkyBoxError {
 public:
  enum class Kind : u8 { FaceNotLoaded };
  Kind kind = Kind::FaceNotLoaded;
  std::string face;

  // "Face Front of the sky box is not loaded."
  std::string to_string() const;
};

struct SkyBox {
  std::optional<UntypedResource> front;
  std::optional<UntypedResource> back;
  std::optional<UntypedResource> left;
  std::optional<UntypedResource> right;
  std::optional<UntypedResource> top;
  std::optional<UntypedResource> bottom;
  // Built from the faces, never saved.
  std::optional<UntypedResource> cubemap;

  friend bool operator==(const SkyBox&, const SkyBox&) = default;

  // Checks that every present face is loaded. Assembling the cube map itself is the texture
  // side's business; until it is there the sky box is drawn from its faces.
  std::expected<void, SkyBoxError> create_cubemap();

  // Region with the six optional faces "Front", "Back", "Left", "Right", "Top", "Bottom".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(SkyBox, "torvu_impl::scene::skybox::SkyBox", "torvu-impl",
                reflect_doc(" Sky box is a huge box around a camera. Each face has its own texture."),
                TORVU_FIELD(front), TORVU_FIELD(back), TORVU_FIELD(left), TORVU_FIELD(right), TORVU_FIELD(top),
                TORVU_FIELD(bottom))
};

// The engine's own sky box, made on first use and shared by copy.
const SkyBox& built_in_skybox();

}  // namespace torvu
