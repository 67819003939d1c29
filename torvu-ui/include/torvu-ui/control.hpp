#pragma once

// Widgets: the `Control` interface every widget type implements over its `Widget` base, and
// `UiNode`, the owner of one widget object that a user interface keeps in its pool.
//
// A new widget type derives from ControlOf<Self>, holds a `Widget widget;` and its own data,
// declares its type UUID (`kTypeUuid`) and its field table, and replaces the hooks it needs:
//
//   class Gauge final : public ControlOf<Gauge> {
//    public:
//     static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::gauge::Gauge");
//     Widget widget;
//     InheritableVariable<f32> value{0.0f};
//     void draw(DrawingContext& ctx) const override;
//     VisitResult visit(std::string_view name, Visitor& visitor) override;
//     TORVU_REFLECT(Gauge, "torvu_ui::gauge::Gauge", "torvu-ui", TORVU_FIELD(widget), TORVU_FIELD(value))
//   };
#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/pool/payload.hpp"
#include "torvu-core/pool/polymorphic_payload.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-core/reflect/holder.hpp"
#include "torvu-core/reflect/shared_record.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-ui/input_event.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_identity.hpp"

namespace torvu {

class DrawingContext;

// The one-line summary of a widget as a widget of type `type_name`: "3:1 Ok<button::Button> 2 children"
// (handle, name, the type-name text less "torvu_ui::", " 1 child" or " N children" when it has
// any). The widgets built on another widget give that widget's type here.
std::string widget_summary(const Widget& widget, std::string_view type_name);

// Which parts a widget offers to component queries: itself and its `Widget` base, or only itself
// (the value editors, whose base must not stand in for the editor).
enum class ComponentQueries : u8 { OwnTypeAndWidget, OwnTypeOnly };

// What the boilerplate needs of a concrete widget type: one constant a type, filled by ControlOf,
// so the boilerplate itself is compiled once (control.cpp) instead of once a type.
struct ControlType {
  TypeId type;
  std::string_view type_name;
  Uuid uuid;
  usize size;
  ComponentQueries queries;
};

// A widget seen as its concrete type: that object's address and its type's constant.
struct ControlSelf {
  void* object;
  const ControlType* type;
};

class Control : public ReflectPolymorphic {
 public:
  // ---- Boilerplate, the same for every widget type (ControlOf) ---------------------------------

  // The widget as its own concrete type: a downcast to that type succeeds, to any other (the
  // Widget base included) fails.
  AnyRef as_any() const;
  AnyMut as_any_mut();
  // Consumes the widget: the very same object, owned as its concrete type (no copy).
  static AnyBox into_any(std::unique_ptr<Control> control);
  // A copy with storage of its own (every field, children, parent and handle as they are): the
  // copy the type's reflection makes.
  virtual std::unique_ptr<Control> clone_boxed() const;
  // The widget type's type-name text, as its reflection gives it.
  std::string_view type_name() const;
  // The widget type's UUID: what saved user interfaces store before the widget's data.
  Uuid id() const;
  // The size of the widget type's record.
  usize self_size() const;

  virtual const Widget& widget() const = 0;
  virtual Widget& widget_mut() = 0;
  // The widget's own data under `name`.
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
  // Its own type, and its `Widget` base unless the type offers only itself.
  virtual std::optional<AnyRef> query_component_ref(TypeId type) const;
  virtual std::optional<AnyMut> query_component_mut(TypeId type);

  // ---- Hooks ---------------------------------------------------------------------------------

  // Once, when the widget is removed; may queue messages about widgets outside its subtree.
  virtual void on_remove(const UiMessageSender& sender) { (void)sender; }
  // The desired size within `available`; the default measures every child and takes the largest.
  virtual glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const;
  // The size used of `final_size`; the default gives every child the whole rectangle.
  virtual glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const;
  virtual void draw(DrawingContext& ctx) const { (void)ctx; }
  virtual void draw_after_children(DrawingContext& ctx) const { (void)ctx; }
  // Every frame for widgets whose `need_update` is set.
  virtual void update(f32 dt, UserInterface& ui) {
    (void)dt;
    (void)ui;
  }
  // Each message routed to this widget (the destination or, when bubbling, an ancestor of it).
  // The default is the base reaction; widget types call it before their own handling.
  virtual void handle_routed_message(UserInterface& ui, UiMessage& message) {
    widget_mut().handle_routed_message(ui, message);
  }
  // Every routed message, for widgets whose `preview_messages` is set.
  virtual void preview_message(const UserInterface& ui, UiMessage& message) {
    (void)ui;
    (void)message;
  }
  // Raw input, for widgets whose `handle_os_events` is set.
  virtual void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) {
    (void)self;
    (void)ui;
    (void)event;
  }
  virtual bool accepts_drop(Handle<UiNode> dragged, const UserInterface& ui) const {
    (void)dragged;
    (void)ui;
    return widget().allow_drop.get();
  }
  virtual void on_visual_transform_changed(const glm::mat3& old_transform, const glm::mat3& new_transform) {
    (void)old_transform;
    (void)new_transform;
  }

  // "3:1 Ok<button::Button> 2 children" (widget_summary over the widget's own type).
  virtual std::string summary() const { return widget_summary(widget(), type_name()); }

 protected:
  // The widget as its concrete type (ControlOf answers it).
  virtual ControlSelf concrete() const = 0;
};

// A handle to a concrete widget type names a node of the user interface's pool: `Handle<Button>`
// passes wherever a `Handle<UiNode>` is wanted. The way back is `UserInterface::typed`, which
// checks the node's type.
template <class W>
requires(!std::is_same_v<W, UiNode> && std::derived_from<W, Control>)
struct HandleUpcast<W, UiNode> : std::true_type {};
// ...and is remapped as one when a subtree is copied, whatever its own reflection lists.
template <class W>
requires(!std::is_same_v<W, UiNode> && std::derived_from<W, Control>)
struct HandleNodeKinds<W> {
  static constexpr std::array<TypeId, 1> ids{TypeId::of<UiNode>()};
  static constexpr std::span<const TypeId> value{ids};
};

// Every widget type's table comes from the shared record body: hundreds of them differ only in
// their field entries.
template <class W>
requires std::derived_from<W, Control>
struct RecordTableShared<W> : std::true_type {};

// The constant ControlOf gives for `Derived`.
template <class Derived, ComponentQueries Queries>
inline constexpr ControlType control_type_v{TypeId::of<Derived>(), type_name_v<Derived>, Derived::kTypeUuid,
                                            sizeof(Derived), Queries};

// The boilerplate of a widget type, told apart only by `Derived` (its reflection's type name, its
// `kTypeUuid` and its size, in one constant; its copy through its reflection). The widget base
// is the member `widget`, or what `base_widget()` gives for a widget built on another one.
template <class Derived, ComponentQueries Queries = ComponentQueries::OwnTypeAndWidget>
class ControlOf : public ReflectedAs<Derived, Control> {
 public:
  const Widget& widget() const override {
    if constexpr (requires(const Derived& d) { d.base_widget(); }) {
      return self()->base_widget();
    } else {
      return self()->widget;
    }
  }
  Widget& widget_mut() override {
    if constexpr (requires(Derived & d) { d.base_widget(); }) {
      return self()->base_widget();
    } else {
      return self()->widget;
    }
  }

 protected:
  ControlSelf concrete() const final {
    return ControlSelf{const_cast<Derived*>(self()), &control_type_v<Derived, Queries>};
  }

 private:
  const Derived* self() const { return static_cast<const Derived*>(this); }
  Derived* self() { return static_cast<Derived*>(this); }
};

// A widget type's boilerplate, compiled once: TORVU_EXTERN_WIDGET after the type in its header,
// TORVU_INSTANTIATE_WIDGET in its own source, both at namespace torvu's scope; the optional
// second argument is the type's ComponentQueries. Without them every unit that sees an inline
// constructor of the type builds its vtable, and with it the type's copy and reflection table.
#define TORVU_WIDGET_BASES_(kind, W, ...)                   \
  kind class ReflectedAs<W, Control>;                       \
  kind class ControlOf<W __VA_OPT__(, ComponentQueries::) __VA_ARGS__>;
#define TORVU_EXTERN_WIDGET(...) TORVU_WIDGET_BASES_(extern template, __VA_ARGS__)
#define TORVU_INSTANTIATE_WIDGET(...) TORVU_WIDGET_BASES_(template, __VA_ARGS__)

// Owns exactly one widget object.
class UiNode {
 public:
  template <class T>
  requires std::derived_from<T, Control>
  explicit UiNode(T object) : object_(new T(std::move(object))) {}
  // `object` must not be null.
  explicit UiNode(std::unique_ptr<Control> object);
  UiNode(UiNode&&) noexcept = default;
  UiNode& operator=(UiNode&&) noexcept = default;

  Control& object() { return *object_; }
  const Control& object() const { return *object_; }
  Control* operator->() { return object_.get(); }
  const Control* operator->() const { return object_.get(); }

  const Widget& widget() const { return object_->widget(); }
  Widget& widget_mut() { return object_->widget_mut(); }

  // The object as exactly a T, or null.
  template <class T>
  T* cast() {
    return object_->reflect_mut().type_id() == TypeId::of<T>() ? static_cast<T*>(object_.get()) : nullptr;
  }
  template <class T>
  const T* cast() const {
    return object_->reflect().type_id() == TypeId::of<T>() ? static_cast<const T*>(object_.get()) : nullptr;
  }
  // The part of type T the widget offers (its own type, its Widget base, or what it answers).
  template <class T>
  const T* query_component() const {
    const std::optional<AnyRef> found = object_->query_component_ref(TypeId::of<T>());
    return found ? found->template downcast<T>() : nullptr;
  }
  template <class T>
  T* query_component_mut() {
    const std::optional<AnyMut> found = object_->query_component_mut(TypeId::of<T>());
    return found ? found->template downcast<T>() : nullptr;
  }

  UiNode clone_boxed() const { return UiNode(object_->clone_boxed()); }
  std::unique_ptr<Control> into_inner() && { return std::move(object_); }
  AnyBox into_any() && { return Control::into_any(std::move(object_)); }

  // What the shared tree searches and the handle remapping ask of a node.
  Handle<UiNode> parent() const { return widget().parent; }
  std::span<const Handle<UiNode>> children() const { return widget().children; }
  std::string_view name() const { return widget().name.as_str(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const { return object_->query_component_ref(type); }
  std::optional<AnyMut> query_component_mut(TypeId type) { return object_->query_component_mut(type); }

  VisitResult visit(std::string_view name, Visitor& visitor) { return object_->visit(name, visitor); }
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<Control> object_;  // never null
};

namespace ui_node_detail {
struct UiNodeAccess {
  static ReflectPolymorphic& held(UiNode& node) { return node.object(); }
  static std::unique_ptr<ReflectPolymorphic> release(UiNode&& node) { return std::move(node).into_inner(); }
};
}  // namespace ui_node_detail

// Named wherever a node is copied: built once, in control.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(UiNode)

// A node reflects as its widget; a copy clones the widget into a new node.
template <>
struct Reflector<UiNode> : HolderReflector<UiNode, ui_node_detail::UiNodeAccess> {
  static constexpr std::string_view type_name_text = kUiNodeTypeName;
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static std::optional<ReflectBox> try_clone_box(const UiNode& node) {
    return make_reflect_box(node.clone_boxed());
  }
};

template <>
struct NodeHolderTraits<UiNode> {
  template <class T>
  static UiNode make_default() {
    // Owned as a Control from the start: no typed owner to build for each widget type.
    return UiNode(std::unique_ptr<Control>(new T()));
  }
};

// Pool records of widgets: saved with the widget type's UUID, read back through the widget
// constructor registry on the visitor's blackboard.
struct UiNodeKind {
  using Element = UiNode;
  static constexpr std::string_view kObjectRegion = "WidgetData";
  static constexpr std::string_view kContainerTypeName = "torvu_ui::node::container::WidgetContainer";
  static Uuid type_uuid(const UiNode& node) { return node->id(); }
  static std::expected<UiNode, VisitError> make(const Uuid& type_uuid, Visitor& visitor);
};

using UiNodePool = Pool<UiNode, PolymorphicPayload<UiNodeKind>>;
using WidgetConstructorContainer = GraphNodeConstructorContainer<UiNode, UserInterface>;
using WidgetConstructor = GraphNodeConstructor<UiNode, UserInterface>;

template <>
struct ComponentProvider<UiNode> {
  template <class U>
  static const U* query_component_ref(const UiNode& node) {
    return node.query_component<U>();
  }
  template <class U>
  static U* query_component_mut(UiNode& node) {
    return node.query_component_mut<U>();
  }
};

}  // namespace torvu
