/*
 * Builds sky boxes by checking up to six square face textures against each other and joining them
 * into one cube-map texture. create_cubemap does that work: the setters swap one face and run it
 * again, logging a failure, while the two make functions fill the faces first, run it once and
 * panic on failure. The built-in faces are generated gradients, made on first use and looked up by
 * name. Faces are numbered left, right, top, bottom, front, back, and the gradient, the error
 * indices and the cube data all rely on that order.
 */
#include "torvu-impl/scene/sky_box.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {

// Saves or loads a slot that may be empty, as a region with an IsSome byte, followed by Data only
// when that byte is not 0.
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
  // Read into a local first: if the data cannot be read, the early return comes before the
  // assignment and the slot keeps its old texture.
  UntypedResource read;
  TORVU_VISIT_TRY(read.visit_with_type_uuid("Data", kTextureTypeUuid, visitor));
  texture = std::move(read);
  return {};
}

namespace sky_box_cpp {

// Doubled braces are fmt's escape for literal ones, so a 4 by 2 rectangle reads "Rectangle {
// width: 4, height: 2 }".
std::string kind_debug(const TextureKind& kind) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, TextureKind::Line>) return fmt::format("Line {{ length: {} }}", k.length);
        else if constexpr (std::is_same_v<K, TextureKind::Rectangle>)
          return fmt::format("Rectangle {{ width: {}, height: {} }}", k.width, k.height);
        else if constexpr (std::is_same_v<K, TextureKind::Cube>) return fmt::format("Cube {{ size: {} }}", k.size);
        else return fmt::format("Volume {{ width: {}, height: {}, depth: {} }}", k.width, k.height, k.depth);
      },
      kind.value);
}

std::string_view pixel_kind_name(TexturePixelKind kind) {
  static constexpr auto info = torvu_reflect_info(ReflectTag<TexturePixelKind>{});
  // The enum value is used directly as an index, which needs the enumerators to count up from 0 in
  // the order of the reflected names. A value past the end gives "?" instead of reading outside
  // the table.
  const usize index = static_cast<usize>(kind);
  return index < info.case_names.size() ? info.case_names[index] : std::string_view("?");
}

// The loaded texture of a face, copied out under its lock (the lock is not held past this).
struct FaceInfo {
  TextureKind kind;
  TexturePixelKind pixel_kind = TexturePixelKind::R8;
  // Stays empty unless read_face was called with with_bytes.
  std::vector<u8> bytes;
};

// Returns nothing both for a face that has not loaded and for a loaded resource that is not a
// Texture; create_cubemap reports either as TextureIsNotReady. Without with_bytes the pixels are
// not copied, which is enough for the checking pass.
std::optional<FaceInfo> read_face(const UntypedResource& face, bool with_bytes) {
  auto guard = face.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  // The type must be compared before the static_cast below, which does no check of its own.
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return std::nullopt;
  const auto& texture = static_cast<const Texture&>(loaded->data.get());
  FaceInfo info{texture.kind, texture.pixel_kind, {}};
  if (with_bytes) info.bytes = texture.bytes;
  return info;
}

// A sky gradient: zenith blue fading to a pale horizon, a warm-grey ground below.
std::vector<u8> gradient_face(usize face_index, u32 size) {
  // Three bytes per texel, row after row. Widening to usize before multiplying matters for large
  // sizes: in 32 bits, 65536 * 65536 would wrap to 0.
  std::vector<u8> rgb(static_cast<usize>(size) * size * 3);
  const glm::vec3 zenith(0.24f, 0.44f, 0.78f), horizon(0.78f, 0.86f, 0.94f), ground(0.36f, 0.33f, 0.30f);
  for (u32 y = 0; y < size; ++y) {
    for (u32 x = 0; x < size; ++x) {
      // Texel centres mapped into -1 to 1: with size 4, x = 0 gives 0.5 / 4 * 2 - 1 = -0.75 and x
      // = 3 gives 0.75.
      const f32 u = (static_cast<f32>(x) + 0.5f) / static_cast<f32>(size) * 2.0f - 1.0f;
      const f32 v = (static_cast<f32>(y) + 0.5f) / static_cast<f32>(size) * 2.0f - 1.0f;
      // Height of the direction through this texel, rows running downwards on the side faces.
      f32 height = 0.0f;
      // The top and bottom faces get a constant height and so one flat colour each; only the sides
      // carry the gradient.
      switch (face_index) {
        case 2: height = 1.0f; break;                                          // top
        case 3: height = -1.0f; break;                                         // bottom
        // This is the vertical part of the direction (u, -v, 1) after normalising. With u = 0 and
        // v = -0.75, near the top of the face, it is 0.75 / sqrt(1.5625) = 0.6.
        default: height = -v / std::sqrt(1.0f + u * u + v * v); break;         // sides
      }
      // Above the horizon the exponent brings the blue in early: a height of 0.25 already mixes in
      // about 0.44 of the zenith. Below it the factor 4 reaches the full ground colour at a height
      // of -0.25.
      const glm::vec3 c = height >= 0.0f ? glm::mix(horizon, zenith, std::pow(height, 0.6f))
                                         : glm::mix(horizon, ground, std::min(1.0f, -height * 4.0f));
      u8* p = &rgb[(static_cast<usize>(y) * size + x) * 3];
      // Clamping first keeps the rounded value within a byte; the zenith's red of 0.24 becomes 61.
      for (usize k = 0; k < 3; ++k) p[k] = static_cast<u8>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
    }
  }
  return rgb;
}

// A generated face as callers ask for it: the name they pass, and the fixed id its resource is
// registered under, the same in every run.
struct BuiltInFace {
  std::string_view name;
  Uuid uuid;
  // The number gradient_face expects, not the entry's place in the table: "Right" stands first but
  // has index 1.
  usize index;
};
// built_in_skybox_face makes its resources in the order of this table and finds them again by the
// same position, so the two must stay in step.
constexpr BuiltInFace kBuiltInFaces[] = {
    {"Right", uuid_literal("5f74865a-3eae-4bff-8743-b9d1f7bb3c59"), 1},
    {"Left", uuid_literal("1725b779-7633-477a-a7b0-995c079c3202"), 0},
    {"Top", uuid_literal("03e38da7-53d1-48c0-87f8-2baf9869d61d"), 2},
    {"Bottom", uuid_literal("01684dc1-34b2-48b3-b8c2-30a7718cb9e7"), 3},
    {"Back", uuid_literal("28676705-58bd-440f-b0aa-ce42cf95be79"), 5},
    {"Front", uuid_literal("f8d4519b-2947-4c83-9aa5-800a70ae918e"), 4},
};

}  // namespace sky_box_cpp

// The last branch takes whatever alternative is left and reads only its index, so a new kind of
// error needs a branch of its own ahead of it.
std::string SkyBoxError::to_string() const {
  using namespace sky_box_cpp;
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, UnsupportedTextureKind>)
          return fmt::format("Unsupported texture kind: {}", kind_debug(e.kind));
        else if constexpr (std::is_same_v<E, UnableToBuildCubeMap>) return "Cube map was failed to build.";
        else if constexpr (std::is_same_v<E, NonSquareTexture>)
          return fmt::format("Input texture is not square. Index: {}, width: {}, height: {}", e.index, e.width,
                             e.height);
        else if constexpr (std::is_same_v<E, DifferentTexture>)
          return fmt::format(
              "Some input texture differs in size or pixel kind. Index: {}. Expected width: {}, height: {}, kind: "
              "{}. Actual width: {}, height: {}, kind: {}.",
              e.index, e.expected_width, e.expected_height, pixel_kind_name(e.expected_pixel_kind), e.actual_width,
              e.actual_height, pixel_kind_name(e.actual_pixel_kind));
        else return fmt::format("Input texture is not loaded. Index: {}", e.index);
      },
      value);
}

// Works in two passes: the first compares sizes and pixel kinds without copying pixels, the second
// copies the bytes and joins them. cubemap is assigned only at the very end, so a failed call
// leaves the previous cube map in place.
std::expected<void, SkyBoxError> SkyBox::create_cubemap() {
  using namespace sky_box_cpp;
  // Cube-map face order.
  const std::array<std::optional<UntypedResource>, 6> faces{left, right, top, bottom, front, back};
  // Width and pixel kind of the first rectangular face; the later rectangular ones must match
  // both.
  std::optional<std::pair<u32, TexturePixelKind>> reference;
  for (usize i = 0; i < faces.size(); ++i) {
    if (!faces[i]) continue;
    const std::optional<FaceInfo> info = read_face(*faces[i], false);
    if (!info) return std::unexpected(SkyBoxError{SkyBoxError::TextureIsNotReady{i}});
    const auto* rect = std::get_if<TextureKind::Rectangle>(&info->kind.value);
    // Other kinds pass this loop unchecked. In the second pass, such a face is refused as
    // unsupported if it is the first one present.
    if (rect == nullptr) continue;
    // A 512 by 256 texture in the right slot is reported with index 1, width 512 and height 256.
    if (rect->width != rect->height)
      return std::unexpected(SkyBoxError{SkyBoxError::NonSquareTexture{i, rect->width, rect->height}});
    if (!reference) {
      reference = std::pair{rect->width, info->pixel_kind};
    } else if (rect->width != reference->first || info->pixel_kind != reference->second) {
      // The faces compared here are known to be square, so the width stands in for the height on
      // both sides.
      return std::unexpected(SkyBoxError{SkyBoxError::DifferentTexture{reference->first, reference->first,
                                                                       reference->second, i, rect->width,
                                                                       rect->width, info->pixel_kind}});
    }
  }

  // These values hold when no face is set at all: the result is then a 1 by 1 R8 cube made of six
  // zero bytes.
  u32 size = 1;
  TexturePixelKind pixel_kind = TexturePixelKind::R8;
  usize face_bytes = 1;
  std::array<std::optional<FaceInfo>, 6> read;
  bool first = true;
  for (usize i = 0; i < faces.size(); ++i) {
    if (!faces[i]) continue;
    read[i] = read_face(*faces[i], true);
    // Checked again because the lock was released after the first pass, and the face's state may
    // have changed since.
    if (!read[i]) return std::unexpected(SkyBoxError{SkyBoxError::TextureIsNotReady{i}});
    // The first face present decides the size, pixel kind and byte count for the whole cube.
    if (!first) continue;
    first = false;
    const auto* rect = std::get_if<TextureKind::Rectangle>(&read[i]->kind.value);
    if (rect == nullptr) return std::unexpected(SkyBoxError{SkyBoxError::UnsupportedTextureKind{read[i]->kind}});
    size = rect->width;
    pixel_kind = read[i]->pixel_kind;
    const std::optional<u32> level = bytes_in_mip_level(read[i]->kind, pixel_kind);
    if (!level) return std::unexpected(SkyBoxError{SkyBoxError::UnableToBuildCubeMap{}});
    face_bytes = *level;
  }
  std::vector<u8> data;
  data.reserve(face_bytes * 6);
  for (usize i = 0; i < faces.size(); ++i) {
    if (!read[i]) {
      // A missing face is filled with zeros so that the later ones keep their offsets: with 12
      // bytes per face, front (index 4) must start at byte 48.
      data.insert(data.end(), face_bytes, 0);
      continue;
    }
    // A face of another kind brings its own level size, which the cube's size check then refuses.
    const std::optional<u32> own = bytes_in_mip_level(read[i]->kind, read[i]->pixel_kind);
    // Bytes beyond the level's size, such as smaller mip levels stored behind it, are left out,
    // and the minimum keeps the end iterator inside the vector.
    const usize take = std::min<usize>(own.value_or(0), read[i]->bytes.size());
    data.insert(data.end(), read[i]->bytes.begin(), read[i]->bytes.begin() + static_cast<std::ptrdiff_t>(take));
  }
  std::optional<Texture> cube = Texture::from_bytes(TextureKind{TextureKind::Cube{size}}, pixel_kind, std::move(data));
  if (!cube) return std::unexpected(SkyBoxError{SkyBoxError::UnableToBuildCubeMap{}});
  // Clamping keeps filtering at a face's border from blending in texels of the opposite edge,
  // which would show as seams.
  cube->set_s_wrap_mode(TextureWrapMode::ClampToEdge);
  cube->set_t_wrap_mode(TextureWrapMode::ClampToEdge);
  cubemap = UntypedResource::new_embedded(std::make_unique<Texture>(std::move(*cube)));
  return {};
}

namespace sky_box_cpp {
std::optional<UntypedResource> set_face(SkyBox& sky, std::optional<UntypedResource>& slot,
                                        std::optional<UntypedResource> texture) {
  // The slot must be one of the sky's own faces and must be filled before the rebuild, because
  // create_cubemap reads the faces from the sky.
  std::optional<UntypedResource> previous = std::exchange(slot, std::move(texture));
  // On failure the new face stays in its slot while cubemap remains the old one. Replacing six 512
  // faces with 1024 ones through the setters therefore logs a size mismatch until the sixth call
  // succeeds.
  if (auto built = sky.create_cubemap(); !built)
    Log::err(fmt::format("Operation failed! Reason: {}", built.error().to_string()));
  return previous;
}
}  // namespace sky_box_cpp

// Like the other setters, returns the texture that was in the slot, even when the rebuild failed.
std::optional<UntypedResource> SkyBox::set_left(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, left, std::move(texture));
}
std::optional<UntypedResource> SkyBox::set_right(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, right, std::move(texture));
}
std::optional<UntypedResource> SkyBox::set_front(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, front, std::move(texture));
}
std::optional<UntypedResource> SkyBox::set_back(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, back, std::move(texture));
}
std::optional<UntypedResource> SkyBox::set_top(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, top, std::move(texture));
}
std::optional<UntypedResource> SkyBox::set_bottom(std::optional<UntypedResource> texture) {
  return sky_box_cpp::set_face(*this, bottom, std::move(texture));
}

// cubemap is not visited, so after reading it does not reflect the loaded faces until
// create_cubemap has run.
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
  // Scenes start without faces; the generated sky is what callers install.
  static const SkyBox sky_box;
  return sky_box;
}

const UntypedResource& built_in_skybox_face(std::string_view face) {
  using namespace sky_box_cpp;
  // Made on the first call only; later calls share the array, so the returned reference stays
  // valid until the program's statics are destroyed.
  static const std::array<UntypedResource, 6> faces = [] {
    std::array<UntypedResource, 6> made;
    for (usize i = 0; i < 6; ++i) {
      const BuiltInFace& f = kBuiltInFaces[i];
      std::optional<Texture> texture =
          Texture::from_bytes(TextureKind::rectangle(512, 512), TexturePixelKind::RGB8, gradient_face(f.index, 512));
      if (!texture) panic(fmt::format("the built-in sky face {} was not made", f.name));
      texture->set_minification_filter(TextureMinificationFilter::Linear);
      made[i] = UntypedResource::new_ok(f.uuid, ResourceKind::External, std::make_unique<Texture>(std::move(*texture)));
    }
    return made;
  }();
  for (usize i = 0; i < 6; ++i) {
    // The match is exact, including case: "Front" is found, "front" ends in the panic below.
    if (kBuiltInFaces[i].name == face) return faces[i];
  }
  panic(fmt::format("no built-in sky face {}", face));
}

// Makes a sky whose faces are edge by edge texels. The textures are new on every call, unlike
// those of make_built_in_skybox.
SkyBox make_gradient_skybox(u32 edge) {
  using namespace sky_box_cpp;
  std::array<std::optional<UntypedResource>, 6> faces;
  for (usize index = 0; index < 6; ++index) {
    std::optional<Texture> texture =
        Texture::from_bytes(TextureKind::rectangle(edge, edge), TexturePixelKind::RGB8, gradient_face(index, edge));
    if (!texture) panic(fmt::format("a {} x {} sky face was not made", edge, edge));
    faces[index] = UntypedResource::new_embedded(std::make_unique<Texture>(std::move(*texture)));
  }
  SkyBox sky;
  // The numbers follow gradient_face's order; swapping top and bottom here would put the ground
  // overhead.
  sky.left = faces[0];
  sky.right = faces[1];
  sky.top = faces[2];
  sky.bottom = faces[3];
  sky.front = faces[4];
  sky.back = faces[5];
  if (auto built = sky.create_cubemap(); !built) panic(built.error().to_string());
  return sky;
}

// The fields are assigned directly, not through the setters, so the cube map is built once from a
// complete set instead of after every face.
SkyBox make_built_in_skybox() {
  SkyBox sky;
  sky.front = built_in_skybox_face("Front");
  sky.back = built_in_skybox_face("Back");
  sky.top = built_in_skybox_face("Top");
  sky.bottom = built_in_skybox_face("Bottom");
  sky.left = built_in_skybox_face("Left");
  sky.right = built_in_skybox_face("Right");
  if (auto built = sky.create_cubemap(); !built) panic(built.error().to_string());
  return sky;
}

}  // namespace torvu
