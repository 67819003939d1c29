#pragma once

// Punctual lights of a glTF document as the engine's light nodes. glTF lights shine along their
// node's -Z axis, the engine's along -Y, so each light is a child of its glTF node turned a
// quarter turn about X; glTF's photometric units become the engine's intensity on the way.
#include <expected>
#include <span>
#include <string>

#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/import/gltf/node.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu::gltf {

// Lux of a directional light, and candela of a point or spot light times 4π, per unit of the
// engine's intensity.
inline constexpr f32 kLumensPerLightIntensity = 683.0f;

// The light node for `light`, named `name`, not yet in a graph: a directional, point or spot light
// whose colour is the glTF colour clamped to [0, 1] in bytes; a point light's radius and a spot
// light's distance are the light's range, or the builders' defaults when it has none (glTF's
// "infinite"); a spot light's full cone is twice the outer cone angle, its hotspot twice the
// inner one. None for a light of a type the importer does not know.
std::optional<torvu::Node> import_light(const Light& light, std::string name);

// A light node under the main node of every glTF node that carries a light, named after the
// light or else after its node. A light index beyond the document's lights fails with
// `InvalidIndex`; a light of unknown type is left out with a warning.
std::expected<void, GltfLoadError> import_lights(const Document& document, Graph& graph,
                                                 std::span<const NodeFamily> families);

}  // namespace torvu::gltf
