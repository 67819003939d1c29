/*
 * Saves, loads and checks the six optional face textures of a sky box. Each face goes through
 * visit_optional_texture, which puts a presence byte ahead of the texture itself, so an empty face
 * costs one flag and no data. create_cubemap looks at the same faces and reports the first one
 * that is set but not loaded.
 */
#include "torvu-impl/sky_box.hpp"

#include <fmt/format.h>

#include <mutex>

namespace torvu {

VisitResult visit_optional_texture(std::string_view name, std::optional<UntypedResource>& texture, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u8 is_some = texture ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  if (!visitor.is_reading()) {
    if (is_some == 0) return {};
    return texture->visit_with_type_uuid("Data", kTextureTypeUuid, visitor);
  }
  if (is_some == 0) {
    texture.reset();
    return {};
  }
  // The face is replaced only after the whole texture has been read, so a failed read leaves the
  // old one in place.
  UntypedResource read;
  TORVU_VISIT_TRY(read.visit_with_type_uuid("Data", kTextureTypeUuid, visitor));
  texture = std::move(read);
  return {};
}

std::string SkyBoxError::to_string() const { return fmt::format("Face {} of the sky box is not loaded.", face); }

std::expected<void, SkyBoxError> SkyBox::create_cubemap() {
  const std::pair<const char*, const std::optional<UntypedResource>*> faces[] = {
      {"Front", &front}, {"Back", &back}, {"Left", &left}, {"Right", &right}, {"Top", &top}, {"Bottom", &bottom}};
  for (const auto& [name, face] : faces) {
    // An empty face passes. The array order decides which face is named: with Back and Top both
    // set but not loaded, the error says Back.
    if (*face && !(*face)->is_ok()) return std::unexpected(SkyBoxError{SkyBoxError::Kind::FaceNotLoaded, name});
  }
  return {};
}

VisitResult SkyBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_optional_texture("Front", front, visitor));
  TORVU_VISIT_TRY(visit_optional_texture("Back", back, visitor));
  TORVU_VISIT_TRY(visit_optional_texture("Left", left, visitor));
  TORVU_VISIT_TRY(visit_optional_texture("Right", right, visitor));
  TORVU_VISIT_TRY(visit_optional_texture("Top", top, visitor));
  return visit_optional_texture("Bottom", bottom, visitor);
}

const SkyBox& built_in_skybox() {
  // The built-in face textures belong to the renderer's built-in resources; until they are
  // registered the built-in sky box has no faces.
  static const SkyBox sky_box;
  return sky_box;
}

}  // namespace torvu
