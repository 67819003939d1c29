#pragma once

// The sky around a scene: six face textures and the cube map the renderer builds from them.
// Texture references are untyped handles that expect texture data.
#include <array>
#include <optional>
#include <string>
#include <variant>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

// The type UUID of texture data, which texture references expect.
inline constexpr Uuid kTextureTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");

// A texture reference in an object tree: an optional form whose "Data" is a reference that
// expects texture data.
VisitResult visit_optional_texture(std::string_view name, std::optional<UntypedResource>& texture, Visitor& visitor);

class SkyBoxError {
 public:
  struct UnsupportedTextureKind {
    TextureKind kind;
  };
  struct UnableToBuildCubeMap {};
  struct NonSquareTexture {
    usize index = 0;
    u32 width = 0;
    u32 height = 0;
  };
  struct DifferentTexture {
    u32 expected_width = 0;
    u32 expected_height = 0;
    TexturePixelKind expected_pixel_kind = TexturePixelKind::R8;
    usize index = 0;
    u32 actual_width = 0;
    u32 actual_height = 0;
    TexturePixelKind actual_pixel_kind = TexturePixelKind::R8;
  };
  struct TextureIsNotReady {
    usize index = 0;
  };
  std::variant<UnsupportedTextureKind, UnableToBuildCubeMap, NonSquareTexture, DifferentTexture, TextureIsNotReady>
      value;

  // "Input texture is not square. Index: 2, width: 512, height: 256" and the like.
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

  // Joins the faces (index order left, right, top, bottom, front, back) into a new embedded cube
  // texture with clamped s and t; absent faces are zero bytes. On failure `cubemap` keeps its
  // previous value.
  std::expected<void, SkyBoxError> create_cubemap();
  // Store the face, rebuild the cube map (a failure is logged and the face stays), and return
  // the previous face.
  std::optional<UntypedResource> set_front(std::optional<UntypedResource> texture);
  std::optional<UntypedResource> set_back(std::optional<UntypedResource> texture);
  std::optional<UntypedResource> set_left(std::optional<UntypedResource> texture);
  std::optional<UntypedResource> set_right(std::optional<UntypedResource> texture);
  std::optional<UntypedResource> set_top(std::optional<UntypedResource> texture);
  std::optional<UntypedResource> set_bottom(std::optional<UntypedResource> texture);

  // Region with the six optional faces "Front", "Back", "Left", "Right", "Top", "Bottom".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      SkyBox, "torvu_impl::scene::skybox::SkyBox", "torvu-impl",
      reflect_doc(" Sky box is a huge box around a camera. Each face has its own texture."),
      TORVU_FIELD(front).display_name("Front").doc(" Texture for front face.").setter<&SkyBox::set_front>(),
      TORVU_FIELD(back).display_name("Back").doc(" Texture for back face.").setter<&SkyBox::set_back>(),
      TORVU_FIELD(left).display_name("Left").doc(" Texture for left face.").setter<&SkyBox::set_left>(),
      TORVU_FIELD(right).display_name("Right").doc(" Texture for right face.").setter<&SkyBox::set_right>(),
      TORVU_FIELD(top).display_name("Top").doc(" Texture for top face.").setter<&SkyBox::set_top>(),
      TORVU_FIELD(bottom)
          .display_name("Bottom")
          .doc(" Texture for bottom face.")
          .setter<&SkyBox::set_bottom>())
};

// What a new scene starts with: no faces and no cube map.
const SkyBox& built_in_skybox();

// The engine's generated sky: six 512 x 512 RGB faces of a gradient from the horizon to the
// zenith over a darker ground, made once, with its cube map built.
SkyBox make_built_in_skybox();
// The same gradient with faces of `edge` texels in new embedded textures, cube map built: a sky
// that is quick to filter, for small views and tests.
SkyBox make_gradient_skybox(u32 edge);
// The built-in face of that name ("Right", "Left", "Top", "Bottom", "Back", "Front") under its
// fixed UUID as an external resource (saved scenes refer to it and never hold its pixels), made
// on first use.
const UntypedResource& built_in_skybox_face(std::string_view face);

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(SkyBox)

}  // namespace torvu
