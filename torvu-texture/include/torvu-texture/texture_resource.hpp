#pragma once

// Texture resources made directly from data, without the resource manager's loading.
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "torvu-texture/texture.hpp"

namespace torvu::texture_resource {

// A loaded resource of the decoded image, or the decoder's error (and no resource).
std::expected<Resource<Texture>, TextureError> load_from_memory(Uuid resource_uuid, ResourceKind kind,
                                                                std::span<const u8> data,
                                                                const TextureImportOptions& import_options);
// A loaded Embedded resource of one level of pixels; none when the byte count does not match.
// Callers pass a fresh random UUID.
std::optional<Resource<Texture>> from_bytes(Uuid resource_uuid, TextureKind kind, TexturePixelKind pixel_kind,
                                            std::vector<u8> bytes);
// An RGBA8 cube the renderer draws into (reflection probes): no bytes, linear filtering,
// anisotropy 1, Embedded, the nil UUID.
Resource<Texture> new_cube_render_target(u32 size);
// A loaded copy under a fresh UUID with the same resource kind. The copy gets a cache entry of
// its own: sharing the source's would draw the source's pixels for an edited copy. Cloning a
// resource that is not loaded is a caller's bug and stops the program.
Resource<Texture> deep_clone(const Resource<Texture>& texture);

}  // namespace torvu::texture_resource
