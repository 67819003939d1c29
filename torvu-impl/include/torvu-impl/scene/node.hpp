#pragma once

// Scene nodes: the `NodeTrait` interface every node type implements over its `Base`, the
// defaults of its operations, and `Node`, the owner of one node object that graphs keep in
// their pools.
//
// A new node type derives from NodeOf<Self>, holds a `Base base;`, declares its type UUID
// (`kTypeUuid`) and its field table, and replaces the operations it needs:
//
//   class Lamp final : public NodeOf<Lamp> {
//    public:
//     static constexpr Uuid kTypeUuid = uuid_literal("...");
//     Base base;
//     InheritableVariable<f32> intensity{1.0f};
//     VisitResult visit(std::string_view name, Visitor& visitor) override;
//     TORVU_REFLECT(Lamp, "torvu_impl::scene::light::Lamp", "torvu-impl", reflect_derived<Node>(),
//                   TORVU_FIELD(base), TORVU_FIELD(intensity))
//   };
#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <glm/mat4x4.hpp>

#include "torvu-core/pool/payload.hpp"
#include "torvu-core/reflect/holder.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/node_context.hpp"
#include "torvu-math/aabb.hpp"
#include "torvu-math/frustum.hpp"

namespace torvu {

class Graph;
class Scene;
class SceneDrawingContext;

// The box from (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5): the local box of most node types.
AxisAlignedBoundingBox unit_bounding_box();
// The smallest axis-aligned box that holds the eight corners of `box` moved by `matrix`.
AxisAlignedBoundingBox transform_bounding_box(const AxisAlignedBoundingBox& box, const glm::mat4& matrix);

class NodeTrait : public ReflectPolymorphic {
 public:
  // ---- The common part -------------------------------------------------------------------------

  virtual const Base& base() const = 0;
  virtual Base& base_mut() = 0;

  // A deep copy of this object with storage of its own.
  virtual std::unique_ptr<NodeTrait> clone_object() const = 0;

  // The node's own data under `name` (for a pivot, exactly the `Base` layout).
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;

  // The part of this object that has the asked type, or none.
  virtual std::optional<AnyRef> query_component_ref(TypeId type) const = 0;
  virtual std::optional<AnyMut> query_component_mut(TypeId type) = 0;

  // ---- Own operations, in the order of the interface -------------------------------------------

  // "3:1 Door<pivot::Pivot> 2 children 1 scripts root from:7:1 <resource>", no line feed.
  std::string summary() const;
  virtual AxisAlignedBoundingBox local_bounding_box() const = 0;
  virtual AxisAlignedBoundingBox world_bounding_box() const = 0;
  // The node type's UUID, stored in scene files before the node's data.
  virtual Uuid id() const = 0;
  // After the node's slot was freed; the node is already out of the pool.
  virtual void on_removed_from_graph(Graph& graph) { (void)graph; }
  // While the node is taken out of its slot to be detached from its parent.
  virtual void on_unlink(Graph& graph) { (void)graph; }
  // Every graph update, for every live node: mirror the node into the physics and sound worlds.
  virtual void sync_native(Handle<Node> self, NativeSyncContext& context) {
    (void)self;
    (void)context;
  }
  // With the newly computed global matrix, before the node stores it.
  virtual void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) {
    (void)new_global_transform;
    (void)context;
  }
  // For each transform-changed message of the node.
  virtual void on_local_transform_changed(NativeSyncContext& context) { (void)context; }
  // Whether the type has an `on_local_transform_changed` of its own: the messages of the rest
  // call nothing.
  virtual bool hears_local_transform() const { return true; }
  // A node that answers false is removed when the update removes dead nodes.
  virtual bool is_alive() const { return true; }
  // Every graph update, for globally enabled nodes.
  virtual void update(NodeUpdateContext& context) { (void)context; }
  // Whether the type has an `update` or an `is_alive` of its own: without either, and without a
  // lifetime, a node's graph update does nothing.
  virtual bool updates() const { return true; }
  // Whether the type has a `sync_native` of its own: the update's sync pass calls only those.
  virtual bool syncs_native() const { return true; }
  virtual RenderCollectFlow collect_render_data(RenderCollectContext& context) {
    (void)context;
    return RenderCollectFlow::Continue;
  }
  // Whether the type has a `collect_render_data` of its own: the collections pass over the rest.
  virtual bool collects_render_data() const { return true; }
  // The render test the node types' own `collect_render_data` use: masks, global visibility
  // and enabled flag, then the frustum (only computing the world box when it is needed).
  bool should_be_rendered(const std::optional<Frustum>& frustum, BitMask render_mask) const;
  // The same without the frustum: for a type that tests its world box further.
  bool shown_in(BitMask render_mask) const;
  virtual void debug_draw(SceneDrawingContext& context) { (void)context; }
  virtual std::expected<void, std::string> validate(const Scene& scene) const {
    (void)scene;
    return {};
  }
};

// Supplies what follows from the concrete type: the Base access (the type's `base` member), its
// copy, its reflection, its UUID (`kTypeUuid`), its component answer (itself for its own type)
// and the unit boxes. A type replaces any of them by overriding.
template <class Derived>
class NodeOf : public ReflectedAs<Derived, NodeTrait> {
 public:
  const Base& base() const override { return static_cast<const Derived&>(*this).base; }
  Base& base_mut() override { return static_cast<Derived&>(*this).base; }
  std::unique_ptr<NodeTrait> clone_object() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<Derived>()) return AnyRef{static_cast<const Derived*>(this), type};
    return std::nullopt;
  }
  std::optional<AnyMut> query_component_mut(TypeId type) override {
    if (type == TypeId::of<Derived>()) return AnyMut{static_cast<Derived*>(this), type};
    return std::nullopt;
  }
  AxisAlignedBoundingBox local_bounding_box() const override { return unit_bounding_box(); }
  AxisAlignedBoundingBox world_bounding_box() const override {
    return transform_bounding_box(unit_bounding_box(), base().global_transform());
  }
  Uuid id() const override { return Derived::kTypeUuid; }
  bool updates() const override {
    return !std::is_same_v<decltype(&Derived::update), decltype(&NodeTrait::update)> ||
           !std::is_same_v<decltype(&Derived::is_alive), decltype(&NodeTrait::is_alive)>;
  }
  bool syncs_native() const override {
    return !std::is_same_v<decltype(&Derived::sync_native), decltype(&NodeTrait::sync_native)>;
  }
  bool hears_local_transform() const override {
    return !std::is_same_v<decltype(&Derived::on_local_transform_changed),
                           decltype(&NodeTrait::on_local_transform_changed)>;
  }
  bool collects_render_data() const override {
    return !std::is_same_v<decltype(&Derived::collect_render_data), decltype(&NodeTrait::collect_render_data)>;
  }
};

// A stamp no node has had yet (never 0).
u64 next_node_stamp();

// Owns exactly one node object. Moving a node moves the object; every operation of the object
// is reached through it.
class Node {
 public:
  template <class T>
    requires std::derived_from<T, NodeTrait>
  explicit Node(T object) : object_(std::make_unique<T>(std::move(object))), stamp_(next_node_stamp()) {}
  // `object` must not be null.
  explicit Node(std::unique_ptr<NodeTrait> object);
  Node(Node&&) noexcept = default;
  Node& operator=(Node&&) noexcept = default;

  NodeTrait& object() { return *object_; }
  const NodeTrait& object() const { return *object_; }
  // Names the object this node was made with, and moves with it: a node put in a slot in any way
  // has another stamp than the one there before, read without reaching the object itself.
  u64 stamp() const { return stamp_; }
  NodeTrait* operator->() { return object_.get(); }
  const NodeTrait* operator->() const { return object_.get(); }

  const Base& base() const { return object_->base(); }
  Base& base_mut() { return object_->base_mut(); }

  // The object as exactly a T, or null.
  template <class T>
  T* cast() {
    return object_->reflect_mut().type_id() == TypeId::of<T>() ? static_cast<T*>(object_.get()) : nullptr;
  }
  template <class T>
  const T* cast() const {
    return object_->reflect().type_id() == TypeId::of<T>() ? static_cast<const T*>(object_.get()) : nullptr;
  }

  // A deep copy owned by a new node.
  Node clone_box() const { return Node(object_->clone_object()); }
  std::unique_ptr<NodeTrait> into_inner() && { return std::move(object_); }

  // What the shared tree searches and the handle remapping ask of a node.
  Handle<Node> parent() const { return base().parent(); }
  std::span<const Handle<Node>> children() const { return base().children(); }
  std::string_view name() const { return base().name_str(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const { return object_->query_component_ref(type); }
  std::optional<AnyMut> query_component_mut(TypeId type) { return object_->query_component_mut(type); }

  VisitResult visit(std::string_view name, Visitor& visitor) { return object_->visit(name, visitor); }

  // Links a prefab copy to its prefab: the resource, the handle of its counterpart there, not an
  // instance root, and every inheritable property following the prefab (not MODIFIED).
  void set_inheritance_data(Handle<Node> original_handle, std::optional<ModelResource> resource);

  // Node(<the object's text>); the alternate form puts the object on its own indented line.
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<NodeTrait> object_;  // never null
  u64 stamp_;
};

namespace node_detail {
struct NodeAccess {
  static ReflectPolymorphic& held(Node& node) { return node.object(); }
  static std::unique_ptr<ReflectPolymorphic> release(Node&& node) { return std::move(node).into_inner(); }
};
}  // namespace node_detail

// A node reflects as its object; it keeps its own identity, copies itself into a new node and
// lists no derived types.
template <>
struct Reflector<Node> : HolderReflector<Node, node_detail::NodeAccess> {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::node::Node";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static std::optional<ReflectBox> try_clone_box(const Node& node) { return make_reflect_box(node.clone_box()); }
  static void fmt(const Node& node, std::string& out, bool alternate) { out += node.debug(alternate); }
};

// Component queries on a node pool go to the node object.
template <>
struct ComponentProvider<Node> {
  template <class U>
  static const U* query_component_ref(const Node& node) {
    const std::optional<AnyRef> part = node.query_component_ref(TypeId::of<U>());
    return part ? part->downcast<U>() : nullptr;
  }
  template <class U>
  static U* query_component_mut(Node& node) {
    const std::optional<AnyMut> part = node.query_component_mut(TypeId::of<U>());
    return part ? part->downcast<U>() : nullptr;
  }
};

}  // namespace torvu
