#pragma once

// An image projected onto the deferred geometry inside the node's unit box (bullet holes,
// scratches). The geometry-buffer pass reads decals from the graph; they push no render data.
#include <optional>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class Graph;

class Decal final : public NodeOf<Decal> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c4d24e48-edd1-4fb2-ad82-4b3d3ea985d8");

  Base base;
  // Absent textures are replaced by the renderer's neutral ones.
  InheritableVariable<std::optional<UntypedResource>> diffuse_texture;
  InheritableVariable<std::optional<UntypedResource>> normal_texture;
  // Tint of the diffuse image, sRGB.
  InheritableVariable<Color> color{Color{255, 255, 255, 255}};
  // Only pixels whose surface carries this decal layer index are changed.
  InheritableVariable<u8> layer{0};

  // Group-less registry entry with the variant "Decal".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", "DiffuseTexture", "NormalTexture", "Color", "Layer".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Decal, "torvu_impl::scene::decal::Decal", "torvu-impl", reflect_doc(" See module docs."),
                reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
                TORVU_FIELD(diffuse_texture).display_name("Diffuse Texture").setter(),
                TORVU_FIELD(normal_texture).display_name("Normal Texture").setter(),
                TORVU_FIELD(color).display_name("Color").setter(),
                TORVU_FIELD(layer).display_name("Layer").min(0.0).setter())
};

class DecalBuilder {
 public:
  explicit DecalBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}
  DecalBuilder&& with_diffuse_texture(std::optional<UntypedResource> t) && {
    diffuse_texture_ = std::move(t);
    return std::move(*this);
  }
  DecalBuilder&& with_normal_texture(std::optional<UntypedResource> t) && {
    normal_texture_ = std::move(t);
    return std::move(*this);
  }
  DecalBuilder&& with_color(Color c) && {
    color_ = c;
    return std::move(*this);
  }
  DecalBuilder&& with_layer(u8 l) && {
    layer_ = l;
    return std::move(*this);
  }
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  std::optional<UntypedResource> diffuse_texture_;
  std::optional<UntypedResource> normal_texture_;
  Color color_{255, 255, 255, 255};
  u8 layer_ = 0;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Decal)

}  // namespace torvu
