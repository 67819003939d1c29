#include "torvu-impl/scene/node.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/node_container.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/serialization_context.hpp"

namespace torvu {

namespace node_cpp {
constexpr std::string_view kScenePrefix = "torvu_impl::scene::";
}

AxisAlignedBoundingBox unit_bounding_box() {
  return AxisAlignedBoundingBox::from_min_max(glm::vec3(-0.5f), glm::vec3(0.5f));
}

AxisAlignedBoundingBox transform_bounding_box(const AxisAlignedBoundingBox& box, const glm::mat4& matrix) {
  const glm::vec3 translation(matrix[3]);
  glm::vec3 min = translation;
  glm::vec3 max = translation;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      // matrix[j][i]: column j, row i.
      const f32 a = matrix[j][i] * box.min[j];
      const f32 b = matrix[j][i] * box.max[j];
      min[i] += std::min(a, b);
      max[i] += std::max(a, b);
    }
  }
  return AxisAlignedBoundingBox::from_min_max(min, max);
}

std::string NodeTrait::summary() const {
  const Base& b = base();
  std::string_view type_path = reflect().type_name();
  if (type_path.starts_with(node_cpp::kScenePrefix)) type_path.remove_prefix(node_cpp::kScenePrefix.size());
  std::string text = fmt::format("{} {}<{}>", b.self_handle(), b.name_str(), type_path);
  const usize children = b.children().size();
  if (children == 1) {
    text += " 1 child";
  } else if (children >= 2) {
    text += fmt::format(" {} children", children);
  }
  if (!b.scripts().empty()) text += fmt::format(" {} scripts", b.scripts().size());
  if (b.is_resource_instance_root()) text += " root";
  if (b.original_handle_in_resource().is_some()) text += fmt::format(" from:{}", b.original_handle_in_resource());
  if (b.resource()) text += " " + b.resource()->untyped.to_string();
  return text;
}

bool NodeTrait::should_be_rendered(const std::optional<Frustum>& frustum, BitMask render_mask) const {
  const Base& b = base();
  if (!b.render_mask().intersects(render_mask)) return false;
  if (!b.global_visibility()) return false;
  if (!b.is_globally_enabled()) return false;
  if (!frustum) return true;
  if (!b.frustum_culling()) return true;
  return frustum->is_intersects_aabb(world_bounding_box());
}

Node::Node(std::unique_ptr<NodeTrait> object) : object_(std::move(object)) {
  if (!object_) panic("A node must hold a node object!");
}

std::string Node::debug(bool alternate) const {
  const std::array<std::string, 1> items{object_->reflect().debug(alternate)};
  return debug_text::tuple_text("Node", items, alternate);
}

std::expected<Node, VisitError> NodeKind::make(const Uuid& type_uuid, Visitor& visitor) {
  const std::shared_ptr<SerializationContext> context = visitor.blackboard().get<SerializationContext>();
  if (!context) panic("Visitor environment must contain serialization context!");
  std::optional<Node> node = context->node_constructors.try_create(type_uuid);
  if (!node) return std::unexpected(VisitError::user(fmt::format("Unknown node type uuid {}!", type_uuid.to_string())));
  return std::move(*node);
}

GraphNodeConstructor<Node, Graph> Pivot::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Pivot>().with_variant("Pivot", [](Graph&) {
    return VariantResult<Node>::owned(Node(Pivot(BaseBuilder().with_name("Pivot").build_base())));
  });
}

}  // namespace torvu
