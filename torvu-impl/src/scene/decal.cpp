/*
 * Saves, loads and builds decal nodes. The builder fills a decal from its own fields, wraps it in
 * a node and can add that node to a graph, while the registered constructor uses the same path to
 * make a default one named "Decal".
 */
#include "torvu-impl/scene/decal.hpp"

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

GraphNodeConstructor<Node, Graph> Decal::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Decal>().with_variant("Decal", [](Graph&) {
    return VariantResult<Node>::owned(DecalBuilder(BaseBuilder().with_name("Decal")).build_node());
  });
}

VisitResult Decal::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The base has its own nested region, so its field names cannot clash with the decal's.
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("DiffuseTexture", diffuse_texture, visitor));
  TORVU_VISIT_TRY(torvu::visit("NormalTexture", normal_texture, visitor));
  TORVU_VISIT_TRY(torvu::visit("Color", color, visitor));
  return torvu::visit("Layer", layer, visitor);
}

// Textures and base are moved out, so the builder is spent after this call.
Node DecalBuilder::build_node() && {
  Decal decal;
  decal.base = std::move(base_builder_).build_base();
  decal.diffuse_texture = InheritableVariable<std::optional<UntypedResource>>(std::move(diffuse_texture_));
  decal.normal_texture = InheritableVariable<std::optional<UntypedResource>>(std::move(normal_texture_));
  decal.color = InheritableVariable<Color>(color_);
  decal.layer = InheritableVariable<u8>(layer_);
  return Node(std::move(decal));
}

Handle<Node> DecalBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
