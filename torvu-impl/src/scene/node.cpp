/*
 * Holds shared support code for scene nodes: box maths, shadow and visibility culling, a one-line
 * text summary, and the making of nodes. Culling runs from cheap flags to geometry:
 * should_be_rendered asks shown_in first and computes the world box only when a frustum test is
 * really due. The two shadow tests lean towards keeping a caster whenever its box is empty. A Node
 * takes ownership of its object and gets a stamp from a counter shared by all threads; when
 * loading, NodeKind::make picks the object by type uuid.
 */
#include "torvu-impl/scene/node.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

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

// Gets the new box without transforming eight corners: each matrix entry scales one input
// interval, and the smaller product goes to min, the larger to max. With an entry of -3 and an
// interval from -1 to 2 the products are 3 and -6, so min gains -6 and max gains 3. The bottom row
// of the matrix is ignored, so the matrix must be affine.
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

// Builds the text from left to right and leaves out parts that do not apply, so a plain leaf node
// shows just its handle, name and type. A type outside the scene prefix keeps its full path.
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

// A limit of zero, below zero or NaN switches the test off, and an empty box (min above max) is
// never called too small. The longest side decides: with a limit of 0.5, a box of 0.2 by 0.6 by
// 0.1 still casts.
bool ShadowReceivers::too_small_to_cast(const AxisAlignedBoundingBox& box) const {
  if (!(least_caster_size > 0.0f) || box.min.x > box.max.x) return false;
  const glm::vec3 size = box.max - box.min;
  return std::max({size.x, size.y, size.z}) < least_caster_size;
}

// Sweeps the box, widened by margin, along the light direction and tests the swept hull against
// the receivers' frustum. The answer is conservative: false means no shadow can arrive, while true
// may also be given for a box that misses. An empty box gives true because nothing can be ruled
// out from it.
bool ShadowReceivers::reached_from(const AxisAlignedBoundingBox& box) const {
  if (box.min.x > box.max.x) return true;
  const glm::vec3 lo = box.min - glm::vec3(margin);
  const glm::vec3 hi = box.max + glm::vec3(margin);
  // The three low bits of k choose hi or lo for x, y and z: k = 5 gives hi.x, lo.y, hi.z.
  const auto corner = [&](int k) {
    return glm::vec3((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
  };
  f32 reach = length;
  if (bounds && bounds->min.x <= bounds->max.x) {
    // Where a ray along the light leaves the bounds, per axis an affine function of its start:
    // its largest value over the box's corners bounds it, and the smallest of those the sweep.
    for (int axis = 0; axis < 3; ++axis) {
      const f32 d = direction[axis];
      // A light that does not move along this axis never leaves the bounds through it, and the
      // division below would be by zero.
      if (d == 0.0f) continue;
      const f32 face = d > 0.0f ? bounds->max[axis] : bounds->min[axis];
      f32 furthest = -std::numeric_limits<f32>::max();
      for (int k = 0; k < 8; ++k) furthest = std::max(furthest, (face - corner(k)[axis]) / d);
      // Reach counts in multiples of direction. With direction 0.5, a far face at 10 and the
      // nearest corner at 2, the axis allows (10 - 2) / 0.5 = 16.
      reach = std::min(reach, furthest);
    }
    // A negative reach means that the whole box already lies past the bounds along the light. The
    // negated comparison also catches NaN.
    if (!(reach >= 0.0f)) return false;
  }
  const glm::vec3 sweep = direction * reach;
  // The swept box is the hull of the box where it is and where it ends: outside the frustum
  // when all sixteen corners lie behind one plane.
  for (const Plane& plane : receivers.planes()) {
    bool inside = false;
    for (int k = 0; k < 8 && !inside; ++k)
      inside = plane.signed_distance(corner(k)) > 0.0f || plane.signed_distance(corner(k) + sweep) > 0.0f;
    if (!inside) return false;
  }
  return true;
}

bool NodeTrait::shown_in(BitMask render_mask) const {
  const Base& b = base();
  return b.render_mask().intersects(render_mask) && b.global_visibility() && b.is_globally_enabled();
}

// Without a frustum, or with culling turned off on the node, the flags in shown_in alone decide.
bool NodeTrait::should_be_rendered(const std::optional<Frustum>& frustum, BitMask render_mask) const {
  if (!shown_in(render_mask)) return false;
  if (!frustum) return true;
  if (!base().frustum_culling()) return true;
  return frustum->is_intersects_aabb(world_bounding_box());
}

u64 next_node_stamp() {
  // Nodes are made on loading threads too.
  static std::atomic<u64> next{1};
  // Relaxed order is enough because callers need just distinct numbers, not any ordering of other
  // memory. Counting starts at 1, so 0 is not handed out.
  return next.fetch_add(1, std::memory_order_relaxed);
}

Node::Node(std::unique_ptr<NodeTrait> object) : object_(std::move(object)), stamp_(next_node_stamp()) {
  // Other methods, debug among them, dereference object_ without a check, so a null object has to
  // stop here.
  if (!object_) panic("A node must hold a node object!");
}

std::string Node::debug(bool alternate) const {
  const std::array<std::string, 1> items{object_->reflect().debug(alternate)};
  return debug_text::tuple_text("Node", items, alternate);
}

// A missing serialization context is a caller's mistake and panics, while an unknown uuid can come
// from the data being read and is returned as an error.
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
